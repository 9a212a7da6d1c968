// Tests of the Scream Tracker effects, note cut and key off, and the volume column, routine by routine.
#include "effect_fixture.h"

#include "effects.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class S3mEffects : public ::testing::Test {
protected:
    void SetUp() override { reset_test_tracks(); }
    TRACK_STATE &t = track_states[0];
};

TEST_F(S3mEffects, VolumeSlideForms)
{
    // param, memory before (fine, normal), then fine, normal and whether the slide is on
    struct { int param, fine_before, normal_before, fine, normal, on; } cases[] = {
        {0xF0, 0, 0, 0, 15, -1},   // DF0: up 15 on later ticks
        {0xFF, 0, 0, -15, 0, -1},  // DFF: down 15 once
        {0x0F, 0, 0, 0, -15, -1},  // D0F: down 15 on later ticks
        {0xF3, 0, 0, -3, 0, -1},   // DF3: fine down
        {0x3F, 0, 0, 3, 0, -1},    // D3F: fine up
        {0xEF, 0, 0, 14, 0, -1},   // DEF: fine up 14
        {0x20, 0, 0, 0, 2, -1},
        {0x04, 0, 0, 0, -4, -1},
        {0x00, 0, -4, 0, -4, -1},  // D00 after D04
        {0x00, -2, 0, -2, 0, -1},  // D00 after DF2
        {0x12, 5, 6, 5, 6, 0},     // D12: ignored, slide stays off
        {0xE1, 5, 6, 5, 6, 0},
    };
    for (auto c : cases) {
        reset_test_tracks();
        t.s3m_slide_fine = c.fine_before;
        t.s3m_slide_normal = c.normal_before;
        setup_s3m_volume_slide(0, c.param);
        EXPECT_EQ(t.s3m_slide_fine, c.fine) << std::hex << c.param;
        EXPECT_EQ(t.s3m_slide_normal, c.normal) << std::hex << c.param;
        EXPECT_EQ(t.s3m_slide_on, c.on) << std::hex << c.param;
    }
}

TEST_F(S3mEffects, VolumeSlideStepsFineAtTickZeroAndNormalLater)
{
    t.volume = t.out_volume = 40;
    t.s3m_slide_fine = -3;
    t.s3m_slide_normal = 2;
    int expected[] = {37, 39, 41, 43, 45, 47}; // tick 0 fine, ticks 1..5 normal
    for (int tick = 0; tick < 6; tick++) {
        playback_state.tick = tick;
        step_s3m_volume_slide(0);
        EXPECT_EQ(t.volume, expected[tick]);
        EXPECT_EQ(t.out_volume, expected[tick]);
    }
}

TEST_F(S3mEffects, PortamentoForms)
{
    // down?, param, memory before (normal, fine), then normal, fine
    struct { bool down; int param, normal_before, fine_before, normal, fine; } cases[] = {
        {true, 0x05, 0, 0, 20, 0},
        {false, 0x05, 0, 0, -20, 0},
        {true, 0xDF, 0, 0, 4 * 0xDF, 0},
        {false, 0xE3, 0, 0, 0, -3},     // FE3: extra fine, 3 once
        {false, 0xF3, 0, 0, 0, -12},    // FF3: fine, 12 once
        {true, 0xE3, 0, 0, 0, 3},
        {true, 0xF3, 0, 0, 0, 12},
        {false, 0x00, 20, 0, -20, 0},   // F00 after E05
        {true, 0x00, -20, 0, 20, 0},    // E00 after F05
        {true, 0x00, 0, -12, 0, 12},    // E00 after FF3
    };
    for (auto c : cases) {
        reset_test_tracks();
        t.period = 1712;
        t.s3m_porta_normal = c.normal_before;
        t.s3m_porta_fine = c.fine_before;
        if (c.down)
            setup_s3m_portamento_down(0, c.param);
        else
            setup_s3m_portamento_up(0, c.param);
        EXPECT_EQ(t.s3m_porta_normal, c.normal) << std::hex << c.param;
        EXPECT_EQ(t.s3m_porta_fine, c.fine) << std::hex << c.param;
        EXPECT_EQ(t.s3m_porta_on, -1);
    }
}

