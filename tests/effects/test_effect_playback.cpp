// Effects played through the sequencer: one-pattern modules built here, one value checked per tick.
#include "effect_fixture.h"

#include "commands.h"
#include "effects.h"
#include "sequencer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CELL {
    int row, sample, note, volume_column, command, param;
};

// Plays a one-channel module of the given rows and records probe() once per tick.
std::vector<int> play_cells(const std::vector<CELL> &cells, int rows, int ticks,
                            const std::function<int()> &probe, int speed = 6,
                            const std::function<void(KAPLO *)> &prepare = nullptr)
{
    KAPLO *module = make_test_module(1, 1, rows, 2);
    module->speed = speed;
    if (prepare)
        prepare(module);
    for (const CELL &c : cells)
        set_cell(module, 0, c.row, 0, c.sample, c.note, c.command, c.param, c.volume_column);
    start_test_module(module);
    std::vector<int> values = play_ticks(ticks, probe);
    finish_test_module(module);
    return values;
}

int probe_out_volume() { return track_states[0].out_volume; }
int probe_volume() { return track_states[0].volume; }
int probe_out_period() { return track_states[0].out_period; }

TEST(EffectPlayback, ModVolumeSlide)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, CMD_SET_VOLUME, 40},
        {1, 0, 0, 0, CMD_VOLUME_SLIDE, 0x20},
        {2, 0, 0, 0, CMD_VOLUME_SLIDE, 0xF0},
        {3, 0, 0, 0, CMD_VOLUME_SLIDE, 0x0F},
    }, 4, 24, probe_out_volume);
    std::vector<int> expected = {
        40, 40, 40, 40, 40, 40, // C-2 C40
        40, 42, 44, 46, 48, 50, // A20: +2 on each later tick
        50, 64, 64, 64, 64, 64, // AF0: driving it to 65 sends 64 and stores 64
        64, 49, 34, 19, 4, 0,   // A0F
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, ModPortamentoSharesItsMemory)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, 0, 0},
        {1, 0, 0, 0, CMD_PORTA_DOWN, 0x05},
        {2, 0, 0, 0, CMD_PORTA_UP, 0x00},
    }, 3, 18, probe_out_period);
    std::vector<int> expected = {
        1712, 1712, 1712, 1712, 1712, 1712, // C-2
        1712, 1732, 1752, 1772, 1792, 1812, // 205
        1812, 1792, 1772, 1752, 1732, 1712, // 100: 20 a tick, upwards
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, TonePortamentoSlidesWithoutRestartingTheNote)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, 0, 0},
        {1, 0, NOTE_C * 2, 0, CMD_TONE_PORTA, 0x10},
        {2, 0, 0, 0, CMD_TONE_PORTA, 0x00},
        {3, 0, 0, 0, CMD_TONE_PORTA, 0x00},
    }, 4, 24, probe_out_period);
    std::vector<int> expected = {
        1712, 1712, 1712, 1712, 1712, 1712, // C-2
        1712, 1648, 1584, 1520, 1456, 1392, // 310 towards C-3 (856)
        1392, 1328, 1264, 1200, 1136, 1072, // 300 goes on
        1072, 1008, 944, 880, 856, 856,     // and stops at the target
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, Arpeggio)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, CMD_ARPEGGIO, 0x37},
        {1, 0, 0, 0, CMD_ARPEGGIO, 0x07},
        {2, 0, 0, 0, CMD_S3M_ARPEGGIO, 0x00},
        {3, 0, 0, 0, CMD_ARPEGGIO, 0x00},
    }, 4, 24, probe_out_period);
    std::vector<int> expected = {
        1712, 1440, 1140, 1712, 1440, 1140, // 037: base, +3, +7
        1712, 1712, 1140, 1712, 1712, 1140, // 007: base, base, +7
        1712, 1712, 1140, 1712, 1712, 1140, // J00 replays the last one
        1712, 1712, 1712, 1712, 1712, 1712, // 000 is no arpeggio
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, VibratoSineAndMemory)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, CMD_VIBRATO, 0x84},
        {1, 0, 0, 0, CMD_VIBRATO, 0x80},
        {2, 0, 0, 0, 0, 0},
    }, 3, 18, probe_out_period);
    std::vector<int> expected = {
        1712, 1712, 1734, 1743, 1734, 1712, // 484: speed 32, depth 4, position 0 -> 128
        1690, 1690, 1681, 1690, 1712, 1734, // 480 keeps depth 4; the negative half
        1712, 1712, 1712, 1712, 1712, 1712, // no vibrato: the base period
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, S3mVolumeSlides)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0x10 + 40, CMD_S3M_VOLUME_SLIDE, 0x20},
        {1, 0, 0, 0x10 + 10, CMD_S3M_VOLUME_SLIDE, 0x0F},
        {2, 0, 0, 0x10 + 32, CMD_S3M_VOLUME_SLIDE, 0xFF},
        {3, 0, 0, 0, CMD_S3M_VOLUME_SLIDE, 0x12},
        {4, 0, 0, 0, CMD_S3M_VOLUME_SLIDE, 0x00},
    }, 5, 30, probe_out_volume);
    std::vector<int> expected = {
        40, 42, 44, 46, 48, 50, // volume 40, D20
        10, 0, 0, 0, 0, 0,      // volume 10, D0F ends at 0
        17, 17, 17, 17, 17, 17, // volume 32, DFF: 15 down once
        17, 17, 17, 17, 17, 17, // D12 does nothing
        2, 2, 2, 2, 2, 2,       // D00 repeats DFF
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, S3mVibratoAndPortamentoWithVolumeSlide)
{
    std::vector<CELL> vibrato = {
        {0, 1, NOTE_C, 0, CMD_VIBRATO, 0x84},
        {1, 0, 0, 0, CMD_S3M_VIBRATO_VOLSLIDE, 0x02},
    };
    EXPECT_EQ(play_cells(vibrato, 2, 12, probe_out_period), (std::vector<int>{
        1712, 1712, 1734, 1743, 1734, 1712, // H84
        1690, 1690, 1681, 1690, 1712, 1734, // K02 goes on with speed 32, depth 4
    }));
    EXPECT_EQ(play_cells(vibrato, 2, 12, probe_out_volume), (std::vector<int>{
        64, 64, 64, 64, 64, 64, // H84
        64, 62, 60, 58, 56, 54, // K02 slides down 2
    }));

    std::vector<CELL> portamento = {
        {0, 1, NOTE_C, 0, 0, 0},
        {1, 0, NOTE_C * 2, 0, CMD_TONE_PORTA, 0x10},
        {2, 0, 0, 0, CMD_S3M_TONE_PORTA_VOLSLIDE, 0x02},
    };
    EXPECT_EQ(play_cells(portamento, 3, 18, probe_out_period), (std::vector<int>{
        1712, 1712, 1712, 1712, 1712, 1712, // C-5
        1712, 1648, 1584, 1520, 1456, 1392, // G10 towards C-6
        1392, 1328, 1264, 1200, 1136, 1072, // L02 goes on towards the same note
    }));
    EXPECT_EQ(play_cells(portamento, 3, 18, probe_out_volume), (std::vector<int>{
        64, 64, 64, 64, 64, 64,
        64, 64, 64, 64, 64, 64,
        64, 62, 60, 58, 56, 54, // L02 slides down 2
    }));
}

