// Tests of the tracker effects: portamentos, vibrato, tremolo, arpeggio, volume slide, extended commands, note start.
#include "effect_fixture.h"

#include "commands.h"
#include "effects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

class TrackerEffects : public ::testing::Test {
protected:
    void SetUp() override { reset_test_tracks(); }
    TRACK_STATE &t = track_states[0];
};

TEST_F(TrackerEffects, PortamentoUpAndDownShareTheirAmount)
{
    setup_portamento_down(0, 0x05); // 205: +20 per tick
    EXPECT_EQ(t.mod_porta_on, -1);
    EXPECT_EQ(t.mod_porta_slide, 20);
    setup_portamento_up(0, 0x00); // 100 reuses the 20, upwards
    EXPECT_EQ(t.mod_porta_slide, -20);
    setup_portamento_down(0, 0x00);
    EXPECT_EQ(t.mod_porta_slide, 20);
    setup_portamento_up(0, 0xFF);
    EXPECT_EQ(t.mod_porta_slide, -1020);
}

TEST_F(TrackerEffects, VolumeSlideTakesTheUpDigitFirst)
{
    struct { int param, slide; } cases[] = {
        {0x40, 4}, {0x04, -4}, {0x43, 4}, {0xF0, 15}, {0x0F, -15}, {0x00, 0},
    };
    for (auto c : cases) {
        t.volume_slide = 0; // cleared at every row
        setup_volume_slide(0, c.param);
        EXPECT_EQ(t.volume_slide, c.slide) << std::hex << c.param;
    }
}

TEST_F(TrackerEffects, FinePortamentoMemory)
{
    // Each step: the extended parameter, then the period after it.
    struct { int param, period; } steps[] = {
        {0x23, 1712 + 12}, // E23: 12 down
        {0x10, 1712 + 12}, // E10 after a slide down: nothing
        {0x13, 1712},      // E13: 12 up
        {0x10, 1712 - 12}, // E10 repeats 12 up
        {0x20, 1712 - 12}, // E20 after a slide up: nothing
        {0x22, 1712 - 4},  // E22: 8 down
        {0x20, 1712 + 4},  // E20 repeats 8 down
    };
    t.period = 1712;
    for (auto s : steps) {
        run_extended_command(0, s.param);
        EXPECT_EQ(t.period, s.period) << std::hex << s.param;
    }
    // Nothing at all on a track that has not played a note.
    TRACK_STATE &silent = track_states[1];
    run_extended_command(1, 0x13);
    run_extended_command(1, 0x23);
    EXPECT_EQ(silent.period, 0);
    EXPECT_EQ(silent.mod_fine_porta_memory, 0);
}

TEST_F(TrackerEffects, XmFineSlidesHaveSeparateMemories)
{
    t.period = 4608;
    t.volume = 30;
    t.out_volume = 30;
    run_extended_command(0, 0x112); // XM E12: 8 up
    run_extended_command(0, 0x125); // XM E25: 20 down
    run_extended_command(0, 0x110); // E10 repeats 8 up
    run_extended_command(0, 0x120); // E20 repeats 20 down
    EXPECT_EQ(t.period, 4608 - 8 + 20 - 8 + 20);
    run_extended_command(0, 0x133); // XM EA3
    run_extended_command(0, 0x130); // EA0 repeats +3
    run_extended_command(0, 0x141); // XM EB1
    run_extended_command(0, 0x140); // EB0 repeats -1
    EXPECT_EQ(t.volume, 34);
    EXPECT_EQ(t.out_volume, 34);
}

TEST_F(TrackerEffects, ExtendedCommandsSetTheirFields)
{
    struct { int param; int TRACK_STATE::*field; int value; } cases[] = {
        {0x80, &TRACK_STATE::pan, 0},      // E80 hard left
        {0x8F, &TRACK_STATE::pan, 255},    // E8F hard right
        {0x100, &TRACK_STATE::pan, 136},   // SA0
        {0x10F, &TRACK_STATE::pan, 119},   // SAF
        {0x107, &TRACK_STATE::pan, 255},   // SA7
        {0x108, &TRACK_STATE::pan, 0},     // SA8
        {0x47, &TRACK_STATE::vibrato_wave, 7},
        {0x76, &TRACK_STATE::tremolo_wave, 6},
        {0x93, &TRACK_STATE::retrig_interval, 3},
        {0xA5, &TRACK_STATE::volume, 45},  // fine volume up
        {0xB5, &TRACK_STATE::volume, 35},  // fine volume down
        {0xC3, &TRACK_STATE::note_cut, 3},
        {0xC0, &TRACK_STATE::volume, 0},   // EC0 cuts at once
        {0xD4, &TRACK_STATE::note_delay, 4},
    };
    for (auto c : cases) {
        reset_test_tracks();
        t.volume = 40;
        run_extended_command(0, c.param);
        EXPECT_EQ(t.*c.field, c.value) << std::hex << c.param;
    }
}