TEST_F(S3mEffects, PortamentoWithoutANoteDoesNothing)
{
    setup_s3m_portamento_down(0, 0x05);
    setup_s3m_portamento_up(0, 0xF3);
    EXPECT_EQ(t.s3m_porta_on, 0);
    EXPECT_EQ(t.s3m_porta_normal, 0);
    EXPECT_EQ(t.s3m_porta_fine, 0);
}

TEST_F(S3mEffects, PortamentoStepsFineAtTickZeroAndNormalLater)
{
    t.period = t.out_period = 1712;
    t.s3m_porta_fine = -12;
    t.s3m_porta_normal = 20;
    playback_state.tick = 0;
    step_s3m_portamento(0);
    EXPECT_EQ(t.period, 1700);
    playback_state.tick = 1;
    step_s3m_portamento(0);
    EXPECT_EQ(t.period, 1720);
    EXPECT_EQ(t.out_period, 1720);
}

TEST_F(S3mEffects, TremorCountsOnAndOffTicks)
{
    // I23: 3 ticks on, 4 off, from a note start (counter 0), ticks 1 to 14
    t.volume = 50;
    setup_tremor(0, 0x23);
    EXPECT_EQ(t.tremor_param, (3 << 8) | 4);
    int expected[] = {50, 50, 50, 0, 0, 0, 0, 50, 50, 50, 0, 0, 0, 0};
    for (int i = 0; i < 14; i++) {
        playback_state.tick = i % 7 + 1;
        step_tremor(0);
        EXPECT_EQ(t.out_volume, expected[i]) << "step " << i;
    }
    // I00: alternate ticks.
    t.tremor_counter = 0;
    setup_tremor(0, 0x00);
    int alternate[] = {50, 0, 50, 0};
    for (int e : alternate) {
        step_tremor(0);
        EXPECT_EQ(t.out_volume, e);
    }
    // A counter left by another tremor (or damaged) still reads in range.
    t.tremor_counter = -5;
    step_tremor(0);
    t.tremor_param = 0;
    step_tremor(0);
}

TEST_F(S3mEffects, MultiRetriggerVolumeChanges)
{
    // change code, volume before, volume after one retrigger
    struct { int code, before, after; } cases[] = {
        {0, 30, 30}, {1, 30, 29}, {2, 30, 28}, {3, 30, 26}, {4, 30, 22}, {5, 30, 14},
        {6, 30, 20}, {6, 31, 20}, {7, 31, 15}, {8, 30, 30}, {9, 30, 31}, {10, 30, 32},
        {11, 30, 34}, {12, 30, 38}, {13, 30, 46}, {14, 31, 46}, {15, 30, 60},
    };
    for (auto c : cases) {
        reset_test_tracks();
        t.volume = t.out_volume = c.before;
        setup_multi_retrigger(0, (c.code << 4) | 2);
        playback_state.tick = 2;
        step_multi_retrigger(0);
        EXPECT_EQ(t.volume, c.after) << "code " << c.code;
        EXPECT_EQ(t.out_volume, c.after) << "code " << c.code;
        EXPECT_EQ(t.retrigger, -1); // codes 0 and 8 restart the sample too
    }
}

TEST_F(S3mEffects, MultiRetriggerInterval)
{
    t.volume = t.out_volume = 30;
    setup_multi_retrigger(0, 0x13); // Q13 at speed 6: tick 3 only, minus 1
    int retrigs[6] = {0, 0, 0, -1, 0, 0};
    for (int tick = 1; tick < 6; tick++) {
        t.retrigger = 0;
        playback_state.tick = tick;
        step_multi_retrigger(0);
        EXPECT_EQ(t.retrigger, retrigs[tick]) << "tick " << tick;
    }
    EXPECT_EQ(t.volume, 29);
    setup_multi_retrigger(0, 0x00); // Q00 keeps interval and change
    EXPECT_EQ(t.multi_retrig_interval, 3);
    EXPECT_EQ(t.multi_retrig_change, 1);
    EXPECT_EQ(t.multi_retrig_on, -1);
    // Interval 0 (Q00 on a fresh track, Qx0) never retriggers and never divides by it.
    reset_test_tracks();
    setup_multi_retrigger(0, 0x00);
    setup_multi_retrigger(0, 0x50);
    for (int tick = 1; tick < 6; tick++) {
        playback_state.tick = tick;
        step_multi_retrigger(0);
        EXPECT_EQ(t.retrigger, 0);
    }
}

