// The sequencer played tick by tick on modules built in the test: rows, orders, jumps, loops, delays, song end, output.
#include "testkit.h"

#include "commands.h"
#include "modfile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test builds a module in m, fills cells with set_cell, starts it and calls the timer tick by
// hand, then reads playback_state, track_states and voice_output. No real time passes, so one call
// is one tick and results can be counted exactly. The fixture owns m: a test that frees a module
// itself must set m back to null, or TearDown frees it a second time.
class Sequencer : public ::testing::Test {
protected:
    KAPLO *m = nullptr;
    // The player is opened anew with 8 voices, so no voice state carries over; a test that needs
    // another count calls reopen_test_player again before it builds its module.
    void SetUp() override
    {
        reopen_test_player(8);
        allow_last_order_jump = -1;
    }
    // The jump switch and the pitch percentage are not part of the module and outlive it, so they
    // are put back here for the next test. m may be null by now, which free_music_module accepts.
    void TearDown() override
    {
        free_music_module(m);
        allow_last_order_jump = -1;
        set_pitch_percent(100);
    }
    // Plays calls ticks and gives "order:row" of every call that starts a row.
    std::vector<std::string> rows_played(int calls)
    {
        std::vector<std::string> out;
        for (int i = 0; i < calls && current_module; i++) {
            player_timer_tick();
            // The tick just made may have ended the song and cleared current_module, hence the
            // second check. Calls that only restart the song leave tick at -1 and so add no entry.
            if (current_module && playback_state.tick == 0)
                out.push_back(std::to_string(playback_state.order) + ":" +
                              std::to_string(playback_state.row));
        }
        return out;
    }
    // A short name for the expected lists. In EXPECT_EQ they need parentheses around them, because
    // the preprocessor would take the commas inside the braces as separators of macro arguments.
    typedef std::vector<std::string> ROWS;
};

// At speed 3 a row takes three calls, ticks 0 to 2. Two rows make six calls, so the seventh is
// tick 0 of order 1, with no extra call between rows or orders.
TEST_F(Sequencer, FirstCallPlaysRowZeroAndTicksCountToTheSpeed)
{
    m = make_test_module(2, 2, 2, 1);
    m->speed = 3;
    start_module_playback(m, 0);
    struct {
        int order, row, tick;
    } expected[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {1, 0, 0}};
    for (const auto &e : expected) {
        player_timer_tick();
        EXPECT_EQ(playback_state.order, e.order);
        EXPECT_EQ(playback_state.row, e.row);
        EXPECT_EQ(playback_state.tick, e.tick);
    }
}

TEST_F(Sequencer, SongEndsAfterTheLastOrderWithoutLoop)
{
    m = make_test_module(1, 2, 2, 1);
    m->speed = 1;
    start_module_playback(m, 0);
    // Ten calls are offered but only four rows come out: the fifth call finds the end and clears
    // current_module, which stops rows_played.
    EXPECT_EQ(rows_played(10), (ROWS{"0:0", "0:1", "1:0", "1:1"}));
    EXPECT_EQ(check_module_playing(), 0);
    EXPECT_EQ(current_module, nullptr);
}

TEST_F(Sequencer, LoopingEndWithRestartZeroRestartsTwiceThenPlaysRowZero)
{
    m = make_test_module(1, 1, 2, 1);
    m->speed = 1;
    start_module_playback(m, -1);
    run_ticks(2); // rows 0 and 1
    run_ticks(1); // finds the end: starts again and asks for order 0
    EXPECT_EQ(playback_state.tick, -1);
    // forced_order holds the order plus one, so 1 stands for order 0.
    EXPECT_EQ(playback_state.forced_order, 1);
    run_ticks(1); // the forced jump to order 0 starts the module once more
    EXPECT_EQ(playback_state.tick, -1);
    EXPECT_EQ(playback_state.forced_jump, 0);
    run_ticks(1);
    EXPECT_EQ(playback_state.tick, 0);
    EXPECT_EQ(playback_state.row, 0);
    EXPECT_EQ(check_module_playing(), -1);
}