TEST_F(TrackerEffects, ExtendedParametersOutsideTheTableDoNothing)
{
    t.period = 1712;
    t.volume = 40;
    t.pan = 77;
    TRACK_STATE before = t;
    for (int param : {-1, 0x00, 0x0F, 0x150, 0x1F0, 0xFFFF, 0x7FFFFFFF, -0x7FFFFFFF})
        run_extended_command(0, param);
    // Glissando, fine tune, loop, delay and EFy leave the track alone here.
    for (int param : {0x31, 0x55, 0x62, 0xE3, 0xF1})
        run_extended_command(0, param);
    EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
}

TEST_F(TrackerEffects, TonePortamentoNeedsAPlayedNote)
{
    setup_tone_portamento(0, 8, NOTE_C);
    EXPECT_EQ(t.porta_on, 0);
    EXPECT_EQ(t.porta_speed, 0); // not even the speed is kept
    EXPECT_EQ(t.porta_target, 0);
}

TEST_F(TrackerEffects, TonePortamentoSlidesAndStopsAtItsTarget)
{
    t.period = 1712;
    setup_tone_portamento(0, 0x10, NOTE_C * 2); // an octave up: period 856, 64 a tick
    EXPECT_EQ(t.porta_target, 856);
    EXPECT_EQ(t.porta_speed, 64);
    EXPECT_EQ(t.porta_on, -1);
    int expected[] = {1648, 1584, 1520, 1456, 1392, 1328, 1264, 1200, 1136, 1072, 1008, 944, 880, 856, 856};
    for (int e : expected) {
        step_tone_portamento(0);
        EXPECT_EQ(t.period, e);
        EXPECT_EQ(t.out_period, e);
    }
    // Back down towards the lower pitch: the speed turns negative.
    setup_tone_portamento(0, 0, NOTE_C);
    EXPECT_EQ(t.porta_target, 1712);
    EXPECT_EQ(t.porta_speed, -64);
    for (int i = 0; i < 20; i++)
        step_tone_portamento(0);
    EXPECT_EQ(t.period, 1712);
}

TEST_F(TrackerEffects, TonePortamentoWithoutSpeedJumpsUpOnlyAndKeepsItsTarget)
{
    t.period = 1712;
    setup_tone_portamento(0, 0, NOTE_C * 2);
    step_tone_portamento(0);
    EXPECT_EQ(t.period, 856); // target above the pitch: at once
    setup_tone_portamento(0, 0, NOTE_C);
    for (int i = 0; i < 5; i++)
        step_tone_portamento(0);
    EXPECT_EQ(t.period, 856); // below the pitch: never
    // A later cell without a note slides on to the target it remembers.
    setup_tone_portamento(0, 3, 0);
    EXPECT_EQ(t.porta_target, 1712);
    EXPECT_EQ(t.porta_speed, -12);
}

TEST_F(TrackerEffects, TonePortamentoInInstrumentModeUsesTheNoteBelow)
{
    playback_state.flags = 5; // linear periods
    t.c2spd = 128;
    t.period = 4608;
    setup_tone_portamento(0, 1, 61); // cell note 61 = note value 60: one octave above 48
    EXPECT_EQ(t.porta_target, 3840);
    EXPECT_EQ(t.porta_speed, 4);
}

TEST_F(TrackerEffects, VibratoDigitsKeepTheirOwnMemory)
{
    t.period = 1712;
    setup_vibrato(0, 0x44, 5);
    setup_vibrato(0, 0x80, 5); // 4x0 after 4x4: depth stays 4
    EXPECT_EQ(t.vibrato_speed, 32);
    EXPECT_EQ(t.vibrato_depth, 4);
    setup_vibrato(0, 0x03, 7);
    EXPECT_EQ(t.vibrato_speed, 32);
    EXPECT_EQ(t.vibrato_depth, 3);
    EXPECT_EQ(t.vibrato_shift, 7);
    // Without a note the vibrato does not start.
    setup_vibrato(1, 0x44, 5);
    EXPECT_EQ(track_states[1].vibrato_on, 0);
    EXPECT_EQ(track_states[1].vibrato_speed, 0);
}