TEST_F(S3mEffects, ArpeggioHasMemory)
{
    setup_s3m_arpeggio(0, 0x37);
    EXPECT_EQ(t.arpeggio_on, 0); // no note yet
    EXPECT_EQ(t.arpeggio_param, 0);
    t.period = 1712;
    setup_s3m_arpeggio(0, 0x37);
    t.arpeggio_on = 0;
    setup_s3m_arpeggio(0, 0x00); // J00 replays 37
    EXPECT_EQ(t.arpeggio_on, -1);
    EXPECT_EQ(t.arpeggio_param, 0x37);
    playback_state.tick = 2;
    apply_arpeggio(0);
    EXPECT_EQ(t.out_period, 1140);
}

TEST_F(S3mEffects, Panning)
{
    struct { int param, pan; } cases[] = {
        {0x00, 0}, {0x01, 1}, {0x40, 127}, {0x80, 255}, {0x81, 99}, {0xFF, 99}, {-1, 99},
    };
    for (auto c : cases) {
        t.pan = 99;
        set_s3m_panning(0, c.param);
        EXPECT_EQ(t.pan, c.pan) << std::hex << c.param;
    }
}

TEST_F(S3mEffects, SpeedAndGlobalVolume)
{
    set_s3m_speed(0); // A00 is ignored
    EXPECT_EQ(playback_state.speed, 6);
    set_s3m_speed(0xFF);
    EXPECT_EQ(playback_state.speed, 255);
    struct { int value, global; } cases[] = {{0x50, 64}, {0x40, 64}, {0x20, 32}, {0, 0}, {0xFF, 64}};
    for (auto c : cases) {
        set_global_volume(c.value);
        EXPECT_EQ(playback_state.global_volume, c.global) << std::hex << c.value;
    }
}

TEST_F(S3mEffects, TempoCommandsAndTheBoundsOfSlides)
{
    // tempo before, parameter, tempo after
    struct { int before, value, after; } cases[] = {
        {125, 0x10, 125}, {125, 0x1F, 110}, {125, 0x0F, 140}, {125, 0x20, 32}, {125, 0xFF, 255},
        {125, 0x00, 125},
        {10, 0x1F, 1},    // a slide stops at tempo 1: slower has no timer rate
        {1, 0x11, 1},
        {0, 0x11, 1},
        {250, 0x0F, 265}, // raises have no bound
        {300, 0x0F, 315},
        {300, 0x1F, 285},
        {INT32_MAX - 5, 0x0F, INT32_MAX}, // but the integer range
    };
    for (auto c : cases) {
        playback_state.tempo = c.before;
        set_s3m_tempo(c.value);
        EXPECT_EQ(playback_state.tempo, c.after) << c.before << " T" << std::hex << c.value;
    }
}

TEST_F(S3mEffects, NoteCutAndKeyOff)
{
    t.volume = 50;
    handle_note_off(0, -1); // note cut: silent at once
    EXPECT_EQ(t.volume, 0);
    EXPECT_EQ(t.released, 0);

    t.volume = 50;
    t.volume_envelope.flags = 1;
    handle_note_off(0, -2); // key off with the volume envelope on: the envelope takes over
    EXPECT_EQ(t.volume, 50);
    EXPECT_EQ(t.released, -1);

    t.volume = 50;
    t.released = 0;
    t.volume_envelope.flags = 6; // sustain and loop bits but not on
    handle_note_off(0, -2);
    EXPECT_EQ(t.volume, 0);
    EXPECT_EQ(t.released, -1);

    t.volume = 50;
    t.released = 0;
    for (int note : {-3, 0, 5})
        handle_note_off(0, note);
    EXPECT_EQ(t.volume, 50);
    EXPECT_EQ(t.released, 0);
}

