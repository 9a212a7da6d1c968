// Hears XMs built here play through a real Allegro driver into a capture file: the pitch of their notes, the key off, the game's playlist.
#include "harness.h"
#include "hear_support.h"
#include "xm_builder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// One cycle of a sine wave in 32 frames, looped.
const int CYCLE = 32;

XM_SAMPLE_RECIPE make_sine_sample(bool sixteen_bit)
{
    std::vector<int> values;
    for (int k = 0; k < CYCLE; k++) {
        double s = sin(2 * M_PI * k / CYCLE);
        values.push_back(sixteen_bit ? (int)lround(25000 * s) : (int)lround(100 * s));
    }
    XM_SAMPLE_RECIPE sample;
    sample.data = sixteen_bit ? encode_delta16(values) : encode_delta8(values);
    sample.type = sixteen_bit ? 0x11 : 0x01;
    sample.loop_length = (uint32_t)sample.data.size();
    return sample;
}

// Instrument 1 (8-bit) plays C-4 on row 0; instrument 2 (16-bit, one octave
// up by its relative note) plays C-4 on row 16; a key off on row 24 silences
// it (its volume envelope is off); the song ends after row 31. Channel 1
// plays the silent sample.
std::string build_tone_xm(int flags)
{
    XM_RECIPE recipe;
    recipe.name = "xm tone test";
    recipe.channels = 2;
    recipe.flags = flags;
    recipe.patterns.resize(1);
    XM_PATTERN_RECIPE &p = recipe.patterns[0];
    p.rows = 32;
    for (int row = 0; row < 32; row++) {
        std::vector<uint8_t> cell = {0x80};
        if (row == 0)
            cell = packed_cell(49, 1, 0, 0, 0);
        if (row == 16)
            cell = packed_cell(49, 2, 0, 0, 0);
        if (row == 24)
            cell = packed_cell(97, 0, 0, 0, 0);
        p.packed.insert(p.packed.end(), cell.begin(), cell.end());
        // Channel 1 starts a note whose keymap entry names no sample: the
        // silent sample of length 0 goes to the mixer.
        std::vector<uint8_t> silent = row == 0 ? packed_cell(90, 1, 0, 0, 0) : std::vector<uint8_t>{0x80};
        p.packed.insert(p.packed.end(), silent.begin(), silent.end());
    }
    XM_INSTRUMENT_RECIPE low, high;
    low.samples = {make_sine_sample(false)};
    low.keymap[89] = 7;
    high.samples = {make_sine_sample(true)};
    high.samples[0].relative_note = 12;
    recipe.instruments = {low, high};
    std::vector<uint8_t> bytes = build_xm_file(recipe);
    return std::string(bytes.begin(), bytes.end());
}