TEST_F(TrackerEffects, TremoloStartsWithoutANote)
{
    setup_tremolo(0, 0x38, 7);
    EXPECT_EQ(t.tremolo_on, -1);
    EXPECT_EQ(t.tremolo_speed, 12);
    EXPECT_EQ(t.tremolo_depth, 8);
    EXPECT_EQ(t.tremolo_shift, 7);
}

TEST_F(TrackerEffects, VibratoWaveformsAtKnownPositions)
{
    // wave, position, expected out_period - period, depth 8, shift 5
    struct { int wave, pos, offset; } cases[] = {
        {0, 0, 0},
        {0, 64, (255 * 8) >> 5},           // peak of the sine
        {0, 32, (180 * 8) >> 5},
        {0, -64, -((255 * 8) >> 5)},       // trough
        {1, 32, (64 * 8) >> 5},            // ramp: k x 8
        {1, -128, -((255 * 8) >> 5)},      // byte 128: index 0, negative half, ramp 255
        {0, -128, 0},                      // sine index 0
        {2, 5, (255 * 8) >> 5},            // square
        {2, -5, -((255 * 8) >> 5)},
        {6, 64, (255 * 8) >> 5},           // bits above 1 do not change the shape
    };
    for (auto c : cases) {
        t.period = 1712;
        t.vibrato_wave = c.wave;
        t.vibrato_depth = 8;
        t.vibrato_shift = 5;
        t.vibrato_pos = c.pos;
        apply_vibrato(0);
        EXPECT_EQ(t.out_period - 1712, c.offset) << "wave " << c.wave << " pos " << c.pos;
    }
}

TEST_F(TrackerEffects, WavePositionsWrapAsSignedBytes)
{
    t.period = 1712;
    t.vibrato_speed = 60; // 4 x 15
    t.vibrato_depth = 15;
    playback_state.tick = 1;
    int pos = 0;
    for (int i = 0; i < 300; i++) {
        apply_vibrato(0);
        pos = (pos + 60) & 255;
        EXPECT_EQ(t.vibrato_pos, pos >= 128 ? pos - 256 : pos);
        EXPECT_LE(std::abs(t.out_period - 1712), (255 * 15) >> 5);
    }
    // Tick 0 keeps the position.
    playback_state.tick = 0;
    int held = t.vibrato_pos;
    apply_vibrato(0);
    EXPECT_EQ(t.vibrato_pos, held);
    // A stored position out of the byte's range still reads inside the table.
    for (int wave = 0; wave < 4; wave++)
        for (int stored : {-100000, -129, 128, 255, 256, 100000, 0x7FFFFFFF}) {
            t.vibrato_wave = wave;
            t.vibrato_pos = stored;
            apply_vibrato(0);
            EXPECT_LE(std::abs(t.out_period - 1712), (255 * 15) >> 5);
        }
}

TEST_F(TrackerEffects, RandomWaveformGivesNewOffsetsEveryTick)
{
    t.period = 1712;
    t.vibrato_wave = 3;
    t.vibrato_depth = 15;
    t.vibrato_speed = 0; // the position stays put; only the wave changes
    playback_state.tick = 1;
    std::set<int> offsets;
    for (int i = 0; i < 32; i++) {
        apply_vibrato(0);
        offsets.insert(t.out_period - 1712);
        EXPECT_GE(t.out_period - 1712, 0);
        EXPECT_LE(t.out_period - 1712, (254 * 15) >> 5);
    }
    EXPECT_GT(offsets.size(), 8u);
}

TEST_F(TrackerEffects, TremoloMovesTheVolume)
{
    t.volume = 32;
    t.tremolo_wave = 2; // square
    t.tremolo_depth = 4;
    t.tremolo_shift = 6;
    t.tremolo_pos = 10;
    apply_tremolo(0);
    EXPECT_EQ(t.out_volume, 32 + ((255 * 4) >> 6));
    t.tremolo_pos = -10;
    apply_tremolo(0);
    EXPECT_EQ(t.out_volume, 32 - ((255 * 4) >> 6));
}