TEST_F(Sequencer, ARestartOutsideTheSongStartsFromTheFirstOrder)
{
    // A pass is two rows at one call each plus the two restart calls seen in the test above, four
    // calls in all. Twelve calls therefore hold three passes, and "0:0" starts calls 1, 5 and 9. A
    // change in the number of restart calls changes this count.
    m = make_test_module(1, 2, 1, 1);
    m->speed = 1;
    m->restart = 7;
    start_module_playback(m, -1);
    ROWS rows = rows_played(12);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "0:0"), 3) << rows.size();
}

TEST_F(Sequencer, SpeedOneRunsOnlyTickZeroWork)
{
    m = make_test_module(1, 1, 4, 1);
    m->speed = 1;
    start_module_playback(m, 0);
    EXPECT_EQ(rows_played(4), (ROWS{"0:0", "0:1", "0:2", "0:3"}));
}

TEST_F(Sequencer, SpeedOneSkipsLaterTickEffectsButNotEveryTickOnes)
{
    // Both channels slide down, by 15 and by 2. At speed 1 there is no tick after 0, so the first
    // slide never runs, while the second takes 2 on each of five rows: 64 - 10 = 54.
    m = make_test_module(2, 1, 5, 1);
    m->speed = 1;
    for (int r = 0; r < 5; r++) {
        set_cell(m, 0, r, 0, r == 0 ? 1 : 0, r == 0 ? mod_note(428) : 0, CMD_VOLUME_SLIDE, 0x0F);
        set_cell(m, 0, r, 1, r == 0 ? 1 : 0, r == 0 ? mod_note(428) : 0, CMD_S3M_VOLUME_SLIDE, 0xF2);
    }
    start_module_playback(m, 0);
    run_ticks(5);
    EXPECT_EQ(track_states[0].volume, 64); // the MOD slide works on later ticks only
    EXPECT_EQ(track_states[1].volume, 54); // the fine slide runs at tick 0 of each row
}

TEST_F(Sequencer, VolumeSlidePastTheTopSendsAndStores64)
{
    // The slide adds 5 on each tick after 0, so 60 would become 65 on tick 1 and is held at 64.
    // The voice must get the held value too: 60 * 255 / 64 gives 239 on tick 0, then 64 gives 255.
    m = make_test_module(1, 1, 2, 1);
    m->sample_info[0].volume = 60;
    set_cell(m, 0, 0, 0, 1, mod_note(428), CMD_VOLUME_SLIDE, 0x50);
    start_module_playback(m, 0);
    int expected[] = {60, 64, 64, 64, 64, 64};
    for (int tick = 0; tick < 6; tick++) {
        player_timer_tick();
        EXPECT_EQ(track_states[0].volume, expected[tick]) << tick;
        EXPECT_EQ(voice_output[0].volume, expected[tick] * 255 / 64) << tick;
    }
}

// Parameter 0xE2 holds the row for two more row lengths. At six ticks a row that is 6 + 12 = 18
// calls on row 0, and the 19th starts row 1. During the 12 held calls the sequencer must not write
// to the voice at all.
TEST_F(Sequencer, PatternDelayHoldsTheRowWithVoicesUntouched)
{
    m = make_test_module(1, 1, 2, 1);
    set_cell(m, 0, 0, 0, 1, mod_note(428), CMD_EXTENDED, 0xE2);
    start_module_playback(m, 0);
    run_ticks(6);
    EXPECT_EQ(playback_state.row, 0);
    for (int i = 0; i < 12; i++) {
        player_timer_tick();
        EXPECT_EQ(playback_state.row, 0) << i;
        EXPECT_EQ(voice_output[0].touched, 0) << i;
    }
    player_timer_tick();
    EXPECT_EQ(playback_state.row, 1);
    EXPECT_EQ(voice_output[0].touched, -1);
}

// The jump sits on the last row of the last order and points back to order 0. With the switch at 0
// it is ignored and the song ends; with -1 it is followed, and unlike a restart at the song's end
// it costs no extra call, so 40 calls give 40 rows.
TEST_F(Sequencer, PositionJumpOnTheLastOrderFollowsTheSwitch)
{
    for (int allow : {0, -1}) {
        m = make_test_module(1, 2, 2, 1);
        m->speed = 1;
        set_cell(m, 1, 1, 0, 0, 0, CMD_POSITION_JUMP, 0);
        allow_last_order_jump = allow;
        start_module_playback(m, 0);
        ROWS rows = rows_played(40);
        if (allow == 0) {
            EXPECT_EQ(rows, (ROWS{"0:0", "0:1", "1:0", "1:1"}));
        } else {
            EXPECT_EQ(rows.size(), 40u); // loops to order 0 for ever
            EXPECT_EQ(rows[4], "0:0");
            EXPECT_EQ(check_module_playing(), -1);
        }
        free_music_module(m);
        m = nullptr;
    }
}

