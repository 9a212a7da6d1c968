// Instrument note start, envelopes, fade-out and the FastTracker effects: small instrument modules played tick by tick.
#include "effect_fixture.h"

#include "commands.h"
#include "instruments.h"
#include "modfile.h"
#include "sequencer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Cells count notes from 1 and use 0 for "no note", while keymaps count from 0, so this note looks
// up keymap entry 48.
enum { C4 = 49 }; // note 49 is C-4: period 4608 at fine tune 0

// A short form for the tests below, written as {points, flags, sustain, loop start, loop end}. The
// last three are indexes into points, not ticks.
struct ENVELOPE {
    std::vector<std::pair<int, int>> points; // (tick, value)
    // Bit 1 turns the envelope on, bit 2 adds the sustain point and bit 4 the loop, so 3 is on
    // with sustain and 5 is on with loop.
    int flags = 1;
    int sustain = 0;
    int loop_start = 0;
    int loop_end = 0;
};

void put_volume_envelope(INSTRUMENT_INFO &ins, const ENVELOPE &e)
{
    // The module's arrays are filled for twelve points at most, but the count stored below is the
    // full size of the list.
    for (size_t k = 0; k < e.points.size() && k < 12; k++) {
        ins.vol_env_positions[k] = e.points[k].first;
        ins.vol_env_values[k] = e.points[k].second;
    }
    ins.vol_env_points = (int)e.points.size();
    ins.vol_env_flags = e.flags;
    // Sustain start and end get the same index, so the envelope waits on one point instead of
    // repeating a stretch.
    ins.vol_env_sustain_start = ins.vol_env_sustain_end = e.sustain;
    ins.vol_env_loop_start = e.loop_start;
    ins.vol_env_loop_end = e.loop_end;
}

// An instrument-mode module with linear periods: instruments instruments,
// instrument i playing sample i on every note, and the silent sample last.
// Sample i has volume 40 + i and pan 100 + i.
KAPLO *make_instrument_module(int channels, int rows, int instruments)
{
    // One sample more than there are instruments, so that the last one can be made silent below.
    KAPLO *m = make_test_module(channels, 1, rows, instruments + 1);
    m->flags = KAPLO_INSTRUMENT_MODE | KAPLO_LINEAR_PERIODS;
    for (int s = 0; s < m->sample_count; s++) {
        // 128 is the middle of the scale and means fine tune 0; 128 + 127 would be fine tune +127.
        m->sample_info[s].c2spd = 128;
        m->sample_info[s].volume = 40 + s;
        m->sample_info[s].pan = 100 + s;
    }
    SAMPLE &silent = m->samples[instruments];
    silent.len = 0;
    silent.loop_end = 0;
    // This must come after the loop above, which also gave the last sample a volume and a pan.
    // Starting from a fresh SAMPLE_INFO is what makes a note on the silent sample come out at
    // volume 0.
    m->sample_info[instruments] = SAMPLE_INFO();
    m->instrument_count = instruments;
    // Zeroed memory leaves both envelopes off and the fade-out at 0, so a test sets up just the
    // parts it is about.
    m->instruments = (INSTRUMENT_INFO *)alloc_zeroed(instruments * (int)sizeof(INSTRUMENT_INFO));
    for (int i = 0; i < instruments; i++)
        for (int k = 0; k < 96; k++)
            m->instruments[i].keymap[k] = i;
    return m;
}

// Plays whole modules: a test builds m, edits its cells and instruments, calls start(), then
// advances tick by tick and reads the global track and voice state. Ticks carry on from one call
// to the next, so a later reading continues where the earlier one stopped.
class XmPlayback : public ::testing::Test {
protected:
    KAPLO *m = nullptr;
    // GoogleTest calls this even when a failed assertion ended the test early, so the tests leave
    // the module to it.
    void TearDown() override { finish_test_module(m); }
    void start() { start_test_module(m); }
    std::vector<int> volume_envelope_values(int ticks)
    {
        // The value is read after each tick has been played, so entry 0 is the level on the tick
        // that starts the note.
        return play_ticks(ticks, [] { return (int)track_states[0].volume_envelope.value; });
    }
};

