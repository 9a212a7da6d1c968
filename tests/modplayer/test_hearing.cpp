// Hears a MOD built here play through a real Allegro driver into a capture file: pitch, note lengths and row timing.
#include "harness.h"
#include "hear_support.h"
#include "testkit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// A 4-channel "M.K." MOD with one looped sample: one cycle of a sine wave in
// 32 frames. Channel 0 plays C (period 428) at rows 0 and 16, silences it
// with C00 at rows 8 and 24, and row 25 breaks to the order after the last,
// which ends the song. A tempo other than 0 is set by Fxx on channel 1 of
// row 0.
std::string build_tone_mod(int tempo)
{
    const int frames = 32;
    std::string mod(1084 + 1024 + frames, '\0');
    mod.replace(0, 10, "tone test ");
    size_t header = 20; // sample 1
    put_be16(mod, header + 22, frames / 2);  // length in words
    mod[header + 24] = 0;                     // fine tune
    mod[header + 25] = 64;                    // volume
    put_be16(mod, header + 26, 0);            // loop start
    put_be16(mod, header + 28, frames / 2);   // loop length
    mod[950] = 1;                             // song length
    mod[951] = 0;
    mod.replace(1080, 4, "M.K.");
    put_mod_cell(mod, 4, 0, 0, 1, 428, 0, 0);
    if (tempo)
        put_mod_cell(mod, 4, 0, 1, 0, 0, 0xF, tempo);
    put_mod_cell(mod, 4, 8, 0, 0, 0, 0xC, 0);
    put_mod_cell(mod, 4, 16, 0, 1, 428, 0, 0);
    put_mod_cell(mod, 4, 24, 0, 0, 0, 0xC, 0);
    put_mod_cell(mod, 4, 25, 0, 0, 0, 0xD, 0);
    for (int k = 0; k < frames; k++)
        mod[1084 + 1024 + k] = (char)(signed char)lround(100 * sin(2 * M_PI * k / frames));
    return mod;
}

// Where the two notes of the tone module start and end, in seconds.
struct TONE_TIMES {
    double first, first_end, second, second_end;
};

TONE_TIMES find_tone_times(const AUDIO &audio)
{
    TONE_TIMES t;
    t.first = find_sound_start(audio, 0.0, 0.02);
    t.first_end = t.first >= 0 ? find_sound_end(audio, t.first, 0.02) : -1;
    t.second = t.first_end >= 0 ? find_sound_start(audio, t.first_end, 0.02) : -1;
    t.second_end = t.second >= 0 ? find_sound_end(audio, t.second, 0.02) : -1;
    printf("notes at %.3f s (%.3f s long) and %.3f s (%.3f s long), %.2f Hz\n", t.first, t.first_end - t.first,
           t.second, t.second_end - t.second, measure_frequency(audio, t.first + 0.1, 0.3));
    return t;
}

TEST(HearingAModule, CAt428PlaysItsSampleAt8363HzAndRowsKeepTime)
{
    AUDIO audio = hear_module_bytes(build_tone_mod(0), "tone.mod");
    ASSERT_GT(audio_seconds(audio), 3.0);
    TONE_TIMES t = find_tone_times(audio);
    ASSERT_GE(t.first, 0.0);
    ASSERT_GT(t.second, t.first_end);
    ASSERT_GT(t.first_end, t.first);

    // Eight rows at speed 6 and tempo 125 last 8 x 6 / 50 = 0.96 s; the
    // two notes start 16 rows = 1.92 s apart.
    EXPECT_NEAR(t.first_end - t.first, 0.96, 0.05);
    EXPECT_NEAR(t.second - t.first, 1.92, 0.05);
    EXPECT_NEAR(t.second_end - t.second, 0.96, 0.05);

    // 32 frames per cycle at 8363 Hz: 261.34 Hz. The mixer steps through a
    // sample in 1/256 frames per output frame, rounded down, which played the
    // sample itself at 8268.75 Hz (20 cents flat); its copy at 16 times the
    // rate plays within a cent.
    EXPECT_NEAR(cents_between(measure_frequency(audio, t.first + 0.1, 0.7), 8363.0 / 32), 0.0, 1.0);
    EXPECT_NEAR(cents_between(measure_frequency(audio, t.second + 0.1, 0.7), 8363.0 / 32), 0.0, 1.0);
    EXPECT_NEAR(estimate_pitch(audio, t.first + 0.2, 0.5), 8363.0 / 32, 8363.0 / 32 * 0.02);
    // Channel 0 of a MOD sits hard left.
    EXPECT_GT(audio_rms(audio, t.first + 0.2, 0.5, 0), 10 * audio_rms(audio, t.first + 0.2, 0.5, 1) + 1e-4);
}

// F FA sets tempo 250 from inside the timer callback, which installs itself
// again at twice the rate: every row lasts half as long, the pitch stays.
TEST(HearingAModule, TempoCommandChangesTheRealTickRate)
{
    AUDIO audio = hear_module_bytes(build_tone_mod(0xFA), "tone.mod");
    TONE_TIMES t = find_tone_times(audio);
    ASSERT_GE(t.first, 0.0);
    ASSERT_GT(t.second, t.first_end);
    EXPECT_NEAR(t.first_end - t.first, 0.48, 0.04);
    EXPECT_NEAR(t.second - t.first, 0.96, 0.04);
    EXPECT_NEAR(cents_between(measure_frequency(audio, t.first + 0.1, 0.3), 8363.0 / 32), 0.0, 2.0);
}

// Speed 1 with a tempo command on every row: the callback reinstalls itself
// 50 to 100 times a second while the main thread keeps changing the state.
std::string build_tempo_mod()
{
    std::string mod(1084 + 1024 + 64, '\0');
    mod.replace(0, 11, "tempo storm");
    put_be16(mod, 20 + 22, 32);
    mod[20 + 25] = 64;
    put_be16(mod, 20 + 28, 32);
    mod[950] = 2;
    mod[952] = 0;
    mod[953] = 0;
    mod.replace(1080, 4, "M.K.");
    for (int row = 0; row < 64; row++) {
        put_mod_cell(mod, 4, row, 0, 1, row % 2 ? 214 : 428, 0, 0);
        put_mod_cell(mod, 4, row, 1, 0, 0, 0xF, row == 0 ? 1 : 33 + row * 3);
    }
    for (int k = 0; k < 64; k++)
        mod[1084 + 1024 + k] = (char)(k * 4);
    return mod;
}

TEST(HearingAModule, InterfaceCallsDuringRealTimerTicksNeverDeadlock)
{
    GAME *game = prepare_game();
    ASSERT_TRUE(write_run_file(game, "tempo.mod", build_tempo_mod()));
    GAME_OPTIONS options;
    options.program = HEAR_MODULE_PROGRAM;
    options.arguments = {"--stress", "tempo.mod"};
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_game(game, options));
    int status = wait_for_exit(game, 60000);
    EXPECT_EQ(status, 0) << game->output;
    EXPECT_NE(game->output.find("stress done"), std::string::npos) << game->output;
    stop_game(game);
}

} // namespace