TEST_F(S3mEffects, VolumeColumnByteByByte)
{
    // byte, then the field it changes and the value, from volume 60, pan 100, period 1712
    struct { int v; int TRACK_STATE::*field; int value; } cases[] = {
        {0x10, &TRACK_STATE::volume, 0},
        {0x30, &TRACK_STATE::volume, 32},
        {0x50, &TRACK_STATE::volume, 64},
        {0x51, &TRACK_STATE::volume, 60},   // 0x51..0x5F nothing
        {0x5F, &TRACK_STATE::volume, 60},
        {0x63, &TRACK_STATE::volume_slide, -3},
        {0x74, &TRACK_STATE::volume_slide, 4},
        {0x85, &TRACK_STATE::volume, 55},
        {0x9F, &TRACK_STATE::volume, 64},   // held to 64
        {0xA5, &TRACK_STATE::vibrato_speed, 20},
        {0xA5, &TRACK_STATE::vibrato_on, 0}, // speed only
        {0xB3, &TRACK_STATE::vibrato_depth, 3},
        {0xB3, &TRACK_STATE::vibrato_on, -1},
        {0xC8, &TRACK_STATE::pan, 136},
        {0xCF, &TRACK_STATE::pan, 255},
        {0xD2, &TRACK_STATE::pan_slide, -2},
        {0xE7, &TRACK_STATE::pan_slide, 7},
        {0x100, &TRACK_STATE::volume, 60},  // above 0xFF nothing
        {0x0F, &TRACK_STATE::volume, 60},
        {-5, &TRACK_STATE::volume, 60},
    };
    for (auto c : cases) {
        reset_test_tracks();
        t.volume = 60;
        t.pan = 100;
        t.period = 1712;
        run_volume_column(0, c.v, 0);
        EXPECT_EQ(t.*c.field, c.value) << std::hex << c.v;
    }
    // Fine slide down below 0 is held to 0.
    reset_test_tracks();
    t.volume = 3;
    run_volume_column(0, 0x8F, 0);
    EXPECT_EQ(t.volume, 0);
    // Vibrato from the column needs a note.
    reset_test_tracks();
    run_volume_column(0, 0xB3, 0);
    EXPECT_EQ(t.vibrato_on, 0);
    EXPECT_EQ(t.vibrato_depth, 0);
}

TEST_F(S3mEffects, VolumeColumnPanSlidesRemember)
{
    run_volume_column(0, 0xD3, 0);
    t.pan_slide = 0; // a new row
    run_volume_column(0, 0xD0, 0);
    EXPECT_EQ(t.pan_slide, -3);
    run_volume_column(0, 0xE5, 0);
    t.pan_slide = 0;
    run_volume_column(0, 0xE0, 0);
    EXPECT_EQ(t.pan_slide, 5);
    run_volume_column(0, 0xD0, 0); // left keeps its own memory
    EXPECT_EQ(t.pan_slide, -3);
}

TEST_F(S3mEffects, VolumeColumnTonePortamento)
{
    t.period = 1712;
    run_volume_column(0, 0xF2, NOTE_C * 2); // speed 16 x 2, 4 units each: 128 a tick
    EXPECT_EQ(t.porta_target, 856);
    EXPECT_EQ(t.porta_speed, 128);
    EXPECT_EQ(t.porta_on, -1);
    t.porta_on = 0;
    run_volume_column(0, 0xF0, 0); // keeps speed and target
    EXPECT_EQ(t.porta_target, 856);
    EXPECT_EQ(t.porta_speed, 128);
    EXPECT_EQ(t.porta_on, -1);
    // Instrument mode adds the sample's relative note to the cell's note.
    reset_test_tracks();
    playback_state.flags = 5;
    t.c2spd = 128;
    t.period = 4608;
    t.relative_note = 12;
    run_volume_column(0, 0xF1, 49); // note 49 + 12 = 61: note value 60
    EXPECT_EQ(t.porta_target, 3840);
}

} // namespace