TEST_F(XmPlayback, VolumeEnvelopeFallsAlongItsLine)
{
    m = make_instrument_module(1, 4, 1);
    put_volume_envelope(m->instruments[0], {{{0, 64}, {10, 0}}});
    set_cell(m, 0, 0, 0, 1, C4);
    start();
    // The line drops 6.4 a tick; the exact levels 57.6, 51.2, 44.8 appear rounded up as 58, 52,
    // 45. After tick 10 the last point holds.
    std::vector<int> want = {64, 58, 52, 45, 39, 32, 26, 20, 13, 7, 0, 0, 0, 0};
    EXPECT_EQ(volume_envelope_values(14), want);
}

TEST_F(XmPlayback, SustainOnTheLastPointHoldsThere)
{
    m = make_instrument_module(1, 8, 1);
    // The sustain index is 1, the last point, so the ten ticks down to it run without any key off,
    // and the level then stays there.
    ENVELOPE e{{{0, 64}, {10, 0}}, 3, 1};
    put_volume_envelope(m->instruments[0], e);
    set_cell(m, 0, 0, 0, 1, C4);
    start();
    std::vector<int> want = {64, 58, 52, 45, 39, 32, 26, 20, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(volume_envelope_values(18), want);
}

TEST_F(XmPlayback, SustainOnTheFirstPointWaitsForTheKeyOff)
{
    m = make_instrument_module(1, 8, 1);
    ENVELOPE e{{{0, 64}, {10, 0}}, 3, 0};
    put_volume_envelope(m->instruments[0], e);
    // 0x1000 is 4096 of the full level 32768, so the fade-out takes eight ticks.
    m->instruments[0].fadeout = 0x1000;
    set_cell(m, 0, 0, 0, 1, C4);
    set_cell(m, 0, 2, 0, 0, -2); // key off at tick 12 (speed 6)
    start();
    std::vector<int> want = {
        64, 64, 64, 64, 64, 64, // row 0
        64, 64, 64, 64, 64, 64, // row 1
        64, 58, 52, 45, 39, 32, // row 2: the key off's tick still holds
        26, 20, 13, 7, 0, 0,    // row 3: 0 on the tenth tick after it
    };
    std::vector<int> fade;
    // The fade level is noted as a side effect of the same callback, so both lists come from one
    // run and share their tick numbers.
    std::vector<int> values = play_ticks(24, [&] {
        fade.push_back(track_states[0].fadeout_level);
        return (int)track_states[0].volume_envelope.value;
    });
    EXPECT_EQ(values, want);
    // The fade-out runs from the release on (each tick's step counts from the
    // next tick); the volume stays as it was.
    std::vector<int> want_fade = {32768 - 4096, 32768 - 2 * 4096, 32768 - 3 * 4096, 32768 - 4 * 4096};
    // Tick 12 is the key off's own tick: the fade has already taken its first step there, while
    // the envelope still shows its sustained 64.
    EXPECT_EQ(std::vector<int>(fade.begin() + 12, fade.begin() + 16), want_fade);
    // The level reached 0 on tick 19 and must stay there instead of going negative.
    EXPECT_EQ(fade[23], 0);
    EXPECT_EQ(track_states[0].volume, 40);
    EXPECT_EQ(voice_output[0].volume, 0); // faded out completely
}

TEST_F(XmPlayback, LoopRunsOnAfterTheKeyOff)
{
    m = make_instrument_module(1, 8, 1);
    ENVELOPE e{{{0, 0}, {4, 64}, {8, 0}}, 5, 0, 0, 2};
    put_volume_envelope(m->instruments[0], e);
    set_cell(m, 0, 0, 0, 1, C4);
    set_cell(m, 0, 1, 0, 0, -2);
    start();
    // The loop from point 0 to point 2 lasts 8 ticks, not 9: the tick that reaches point 2 already
    // counts as point 0, so the 0 between two triangles appears once. The key off falls on tick 6,
    // in the middle of the first one, and must not disturb the cycle.
    std::vector<int> triangle = {0, 16, 32, 48, 64, 48, 32, 16};
    std::vector<int> want;
    for (int i = 0; i < 3; i++)
        want.insert(want.end(), triangle.begin(), triangle.end());
    EXPECT_EQ(volume_envelope_values(24), want);
    EXPECT_EQ(track_states[0].released, -1);
}

// A loop from point 2 back to point 1: reaching point 1 goes to point 2,
// and reaching point 3 goes back to point 2, so the line from point 2 to
// point 3 repeats (32 down to 20) instead of the envelope running on to its
// end and holding 16.
TEST_F(XmPlayback, LoopStartingAfterItsEndRepeatsFromItsStart)
{
    m = make_instrument_module(1, 4, 1);
    ENVELOPE e{{{0, 0}, {4, 64}, {8, 32}, {12, 16}}, 5, 0, 2, 1};
    put_volume_envelope(m->instruments[0], e);
    set_cell(m, 0, 0, 0, 1, C4);
    start();
    // Point 1's 64 never shows, because the tick that reaches it already takes point 2's 32. From
    // there the line falls 4 a tick, and on the fourth tick point 3's 16 is replaced by 32 in the
    // same way.
    std::vector<int> want = {0, 16, 32, 48, 32, 28, 24, 20, 32, 28, 24, 20, 32, 28, 24, 20};
    EXPECT_EQ(volume_envelope_values(16), want);
}

TEST_F(XmPlayback, PanningEnvelopeMovesTheVoicePan)
{
    m = make_instrument_module(1, 4, 1);
    // The helper's pan of 100 is replaced by the centre, so that the envelope has an even distance
    // to both sides.
    m->sample_info[0].pan = 128;
    INSTRUMENT_INFO &ins = m->instruments[0];
    ins.pan_env_positions[1] = 4;
    ins.pan_env_values[0] = 32;
    ins.pan_env_values[1] = 64;
    ins.pan_env_points = 2;
    ins.pan_env_flags = 1;
    set_cell(m, 0, 0, 0, 1, C4);
    start();
    std::vector<int> pans = play_ticks(7, [] { return voice_output[0].pan; });
    // Centre to hard right: the envelope's 32..64 spreads over the pan's 128..256.
    EXPECT_EQ(pans, (std::vector<int>{128, 160, 192, 224, 255, 255, 255}));
}

TEST_F(XmPlayback, KeyOffWithoutFadeoutKeepsVolumeAndLevel)
{
    m = make_instrument_module(1, 4, 1);
    put_volume_envelope(m->instruments[0], {{{0, 50}}});
    set_cell(m, 0, 0, 0, 1, C4);
    // This releases the note through the effect column rather than through the note -2. With the
    // envelope on and a fade-out of 0, the release is recorded but takes nothing away from the
    // sound.
    set_cell(m, 0, 1, 0, 0, 0, CMD_KEY_OFF, 0);
    start();
    std::vector<int> values = play_ticks(12, [] { return (int)track_states[0].volume_envelope.value; });
    EXPECT_EQ(values, std::vector<int>(12, 50)); // a single point holds its value
    EXPECT_EQ(track_states[0].released, -1);
    EXPECT_EQ(track_states[0].volume, 40);
    EXPECT_EQ(track_states[0].fadeout_level, 32768);
}

// No envelope is put on the instrument, so nothing could bring the note down after its release;
// the key off sets the track volume itself to 0. Compare the test above, where the envelope is on
// and the volume stays 40.
TEST_F(XmPlayback, KeyOffWithTheEnvelopeOffSilencesTheTrack)
{
    m = make_instrument_module(1, 4, 1);
    set_cell(m, 0, 0, 0, 1, C4);
    set_cell(m, 0, 1, 0, 0, -2);
    start();
    run_ticks(6);
    EXPECT_EQ(track_states[0].volume, 40);
    // The seventh tick is the first of row 1, where the key off stands.
    run_ticks(1);
    EXPECT_EQ(track_states[0].volume, 0);
    EXPECT_EQ(voice_output[0].volume, 0);
}

TEST_F(XmPlayback, EnvelopePositionPutsTheEnvelopeOnItsPoints)
{
    m = make_instrument_module(1, 4, 1);
    put_volume_envelope(m->instruments[0], {{{0, 0}, {20, 40}, {40, 60}}});
    set_cell(m, 0, 0, 0, 1, C4);
    // 255 lies past the last point at tick 40, so the envelope is put on that point and holds its
    // 60.
    set_cell(m, 0, 1, 0, 0, 0, CMD_ENVELOPE_POSITION, 255);
    set_cell(m, 0, 2, 0, 0, 0, CMD_ENVELOPE_POSITION, 10);
    start();
    run_ticks(6);
    std::vector<int> beyond = volume_envelope_values(6);
    EXPECT_EQ(beyond, std::vector<int>(6, 60)); // on the last point
    std::vector<int> inside = volume_envelope_values(3);
    // Tick 10 is halfway along the line from (0, 0) to (20, 40): level 20, then 2 more each tick.
    EXPECT_EQ(inside, (std::vector<int>{20, 22, 24})); // from tick 10 on
}

TEST_F(XmPlayback, NoteStartTakesLevelsOnlyWithAnInstrument)
{
    m = make_instrument_module(1, 8, 2);
    // This falls 10 a tick and reaches 4 after six ticks. Started on row 3, it has long been
    // resting there by row 5, which makes the restart on row 6 visible.
    put_volume_envelope(m->instruments[1], {{{0, 64}, {6, 4}}});
    set_cell(m, 0, 0, 0, 1, C4);                             // instrument 1: its sample's levels
    set_cell(m, 0, 1, 0, 0, 0, CMD_SET_VOLUME, 20);          // volume 20
    set_cell(m, 0, 2, 0, 0, C4 + 12);                        // a note alone keeps volume and pan
    set_cell(m, 0, 3, 0, 2, C4);                             // instrument 2 takes its own
    set_cell(m, 0, 4, 0, 0, 0, CMD_SET_VOLUME, 10);
    set_cell(m, 0, 6, 0, 2, 0);                              // an instrument alone: envelope again
    start();
    // What each row shows on its first tick. An octave is 768 period units, 64 to a semitone.
    // Samples count from 0, so instrument 2 plays sample 1 with volume 41 and pan 101. On row 6
    // the instrument without a note restarts the envelope but leaves the volume at 10.
    struct { int volume, pan, period, sample; } want[] = {
        {40, 100, 4608, 0},
        {20, 100, 4608, 0},
        {20, 100, 4608 - 768, 0},
        {41, 101, 4608, 1},
        {10, 101, 4608, 1},
        {10, 101, 4608, 1},
        {10, 101, 4608, 1},
    };
    for (int row = 0; row < 7; row++) {
        // The checks follow a row's first tick; the five ticks at the end of the loop finish the
        // row at speed 6.
        run_ticks(1);
        TRACK_STATE &t = track_states[0];
        EXPECT_EQ(t.volume, want[row].volume) << row;
        EXPECT_EQ(t.pan, want[row].pan) << row;
        EXPECT_EQ(t.period, want[row].period) << row;
        EXPECT_EQ(t.sample, want[row].sample) << row;
        if (row == 5) {
            EXPECT_EQ(t.volume_envelope.value, 4) << "the envelope ran to its end";
        }
        if (row == 6) {
            EXPECT_EQ(t.volume_envelope.value, 64) << "an instrument alone restarts it";
        }
        run_ticks(5);
    }
}

TEST_F(XmPlayback, NoteFrequencyFollowsRelativeNoteAndFineTune)
{
    m = make_instrument_module(1, 4, 3);
    m->sample_info[1].relative_note = 12;
    m->sample_info[2].c2spd = 128 + 127;
    set_cell(m, 0, 0, 0, 1, C4);
    set_cell(m, 0, 1, 0, 2, C4);
    set_cell(m, 0, 2, 0, 3, C4);
    start();
    std::vector<int> f = play_ticks(18, [] { return voice_output[0].frequency; });
    EXPECT_EQ(f[0], 8363);
    EXPECT_EQ(f[6], 16726);
    // A semitone is 64 period units and 128 steps of fine tune, so +127 is worth 63.5 units, cut
    // to 63. A higher note has a smaller period, hence the minus.
    EXPECT_EQ(f[12], compute_period_frequency(4608 - 63)); // fine tune +127: 63 units up
    EXPECT_EQ(voice_output[0].sample, 2);
}

// Arpeggio 014 on note 116 (period 256, one semitone below the top of the
// semitone grid): +1 reaches the top note, and +4, past the top, plays the
// top note too instead of falling back to the base note.
TEST_F(XmPlayback, ArpeggioPastTheTopOfTheGridPlaysTheTopNote)
{
    m = make_instrument_module(1, 1, 1);
    m->sample_info[0].relative_note = 24;
    // Note 116 is 68 semitones above note 48, so its period is 4608 - 68 x 64 = 256, and the top
    // note's is 192.
    set_cell(m, 0, 0, 0, 1, 93, CMD_ARPEGGIO, 0x14); // note 92 + 24 = 116
    start();
    std::vector<int> want = {256, 192, 192, 256, 192, 192};
    // The effect shows in out_period, the period that is played. Ticks 0 and 3 are the base note's
    // turn, the others belong to the two offsets.
    EXPECT_EQ(play_ticks(6, [] { return (int)track_states[0].out_period; }), want);
}

TEST_F(XmPlayback, KeymapNamingNoSamplePlaysTheSilentOne)
{
    m = make_instrument_module(1, 4, 1);
    // The entry names sample 77 in a module that has two. Just this one key is changed, so the
    // next note up still finds sample 0 on row 2.
    m->instruments[0].keymap[C4 - 1] = 77;
    set_cell(m, 0, 0, 0, 1, C4);
    set_cell(m, 0, 1, 0, 5, C4);        // an instrument the module does not have
    set_cell(m, 0, 2, 0, 1, C4 + 1);
    start();
    run_ticks(1);
    EXPECT_EQ(track_states[0].sample, 1); // the last sample: silent
    EXPECT_EQ(track_states[0].volume, 0);
    run_ticks(6);
    EXPECT_EQ(track_states[0].sample, 1);
    // An instrument number outside the module leaves the track without an envelope as well as on
    // the silent sample.
    EXPECT_EQ(track_states[0].volume_envelope.flags, 0);
    run_ticks(6);
    EXPECT_EQ(track_states[0].sample, 0);
    EXPECT_EQ(track_states[0].volume, 40);
}

TEST_F(XmPlayback, GlobalVolumeSlideAddsUpOverTracks)
{
    m = make_instrument_module(2, 4, 1);
    m->global_volume = 5;
    set_cell(m, 0, 0, 0, 0, 0, CMD_GLOBAL_VOLUME_SLIDE, 0x01);
    set_cell(m, 0, 0, 1, 0, 0, CMD_GLOBAL_VOLUME_SLIDE, 0x01);
    set_cell(m, 0, 1, 0, 0, 0, CMD_GLOBAL_VOLUME_SLIDE, 0xF0);
    // Each track remembers its own parameter: this repeats the 0x01 from row 0 of track 1, not the
    // 0xF0 that track 0 has just used.
    set_cell(m, 0, 1, 1, 0, 0, CMD_GLOBAL_VOLUME_SLIDE, 0x00); // its memory: down by 1
    start();
    std::vector<int> g = play_ticks(12, [] { return (int)playback_state.global_volume; });
    // Nothing slides on a row's first tick. The limits apply after each track in turn: on the last
    // tick 56 + 15 is held at 64 before track 1 takes 1 off, giving 63. Limiting the sum of both
    // slides would give 64.
    std::vector<int> want = {5, 3, 1, 0, 0, 0, // both tracks down by 1
                             0, 14, 28, 42, 56, 63}; // up 15 (held at 64), then down 1
    EXPECT_EQ(g, want);
}

TEST_F(XmPlayback, VolumeSlideMemoryIsSharedWithTheCombinedCommands)
{
    m = make_instrument_module(1, 5, 1);
    // At speed 3 each row slides on two ticks, the first tick being left out, so every row moves
    // the volume by 2.
    m->speed = 3;
    set_cell(m, 0, 0, 0, 1, C4, CMD_XM_VOLUME_SLIDE, 0x10);          // +1
    set_cell(m, 0, 1, 0, 0, 0, CMD_XM_VOLUME_SLIDE, 0x01);           // -1
    set_cell(m, 0, 2, 0, 0, 0, CMD_XM_VIBRATO_VOLSLIDE, 0x00);       // memory: -1
    // With both digits set, the upward slide wins, and row 4 repeats that result from the memory.
    set_cell(m, 0, 3, 0, 0, 0, CMD_XM_VOLUME_SLIDE, 0x11);           // x first: +1
    set_cell(m, 0, 4, 0, 0, 0, CMD_XM_TONE_PORTA_VOLSLIDE, 0x00);    // memory: +1
    start();
    std::vector<int> v = play_ticks(15, [] { return (int)track_states[0].volume; });
    std::vector<int> want = {40, 41, 42, 42, 41, 40, 40, 39, 38, 38, 39, 40, 40, 41, 42};
    EXPECT_EQ(v, want);
}

TEST_F(XmPlayback, PanningSlideWithMemory)
{
    m = make_instrument_module(1, 3, 1);
    m->speed = 4;
    set_cell(m, 0, 0, 0, 1, C4, CMD_PAN_SLIDE, 0x20);
    set_cell(m, 0, 1, 0, 0, 0, CMD_PAN_SLIDE, 0x00);
    set_cell(m, 0, 2, 0, 0, 0, CMD_PAN_SLIDE, 0x03);
    start();
    std::vector<int> p = play_ticks(12, [] { return (int)track_states[0].pan; });
    // Three of the four ticks of a row slide. The high digit moves the pan up and the low digit
    // down: +2 a tick on row 0, the same again from memory on row 1, then -3.
    std::vector<int> want = {100, 102, 104, 106, 106, 108, 110, 112, 112, 109, 106, 103};
    EXPECT_EQ(p, want);
}

// Calls the effect functions directly on track 0, with no module and no sequencer: a setup call
// stands for the row's first tick and each step call for one later tick.
class XmEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_tracks();
        // The flags that a module would bring are set by hand, after the reset, because the tests
        // expect the linear period scale.
        playback_state.flags = KAPLO_INSTRUMENT_MODE | KAPLO_LINEAR_PERIODS;
    }
    TRACK_STATE &t = track_states[0];
};