TEST(EffectPlayback, S3mPortamentos)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, 0, 0},
        {1, 0, 0, 0, CMD_S3M_PORTA_DOWN, 0x05},
        {2, 0, 0, 0, CMD_S3M_PORTA_UP, 0x00},
        {3, 0, 0, 0, CMD_S3M_PORTA_UP, 0xF3},
        {4, 0, 0, 0, CMD_S3M_PORTA_UP, 0xE3},
    }, 5, 30, probe_out_period);
    std::vector<int> expected = {
        1712, 1712, 1712, 1712, 1712, 1712, // C-5
        1712, 1732, 1752, 1772, 1792, 1812, // E05: 20 down in pitch a tick
        1812, 1792, 1772, 1752, 1732, 1712, // F00 continues at 20, up
        1700, 1700, 1700, 1700, 1700, 1700, // FF3: 12 once
        1697, 1697, 1697, 1697, 1697, 1697, // FE3: 3 once
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, PortamentoOnASilentTrackStaysOff)
{
    std::vector<int> got = play_cells({
        {0, 0, 0, 0, CMD_S3M_PORTA_DOWN, 0x05},
        {1, 0, 0, 0, CMD_TONE_PORTA, 0x05},
        {2, 0, 0, 0, CMD_VIBRATO, 0x48},
    }, 3, 18, [] { return track_states[0].period | track_states[0].s3m_porta_on |
                          track_states[0].porta_on | track_states[0].vibrato_on; });
    EXPECT_EQ(got, std::vector<int>(18, 0));
}