// The jump gives the order and the break gives the row, so together they lead to order 2, row 5.
// Neither may reset what the other has set, whichever channel is read first. Three orders of eight
// rows make that target exist.
TEST_F(Sequencer, JumpAndBreakInOneRowKeepBothInEitherChannelOrder)
{
    for (int first_is_jump : {1, 0}) {
        m = make_test_module(2, 3, 8, 1);
        m->speed = 1;
        set_cell(m, 0, 0, first_is_jump ? 0 : 1, 0, 0, CMD_POSITION_JUMP, 2);
        set_cell(m, 0, 0, first_is_jump ? 1 : 0, 0, 0, CMD_PATTERN_BREAK, 0x05);
        start_module_playback(m, 0);
        ROWS rows = rows_played(2);
        EXPECT_EQ(rows, (ROWS{"0:0", "2:5"})) << first_is_jump;
        free_music_module(m);
        m = nullptr;
    }
}

// The high digit counts tens and the low digit is added even above 9: 0x1F is 10 + 15 = 25. 0x70
// gives 70, which a pattern of 64 rows holds to its last row, 63.
TEST_F(Sequencer, PatternBreakRowsReadAsDecimalAndStayInsideThePattern)
{
    struct {
        int param, row;
    } cases[] = {{0x70, 63}, {0x1F, 25}, {0x12, 12}, {0x00, 0}};
    for (const auto &c : cases) {
        m = make_test_module(1, 2, 64, 1);
        m->speed = 1;
        set_cell(m, 0, 0, 0, 0, 0, CMD_PATTERN_BREAK, c.param);
        start_module_playback(m, 0);
        ROWS rows = rows_played(2);
        EXPECT_EQ(rows[1], "1:" + std::to_string(c.row)) << std::hex << c.param;
        free_music_module(m);
        m = nullptr;
    }
}

// Parameter 0x60 marks row 1 as the loop start and 0x62 on row 3 asks for two repeats, so rows 1
// to 3 play three times in all. After the last pass the same 0x62 must let the song go on to row 4
// and not start a new loop.
TEST_F(Sequencer, PatternLoopPlaysItsRowsThreeTimes)
{
    m = make_test_module(1, 1, 5, 1);
    m->speed = 1;
    set_cell(m, 0, 1, 0, 0, 0, CMD_EXTENDED, 0x60);
    set_cell(m, 0, 3, 0, 0, 0, CMD_EXTENDED, 0x62);
    start_module_playback(m, 0);
    EXPECT_EQ(rows_played(20), (ROWS{"0:0", "0:1", "0:2", "0:3", "0:1", "0:2", "0:3", "0:1", "0:2", "0:3", "0:4"}));
}

TEST_F(Sequencer, ChannelsWithoutAVoiceStillJumpAndSetSpeedButDoNotLoop)
{
    // With two voices for four channels, channels 2 and 3 have none.
    reopen_test_player(2);
    m = make_test_module(4, 2, 4, 1);
    m->speed = 1;
    set_cell(m, 0, 0, 3, 0, 0, CMD_EXTENDED, 0x60);
    set_cell(m, 0, 1, 3, 0, 0, CMD_EXTENDED, 0x62); // ignored: no voice
    set_cell(m, 0, 2, 3, 0, 0, CMD_SPEED_TEMPO, 2); // obeyed
    set_cell(m, 0, 3, 2, 0, 0, CMD_POSITION_JUMP, 1); // obeyed
    start_module_playback(m, 0);
    // Rows 0 and 1 take one call each. Speed 2 counts from row 2 on, so rows 2 and 3 take two
    // each, and the seventh call starts order 1.
    ROWS rows = rows_played(7);
    EXPECT_EQ(rows, (ROWS{"0:0", "0:1", "0:2", "0:3", "1:0"}));
    EXPECT_EQ(playback_state.speed, 2);
}