// Linear and Amiga periods both ask for C-4 at the sample's own rate, 8363
// Hz (the 32-frame cycle at 261.34 Hz), and an octave up at twice that. The
// mixer steps through a sample in 1/256 of a frame, rounded down, which
// played them at 258.40 Hz (20 cents flat) and 522.19 Hz; the copies at
// several times the rate play both within a cent.
TEST(HearingAnXm, NotesPlayAtTheirPitchAndTheKeyOffEndsTheSound)
{
    for (int flags : {1, 0}) {
        SCOPED_TRACE(flags ? "linear periods" : "Amiga periods");
        AUDIO audio = hear_module_bytes(build_tone_xm(flags), "tone.xm");
        ASSERT_GT(audio_seconds(audio), 3.0);
        double start = find_sound_start(audio, 0.0, 0.02);
        ASSERT_GE(start, 0.0);
        double end = find_sound_end(audio, start, 0.02);
        // 24 rows at speed 6, tempo 125: 24 x 6 / 50 = 2.88 s of sound. The
        // capture is written at the pace of the driver's own thread, which a
        // fully loaded machine slows by a few per cent (2.78 s was measured
        // with two suites running at once); the key off still stands well
        // apart from the song's end (row 32, 3.84 s) and the second note
        // (row 16, 1.92 s). The key off's tick is checked without a timer in
        // test_xm_instruments.cpp.
        EXPECT_NEAR(end - start, 2.88, 0.25);
        EXPECT_NEAR(estimate_pitch(audio, start + 0.3, 1.0), 8363.0 / CYCLE, 8363.0 / CYCLE * 0.02);
        EXPECT_NEAR(cents_between(measure_frequency_by_parts(audio, start + 0.3, 1.0), 8363.0 / CYCLE), 0.0, 1.0);
        // Row 16 (1.92 s): the 16-bit sample one octave up.
        EXPECT_NEAR(estimate_pitch(audio, start + 2.1, 0.6), 2 * 8363.0 / CYCLE, 2 * 8363.0 / CYCLE * 0.02);
        // By parts: a whole window's measure once strayed by 1.6 cents with
        // two suites running at once.
        EXPECT_NEAR(cents_between(measure_frequency_by_parts(audio, start + 2.1, 0.6), 2 * 8363.0 / CYCLE), 0.0, 1.0);
        // The sample's centre pan sounds on both sides.
        EXPECT_GT(audio_rms(audio, start + 0.3, 1.0, 1), 0.3 * audio_rms(audio, start + 0.3, 1.0, 0));
    }
}

// A song of 16 rows at speed 3 (0.96 s) holding one note of instrument 1.
std::string build_held_note_xm(int note)
{
    XM_RECIPE recipe;
    recipe.channels = 1;
    recipe.speed = 3;
    recipe.patterns.resize(1);
    recipe.patterns[0].rows = 16;
    recipe.patterns[0].packed = packed_cell(note, 1, 0, 0, 0);
    recipe.patterns[0].packed.resize(16, 0x80);
    XM_INSTRUMENT_RECIPE ins;
    ins.samples = {make_sine_sample(false)};
    recipe.instruments = {ins};
    std::vector<uint8_t> bytes = build_xm_file(recipe);
    return std::string(bytes.begin(), bytes.end());
}

// The game's own playlist code plays an XM and an XM inside an Unreal
// package one after the other, and starts again with the first.
TEST(HearingAnXm, PlaylistPlaysXmAndUnrealPackagedXm)
{
    GAME *game = prepare_game();
    std::string high_xm = build_held_note_xm(61);
    std::vector<uint8_t> package =
        wrap_in_unreal_package(std::vector<uint8_t>(high_xm.begin(), high_xm.end()), 120);
    ASSERT_TRUE(write_run_file(game, "low.xm", build_held_note_xm(49)));
    ASSERT_TRUE(write_run_file(game, "high.umx", std::string(package.begin(), package.end())));
    ASSERT_TRUE(write_run_file(game, "music.lst", "low.xm\nhigh.umx\n"));
    GAME_OPTIONS options;
    options.program = PLAYLIST_PROBE;
    options.arguments = {"-1", "0"};
    ASSERT_TRUE(start_game(game, options));
    ASSERT_TRUE(wait_for_output(game, "playing", 30000)) << game->output;
    ASSERT_TRUE(wait_for_audio(game, 4.5, 30000));
    ASSERT_TRUE(press_key(game, "Return"));
    EXPECT_EQ(wait_for_exit(game, 10000), 0) << game->output;
    AUDIO audio = read_audio_capture(game);
    stop_game(game);
    double start = find_sound_start(audio, 0.0, 0.02);
    ASSERT_GE(start, 0.0);
    const double low = 8363.0 / CYCLE, tolerance = 0.02;
    EXPECT_NEAR(estimate_pitch(audio, start + 0.2, 0.5), low, low * tolerance);
    EXPECT_NEAR(estimate_pitch(audio, start + 1.2, 0.5), 2 * low, 2 * low * tolerance);
    EXPECT_NEAR(estimate_pitch(audio, start + 2.15, 0.5), low, low * tolerance);
}

} // namespace