TEST_F(XmEffects, PortamentoUpStopsAt40AndDownHasNoLimit)
{
    t.period = t.out_period = 100;
    // The setup stores the slide and switches it on, but does not move the period; the step does
    // that. 0x1F is 31, and times 4 it is 124 units a step, so the first step from 100 would pass
    // below zero and is held at 40.
    setup_xm_portamento_up(0, 0x1F);
    EXPECT_EQ(t.xm_porta_up_on, -1);
    std::vector<int> up;
    for (int i = 0; i < 3; i++) {
        step_xm_portamento_up(0);
        up.push_back(t.period);
    }
    EXPECT_EQ(up, (std::vector<int>{40, 40, 40}));
    EXPECT_EQ(t.out_period, 40);
    setup_xm_portamento_down(0, 0xFF);
    for (int i = 0; i < 100; i++)
        step_xm_portamento_down(0);
    EXPECT_EQ(t.period, 40 + 100 * 0xFF * 4);
    // Separate memories: each 0 parameter repeats its own direction.
    t.period = t.out_period = 5000;
    setup_xm_portamento_up(0, 0);
    step_xm_portamento_up(0);
    EXPECT_EQ(t.period, 5000 - 124);
    setup_xm_portamento_down(0, 0);
    step_xm_portamento_down(0);
    EXPECT_EQ(t.period, 5000 - 124 + 1020);
}