// One command sets either value: up to 0x20 (32) it is a speed, from 0x21 (33) on a tempo, and 0
// changes neither. The new speed holds for the row that sets it, so row 1 starts 32 calls after
// row 0.
TEST_F(Sequencer, SpeedAndTempoCommand)
{
    m = make_test_module(1, 1, 4, 1);
    set_cell(m, 0, 0, 0, 0, 0, CMD_SPEED_TEMPO, 0x20);
    set_cell(m, 0, 1, 0, 0, 0, CMD_SPEED_TEMPO, 0x21);
    set_cell(m, 0, 2, 0, 0, 0, CMD_SPEED_TEMPO, 0);
    start_module_playback(m, 0);
    run_ticks(1);
    EXPECT_EQ(playback_state.speed, 32);
    EXPECT_EQ(playback_state.tempo, 125);
    run_ticks(32);
    EXPECT_EQ(playback_state.row, 1);
    EXPECT_EQ(playback_state.tempo, 33);
    EXPECT_EQ(playback_state.speed, 32);
    run_ticks(32);
    EXPECT_EQ(playback_state.row, 2);
    EXPECT_EQ(playback_state.tempo, 33);
}

TEST_F(Sequencer, NotesReachTheirVoicesWithPitchVolumeAndPan)
{
    // Sample numbers in cells count from 1 and voices count from 0, so cell sample 2 shows up as
    // voice sample 1. The two channels start at opposite pans, 0 and 255.
    m = make_test_module(2, 1, 4, 2);
    set_cell(m, 0, 0, 0, 1, mod_note(428));
    set_cell(m, 0, 0, 1, 2, mod_note(214), CMD_SET_VOLUME, 70); // above 64
    set_cell(m, 0, 1, 0, 0, 0, CMD_SET_PAN, 0x80);
    set_cell(m, 0, 2, 1, 0, 0, CMD_KEY_OFF, 0);
    start_module_playback(m, 0);
    run_ticks(1);
    EXPECT_EQ(voice_output[0].started, -1);
    EXPECT_EQ(voice_output[0].sample, 0);
    EXPECT_EQ(voice_output[0].frequency, 14318184 / 1712); // C at 428: the sample's own rate
    EXPECT_EQ(voice_output[0].volume, 255);
    EXPECT_EQ(voice_output[0].pan, 0);
    EXPECT_EQ(voice_output[1].sample, 1);
    EXPECT_EQ(voice_output[1].frequency, 14318184 / 856);
    EXPECT_EQ(track_states[1].volume, 64); // stored held
    EXPECT_EQ(voice_output[1].volume, 255);
    EXPECT_EQ(voice_output[1].pan, 255);
    run_ticks(1);
    // The start mark belongs to one tick only and is clear again on the next call.
    EXPECT_EQ(voice_output[0].started, 0);
    // These five calls bring the total to seven, which is tick 0 of row 1, where the pan command
    // runs.
    run_ticks(5);
    EXPECT_EQ(voice_output[0].pan, 0x80);
    // The pitch change must reach a note that is already sounding: channel 0 gets no new note
    // before the check, yet its frequency doubles.
    set_pitch_percent(200);
    run_ticks(6);
    EXPECT_EQ(voice_output[0].frequency, 2 * (14318184 / 1712));
    EXPECT_EQ(voice_output[1].volume, 0); // key off without a volume envelope
    EXPECT_EQ(track_states[1].released, -1);
}

// The parameter counts in steps of 256 frames, against samples of 512. An offset at or past the
// end leaves an unlooped sample unstarted, while a looped one starts at its loop start: 40 * 256 =
// 10240 becomes 100.
TEST_F(Sequencer, SampleOffsetsStayInsideTheSample)
{
    m = make_test_module(3, 1, 2, 2, 512);
    // Index 1 here is the sample that cells call 2, so only the third channel plays a looped
    // sample.
    m->sample_info[1].loop_type = 1;
    m->samples[1].loop_start = 100;
    set_cell(m, 0, 0, 0, 1, mod_note(428), CMD_SAMPLE_OFFSET, 1);  // 256: inside
    set_cell(m, 0, 0, 1, 1, mod_note(428), CMD_SAMPLE_OFFSET, 2);  // 512: past an unlooped end
    set_cell(m, 0, 0, 2, 2, mod_note(428), CMD_SAMPLE_OFFSET, 40); // past a looped end
    start_module_playback(m, 0);
    run_ticks(1);
    EXPECT_EQ(voice_output[0].position, 256);
    EXPECT_EQ(voice_output[0].started, -1);
    EXPECT_EQ(voice_output[1].started, 0); // nothing left to play
    EXPECT_EQ(voice_output[2].position, 100);
    EXPECT_EQ(voice_output[2].started, -1);
}