TEST_F(TrackerEffects, ArpeggioCyclesBaseXY)
{
    t.period = 1712;
    setup_arpeggio(0, 0x37);
    EXPECT_EQ(t.arpeggio_on, -1);
    int expected[] = {1712, 1440, 1140, 1712, 1440, 1140}; // base, +3, +7
    for (int tick = 0; tick < 6; tick++) {
        playback_state.tick = tick;
        apply_arpeggio(0);
        EXPECT_EQ(t.out_period, expected[tick]) << "tick " << tick;
    }
    setup_arpeggio(0, 0x07); // x = 0: base, base, +7
    int expected_07[] = {1712, 1712, 1140};
    for (int tick = 0; tick < 3; tick++) {
        playback_state.tick = tick;
        apply_arpeggio(0);
        EXPECT_EQ(t.out_period, expected_07[tick]);
    }
}

TEST_F(TrackerEffects, ArpeggioNeedsAParameterAndANote)
{
    setup_arpeggio(0, 0x37);
    EXPECT_EQ(t.arpeggio_on, 0);
    t.period = 1712;
    setup_arpeggio(0, 0x00); // no memory for 000
    EXPECT_EQ(t.arpeggio_on, 0);
    EXPECT_EQ(t.arpeggio_param, 0);
}

TEST_F(TrackerEffects, ArpeggioBeyondThePeriodGridEnds)
{
    // Pitches above the grid's top (reachable with portamentos) and odd
    // periods: the walk must end and give some period.
    for (int flags : {0, 3, 5})
        for (int period : {1, 4, 31, 192, -50, 0x7FFFFFF}) {
            reset_test_tracks();
            playback_state.flags = flags;
            t.period = period;
            t.arpeggio_param = 0xFF;
            for (int tick = 1; tick < 3; tick++) {
                playback_state.tick = tick;
                apply_arpeggio(0);
            }
        }
    SUCCEED();
}

class TrackerNoteStart : public TrackerEffects {
protected:
    void SetUp() override
    {
        TrackerEffects::SetUp();
        module = make_test_module(1, 1, 1, 3);
        module->sample_info[0].volume = 40;
        module->sample_info[1].volume = 20;
        module->sample_info[1].c2spd = 16726;
        current_module = module;
    }
    void TearDown() override
    {
        current_module = nullptr;
        free_music_module(module);
    }
    KAPLO *module = nullptr;
};

TEST_F(TrackerNoteStart, NoteWithSampleTakesItsDefaults)
{
    trigger_tracker_note(0, NOTE_C, 1);
    EXPECT_EQ(t.sample, 1);
    EXPECT_EQ(t.volume, 20);
    EXPECT_EQ(t.c2spd, 16726);
    EXPECT_EQ(t.period, 856); // twice the rate: an octave up
    EXPECT_EQ(t.retrigger, -1);
}

TEST_F(TrackerNoteStart, NoteWithoutSampleKeepsSampleAndVolume)
{
    trigger_tracker_note(0, NOTE_C, 0);
    t.volume = 11;
    t.retrigger = 0;
    trigger_tracker_note(0, NOTE_C * 2, -1);
    EXPECT_EQ(t.sample, 0);
    EXPECT_EQ(t.volume, 11);
    EXPECT_EQ(t.period, 856);
    EXPECT_EQ(t.retrigger, -1);
}

TEST_F(TrackerNoteStart, LoneSampleNumberRestartsOnlyADifferentSample)
{
    trigger_tracker_note(0, NOTE_C, 0);
    t.volume = 5;
    t.retrigger = 0;
    trigger_tracker_note(0, 0, 0); // same sample: volume only
    EXPECT_EQ(t.retrigger, 0);
    EXPECT_EQ(t.volume, 40);
    EXPECT_EQ(t.period, 1712);
    trigger_tracker_note(0, 0, 1); // different sample: starts at the old pitch
    EXPECT_EQ(t.retrigger, -1);
    EXPECT_EQ(t.sample, 1);
    EXPECT_EQ(t.volume, 20);
    EXPECT_EQ(t.period, 1712);
    // Before any note, a new sample does not start.
    TRACK_STATE &fresh = track_states[1];
    trigger_tracker_note(1, 0, 1);
    EXPECT_EQ(fresh.retrigger, 0);
    EXPECT_EQ(fresh.sample, 1);
}

TEST_F(TrackerNoteStart, SampleNumberPastTheModuleCountsAsNone)
{
    trigger_tracker_note(0, NOTE_C, 0);
    t.volume = 7;
    trigger_tracker_note(0, NOTE_C, 3);
    trigger_tracker_note(0, 0, 1000);
    EXPECT_EQ(t.sample, 0);
    EXPECT_EQ(t.volume, 7);
    EXPECT_EQ(t.period, 1712);
}

} // namespace