// After the reset the period is 0, which means that no note has been played. The setups must then
// do nothing at all, not even fill their memories.
TEST_F(XmEffects, PortamentosNeedANote)
{
    setup_xm_portamento_up(0, 0x10);
    setup_xm_portamento_down(0, 0x10);
    apply_extra_fine_portamento(0, 0x15);
    EXPECT_EQ(t.xm_porta_up_on, 0);
    EXPECT_EQ(t.xm_porta_down_on, 0);
    EXPECT_EQ(t.xm_porta_up_slide, 0);
    EXPECT_EQ(t.xm_extra_fine_up_memory, 0);
    EXPECT_EQ(t.period, 0);
}

TEST_F(XmEffects, PortamentoDownStaysInRangeForever)
{
    t.period = t.out_period = 4608;
    setup_xm_portamento_down(0, 0xFFFF);
    for (int i = 0; i < 5000; i++)
        step_xm_portamento_down(0);
    // A sum that wrapped round to a negative number would fail here, as would a slide that moved
    // the wrong way.
    EXPECT_GT(t.period, 4608);
    EXPECT_GT(t.out_period, 4608);
}

TEST_F(XmEffects, ExtraFinePortamentoMemories)
{
    // The steps build on one another from 1000. High digit 1 lowers the period by the low digit
    // and 2 raises it; a low digit of 0 repeats the remembered 5. The last two parameters have
    // other high digits and leave the period alone. One call makes the whole move, with no step to
    // follow.
    struct { int param, period; } steps[] = {
        {0x15, 995}, {0x10, 990}, {0x25, 995}, {0x20, 1000}, {0x10, 995}, {0x35, 995}, {0x00, 995},
    };
    t.period = 1000;
    for (auto s : steps) {
        apply_extra_fine_portamento(0, s.param);
        EXPECT_EQ(t.period, s.period) << std::hex << s.param;
    }
}