// A delay of 7 ticks never comes in a row of six, ticks 0 to 5. The late note is dropped and not
// carried into row 2, and the voice stays untouched for the whole row.
TEST_F(Sequencer, DelayedNotePastTheRowNeverSounds)
{
    m = make_test_module(1, 1, 3, 2);
    set_cell(m, 0, 0, 0, 1, mod_note(428));
    set_cell(m, 0, 1, 0, 2, mod_note(214), CMD_EXTENDED, 0xD7);
    set_cell(m, 0, 2, 0, 0, 0);
    start_module_playback(m, 0);
    run_ticks(6);
    int frequency = voice_output[0].frequency;
    for (int i = 0; i < 6; i++) {
        player_timer_tick();
        EXPECT_EQ(playback_state.row, 1);
        EXPECT_EQ(voice_output[0].touched, 0) << i;
    }
    player_timer_tick();
    EXPECT_EQ(voice_output[0].touched, -1);
    EXPECT_EQ(voice_output[0].sample, 0); // the first note's sample still plays
    EXPECT_NE(voice_output[0].frequency, frequency - 1);
}

// Until tick 3 the voice is left alone. It starts on that tick only and is written on every tick
// from then on.
TEST_F(Sequencer, DelayedNoteStartsOnItsTick)
{
    m = make_test_module(1, 1, 2, 1);
    set_cell(m, 0, 0, 0, 1, mod_note(428), CMD_EXTENDED, 0xD3);
    start_module_playback(m, 0);
    for (int tick = 0; tick < 6; tick++) {
        player_timer_tick();
        EXPECT_EQ(voice_output[0].started, tick == 3 ? -1 : 0) << tick;
        EXPECT_EQ(voice_output[0].touched, tick >= 3 ? -1 : 0) << tick;
    }
}

// Records no loader may produce but that a damaged file could: the
// sequencer stays inside the module whatever the counts say.
TEST_F(Sequencer, DamagedModulesPlayWithoutLeavingTheirRecords)
{
    m = make_test_module(4, 2, 4, 1);
    m->speed = 1;
    m->song_length = 300;          // more than the 256 orders
    m->orders[1] = 200;            // no such pattern
    m->orders[2] = -3;
    m->patterns[1].rows = 0;       // ends at once
    m->orders[3] = 1;
    set_cell(m, 0, 0, 0, 200, mod_note(428), 77, 5); // sample and command out of range
    // The break asks for row 99 in patterns of 4 rows, and the cell's own note value is 1.
    set_cell(m, 0, 1, 1, 1, 1, CMD_PATTERN_BREAK, 0x99);
    set_cell(m, 0, 2, 2, 1, 900000, CMD_SAMPLE_OFFSET, 0xFF);
    start_module_playback(m, 0);
    // At speed 1, 300 orders of at most 4 rows are no more than 1200 rows, so 5000 calls are
    // enough for the song to reach its end.
    run_ticks(5000);
    EXPECT_EQ(check_module_playing(), 0);
}