TEST(EffectPlayback, Tremor)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, CMD_TREMOR, 0x23},
        {1, 1, NOTE_C, 0, CMD_TREMOR, 0x00},
    }, 2, 16, probe_out_volume, 8);
    std::vector<int> expected = {
        64, 64, 64, 64, 0, 0, 0, 0,   // I23 at speed 8: ticks 0-3 sound
        64, 64, 0, 64, 0, 64, 0, 64,  // new note, I00: alternate ticks from tick 1
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, MultiRetrigger)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0x10 + 30, CMD_MULTI_RETRIGGER, 0x13},
        {1, 0, 0, 0x10 + 30, CMD_MULTI_RETRIGGER, 0x64},
        {2, 0, 0, 0, CMD_MULTI_RETRIGGER, 0x00},
        {3, 0, 0, 0x10 + 30, CMD_MULTI_RETRIGGER, 0x82},
    }, 4, 24, probe_volume);
    std::vector<int> expected = {
        30, 30, 30, 29, 29, 29, // Q13: tick 3 only, minus 1
        30, 30, 30, 30, 20, 20, // Q64 on 30: two thirds at tick 4
        20, 20, 20, 20, 13, 13, // Q00 keeps Q64
        30, 30, 30, 30, 30, 30, // Q82: retriggers, volume unchanged
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, RetriggersStartTheSampleAgain)
{
    std::vector<CELL> cells = {
        {0, 1, NOTE_C, 0, CMD_MULTI_RETRIGGER, 0x82},
        {1, 0, 0, 0, CMD_MULTI_RETRIGGER, 0x00},
        {2, 1, NOTE_C, 0, CMD_MULTI_RETRIGGER, 0x13},
        {3, 2, 0, 0, 0, 0},
        {4, 2, 0, 0, 0, 0},
        {5, 0, 0, 0, CMD_EXTENDED, 0x92},
    };
    auto quiet_second_sample = [](KAPLO *m) { m->sample_info[1].volume = 30; };
    std::vector<int> started = play_cells(cells, 6, 36, [] { return voice_output[0].started == -1 ? 1 : 0; },
                                          6, quiet_second_sample);
    std::vector<int> expected = {
        1, 0, 1, 0, 1, 0, // note, Q82: every 2 ticks
        0, 0, 1, 0, 1, 0, // Q00 keeps the interval
        1, 0, 0, 1, 0, 0, // note, Q13: tick 3 only
        1, 0, 0, 0, 0, 0, // a different sample alone starts at the old pitch
        0, 0, 0, 0, 0, 0, // the same sample alone does not restart
        0, 0, 1, 0, 1, 0, // E92
    };
    EXPECT_EQ(started, expected);
    std::vector<int> volume = play_cells(cells, 6, 36, probe_volume, 6, quiet_second_sample);
    EXPECT_EQ(volume[17], 63); // Q13 took 1 off
    EXPECT_EQ(volume[18], 30); // the second sample's volume
    std::vector<int> period = play_cells(cells, 6, 36, probe_out_period, 6, quiet_second_sample);
    EXPECT_EQ(period[18], 1712);
}