// Envelopes whose point numbers come from damaged files: every step stays
// inside the twelve points and gives values the mixer can use.
TEST(XmEnvelopeBounds, PointNumbersPastThePoints)
{
    struct { int flags, points, loop_start, loop_end, sustain_start, sustain_end; } cases[] = {
        {7, 3, 0, 250, 200, 200},
        {7, 3, 2, 1, 2, 1},
        {7, 12, -5, 11, -1, 0},
        {7, 40, 11, 11, 11, 11},
        {5, 2, 1, 1, 0, 0},
        {1, -3, 0, 0, 0, 0},
        {3, 1, 0, 0, 0, 0},
    };
    int32_t values[12], positions[12];
    for (int k = 0; k < 12; k++) {
        values[k] = (k * 37) % 70;
        // The positions start 0, 13, 26, 10, so some lines between points have a negative length.
        positions[k] = (k * 13) % 29; // not rising everywhere
    }
    for (auto c : cases) {
        ENVELOPE_STATE e{};
        load_envelope_state(&e, values, positions, c.flags, c.points, c.loop_start, c.loop_end, c.sustain_start,
                            c.sustain_end);
        // Counts such as 40 and -3 have to be brought into range while loading, since the steps
        // rely on them.
        EXPECT_GE(e.points, 0);
        EXPECT_LE(e.points, 12);
        for (int tick = 0; tick < 300; tick++) {
            // The key is held up to tick 150 and released from 151 on, so both the sustain and the
            // run after it are stepped.
            step_envelope(&e, 64, tick > 150 ? -1 : 0);
            // A point number outside the arrays ends the test at once, before a further step could
            // use it.
            ASSERT_GE(e.current, 0);
            ASSERT_LT(e.current, 12);
            ASSERT_GE(e.next, 0);
            ASSERT_LT(e.next, 12);
            // A jump far past all positions is made in the middle of the run; the following ticks
            // check that stepping goes on within the points.
            if (tick == 100)
                set_envelope_position(&e, 1000);
        }
    }
}

} // namespace