// Modules of random cells (every command number and then some, any
// parameter byte, notes, cuts, key offs, sample numbers up to 255, volume
// columns), random speeds, tempos, restarts, loops and instruments with
// broken envelopes and keymaps, on every period scale: the sanitizer build
// checks that no tick reads or writes outside a record or overflows.
TEST_F(Sequencer, RandomModulesNeverLeaveTheirRecords)
{
    // One voice for each of the up to 16 channels, so no cell is passed over for want of a voice.
    reopen_test_player(16);
    // The seed is fixed, so the numbers come in the same sequence on each run. One more call of
    // next changes everything drawn after it.
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        // Unsigned arithmetic wraps without undefined behaviour. The low bits of such a generator
        // repeat after few steps, so they are shifted out before the remainder is taken; n must be
        // above 0.
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)n);
    };
    const int scales[] = {0, 1, 3, 5, 7};
    for (int round = 0; round < 60; round++) {
        int channels = 1 + next(16);
        m = make_test_module(channels, 1 + next(4), 1 + next(64), 1 + next(6), 1 + next(3000));
        m->flags = scales[next(5)];
        // Speed and tempo can both come out as 0, and the volumes below go past 64, up to 79.
        m->speed = next(10);
        m->tempo = next(300);
        m->restart = next(6) - 1;
        m->global_volume = next(80);
        for (int s = 0; s < m->sample_count; s++) {
            m->sample_info[s].loop_type = next(4);
            m->sample_info[s].c2spd = next(3) ? next(70000) : next(256);
            m->sample_info[s].volume = next(80);
            m->sample_info[s].relative_note = next(100) - 50;
            // The extra 1 lets the loop start equal the length, which leaves a loop with nothing
            // in it.
            m->samples[s].loop_start = next((int)m->samples[s].len + 1);
        }
        if (m->flags & 1) {
            // The count may be 0; alloc_zeroed still returns a block then, so the pointer is not
            // null.
            m->instrument_count = next(4);
            m->instruments = (INSTRUMENT_INFO *)alloc_zeroed(m->instrument_count * (int)sizeof(INSTRUMENT_INFO));
            for (int i = 0; i < m->instrument_count; i++) {
                INSTRUMENT_INFO &in = m->instruments[i];
                for (int k = 0; k < 96; k++)
                    in.keymap[k] = next(10) - 2;
                // Values go past 64, and positions are not sorted: point 2 may lie at 38 and point
                // 3 at 0. Pan positions can also be negative.
                for (int k = 0; k < 12; k++) {
                    in.vol_env_values[k] = next(80);
                    in.vol_env_positions[k] = k * next(20);
                    in.pan_env_values[k] = next(80);
                    in.pan_env_positions[k] = k * next(20) - next(3);
                }
                // Up to 15 points are claimed although only 12 are filled, and the sustain and
                // loop indices below run from -1 to 12, one past each end.
                in.vol_env_points = next(16);
                in.pan_env_points = next(16);
                in.vol_env_flags = next(8);
                in.pan_env_flags = next(8);
                in.vol_env_sustain_start = next(14) - 1;
                in.vol_env_sustain_end = next(14) - 1;
                in.vol_env_loop_start = next(14) - 1;
                in.vol_env_loop_end = next(14) - 1;
                in.pan_env_sustain_start = next(14) - 1;
                in.pan_env_sustain_end = next(14) - 1;
                in.pan_env_loop_start = next(14) - 1;
                in.pan_env_loop_end = next(14) - 1;
                in.fadeout = next(5000);
            }
        }
        for (int p = 0; p < m->pattern_count; p++)
            for (int r = 0; r < m->patterns[p].rows; r++)
                for (int c = 0; c < channels; c++) {
                    // A quarter of the cells have no note, a tenth of the others hold -1 or -2,
                    // and the rest are note numbers up to 120 with instruments or periods up to
                    // 60000 without.
                    int note = next(4) == 0 ? 0
                               : next(10) == 0 ? -1 - next(2)
                                               : 1 + next((m->flags & 1) ? 120 : 60000);
                    int command = next(46);
                    // Extended commands get 0x10 to 0x14F, so some parameters are larger than a
                    // byte.
                    int param = command == CMD_EXTENDED ? 0x10 + next(0x140) : next(256);
                    set_cell(m, p, r, c, next(3) ? next(8) : next(256), note, command, param,
                             next(3) ? 0 : next(0x110));
                }
        start_module_playback(m, next(2) ? -1 : 0);
        // About a third of the rounds ask for a jump before the first tick, to order -1 up to 3,
        // which may lie outside the song.
        if (next(3) == 0)
            jump_to_order(next(5) - 1);
        run_ticks(2000);
        // A looping song is still playing here, so it is halted before its module is freed.
        halt_module_playback();
        free_music_module(m);
        m = nullptr;
    }
}

// With no orders there is nothing to restart, so the looping flag must not keep the player trying
// for ever; three calls are enough to see it stop.
TEST_F(Sequencer, AnEmptySongEndsEvenWhenLooping)
{
    m = make_test_module(1, 1, 4, 1);
    m->song_length = 0;
    start_module_playback(m, -1);
    run_ticks(3);
    EXPECT_EQ(check_module_playing(), 0);
}

} // namespace