// Sample offset 902 (512 frames) without a note restarts the sample only
// when the cell names a sample the module has.
TEST(EffectPlayback, SampleOffsetNeedsANoteOrASampleTheModuleHas)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, 0, 0},
        {1, 3, 0, 0, CMD_SAMPLE_OFFSET, 0x02},
        {2, 1, 0, 0, CMD_SAMPLE_OFFSET, 0x02},
    }, 3, 18, [] { return voice_output[0].position; });
    std::vector<int> expected = {
        -1, -1, -1, -1, -1, -1,  // C-2 with sample 1
        -1, -1, -1, -1, -1, -1,  // sample 3 of 2 counts as none: nothing to restart
        512, -1, -1, -1, -1, -1, // sample 1: restarts at 512
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, NoteCutAndCutByCommand)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0, CMD_EXTENDED, 0xC2},
        {1, 1, NOTE_C, 0, 0, 0},
        {2, 0, -1, 0, 0, 0},
    }, 3, 18, probe_out_volume);
    std::vector<int> expected = {
        64, 64, 0, 0, 0, 0,     // SC2: cut at tick 2
        64, 64, 64, 64, 64, 64, // a new note
        0, 0, 0, 0, 0, 0,       // ^^^ note cut: silent at once
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, VolumeColumnSlidesOnLaterTicks)
{
    std::vector<int> got = play_cells({
        {0, 1, NOTE_C, 0x50, 0, 0},
        {1, 0, 0, 0x63, 0, 0},
        {2, 0, 0, 0x72, 0, 0},
        {3, 0, 0, 0x9F, 0, 0},
        {4, 0, 0, 0x85, 0, 0},
    }, 5, 30, probe_out_volume);
    std::vector<int> expected = {
        64, 64, 64, 64, 64, 64, // 0x50: volume 64
        64, 61, 58, 55, 52, 49, // 0x63: down 3 on later ticks
        49, 51, 53, 55, 57, 59, // 0x72: up 2
        64, 64, 64, 64, 64, 64, // 0x9F: +15 once, held to 64
        59, 59, 59, 59, 59, 59, // 0x85: -5 once
    };
    EXPECT_EQ(got, expected);
}

TEST(EffectPlayback, SpeedTempoAndGlobalVolumeAtTheRow)
{
    std::vector<int> speed = play_cells({
        {0, 1, NOTE_C, 0, CMD_S3M_SPEED, 3},
        {1, 0, 0, 0, CMD_S3M_SPEED, 0},
    }, 3, 8, [] { return (int)playback_state.row; });
    EXPECT_EQ(speed, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2})); // A03, then A00 keeps 3

    std::vector<int> tempo = play_cells({
        {0, 0, 0, 0, CMD_S3M_TEMPO, 0x0F},
        {1, 0, 0, 0, CMD_S3M_TEMPO, 0x1F},
        {2, 0, 0, 0, CMD_S3M_TEMPO, 0x10},
        {3, 0, 0, 0, CMD_S3M_TEMPO, 0x20},
    }, 4, 4, [] { return (int)playback_state.tempo; }, 1);
    // T0F raises 125 by 15, T1F lowers by 15, T10 keeps it, T20 sets 32.
    EXPECT_EQ(tempo, (std::vector<int>{140, 125, 125, 32}));

    std::vector<int> global = play_cells({
        {0, 0, 0, 0, CMD_GLOBAL_VOLUME, 0x20},
        {1, 0, 0, 0, CMD_GLOBAL_VOLUME, 0x50},
    }, 2, 2, [] { return (int)playback_state.global_volume; }, 1);
    EXPECT_EQ(global, (std::vector<int>{32, 64}));
}

TEST(EffectPlayback, TempoSlidesStayInsideTheTimersRange)
{
    // A hostile run of slides: 64 rows of T1F from 32 and then of T0F.
    std::vector<CELL> down, up;
    for (int row = 0; row < 64; row++) {
        down.push_back({row, 0, 0, 0, CMD_S3M_TEMPO, row == 0 ? 0x20 : 0x1F});
        up.push_back({row, 0, 0, 0, CMD_S3M_TEMPO, row == 0 ? 0xFF : 0x0F});
    }
    std::vector<int> low = play_cells(down, 64, 64, [] { return (int)playback_state.tempo; }, 1);
    EXPECT_EQ(low[0], 32);
    EXPECT_EQ(low[1], 17);
    EXPECT_EQ(low[2], 2);
    EXPECT_EQ(low[3], 1);
    EXPECT_EQ(low[63], 1);
    std::vector<int> high = play_cells(up, 64, 64, [] { return (int)playback_state.tempo; }, 1);
    EXPECT_EQ(high[0], 255);
    EXPECT_EQ(high[63], 255 + 63 * 15); // raises go on past 255
    // The timer period stays defined and above 0 however high a tempo goes:
    // 71590860 / (tempo x 24) until it reaches 1 at tempo 2982952.
    EXPECT_EQ(compute_tick_period(1200), 71590860 / (1200 * 24));
    EXPECT_EQ(compute_tick_period(2982952), 1);
    EXPECT_EQ(compute_tick_period(INT32_MAX), 1);
}

} // namespace
