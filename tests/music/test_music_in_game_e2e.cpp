// The real game's music: a playlist MP3 starts with a game, follows itself without a gap, and F6 / F5 seek it.
#include "harness.h"
#include "music_test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Screenshots until two in a row, 150 ms apart, are nearly the same.
IMAGE settle_screen(GAME *game)
{
    IMAGE last = take_screenshot(game);
    for (long long end = now_ms() + 8000; now_ms() < end;) {
        sleep_ms(150);
        IMAGE shot = take_screenshot(game);
        long changed = count_changed_pixels(last, shot);
        last = shot;
        if (changed >= 0 && changed < 50)
            break;
    }
    return last;
}

// Starts the game with music.lst holding the one MP3 made by make_song, and
// starts a one-player game from the main menu. Gives the capture time at which
// the game began (the song starts then), or -1.
double start_game_with_song(GAME *game, const std::function<bool(const std::string &)> &make_song)
{
    if (!make_song(game->run_dir + "/song.mp3") || !write_run_file(game, "music.lst", "song.mp3\n"))
        return -1;
    GAME_OPTIONS options;
    if (!start_to_graphics_mode(game, options, 1, 30000))
        return -1;
    EXPECT_NE(game->output.find("Installing LIBAMP..."), std::string::npos);
    EXPECT_NE(game->output.find("  1 music(s)"), std::string::npos);
    // The main menu: "Play Molvex", one player, the first level and height.
    // A menu empties the key buffer when it opens, so each key waits for the
    // screen to show the next one.
    IMAGE shown = settle_screen(game);
    for (int i = 0; i < 4; i++) {
        press_key(game, "Return");
        IMAGE changed;
        if (!wait_for_screen_change(game, shown, 2000, 10000, &changed))
            return -1;
        if (i < 3)
            shown = settle_screen(game);
    }
    // The playfield is up: the game has begun.
    return audio_seconds(read_audio_capture(game));
}

// Pitch in 50 ms steps over [from_s, to_s); 0 where it is silent.
std::vector<double> track_pitch(const AUDIO &sound, double from_s, double to_s)
{
    std::vector<double> pitches;
    for (double t = from_s; t + 0.05 <= to_s; t += 0.05)
        pitches.push_back(audio_rms(sound, t, 0.05) < 0.005 ? 0 : estimate_pitch(sound, t, 0.05));
    return pitches;
}

TEST(MusicInGameE2E, PlaylistSongStartsWithTheGameAndFollowsItselfWithoutAGap)
{
    GAME *game = prepare_game();
    double start = start_game_with_song(game, [](const std::string &path) {
        return make_tone_mp3(path, 1.2, 44100, 2, "sine 880");
    });
    ASSERT_GE(start, 0) << game->output;
    ASSERT_TRUE(wait_for_audio(game, start + 5.5, 30000));
    AUDIO sound = read_audio_capture(game);
    // From a second into the game on, the MP3 sounds all the time, ended and
    // started again by the play loop three times over.
    std::vector<double> pitches = track_pitch(sound, start + 1.0, start + 5.0);
    int tone = 0, silent = 0, longest_silence = 0;
    for (double hz : pitches) {
        silent = hz == 0 ? silent + 1 : 0;
        longest_silence = std::max(longest_silence, silent);
        tone += hz > 860 && hz < 900;
    }
    EXPECT_LE(longest_silence, 2) << "a gap of more than 100 ms";
    EXPECT_GE(tone, (int)pitches.size() * 9 / 10);
    stop_game(game);
}

// A 16-second tone rising from 200 to 900 Hz (sox sweeps exponentially: by
// 2.56 times in ten seconds): F6 jumps ten seconds on, the pitch leaps up by
// that ratio; F5 ten seconds back, it falls by as much.
TEST(MusicInGameE2E, F6AndF5SeekTenSecondsEachWay)
{
    GAME *game = prepare_game();
    double start = start_game_with_song(game, [](const std::string &path) {
        return make_tone_mp3(path, 16, 44100, 2, "sine 200-900");
    });
    ASSERT_GE(start, 0) << game->output;
    sleep_ms(1500);
    press_key(game, "F6");
    sleep_ms(1200);
    press_key(game, "F5");
    sleep_ms(1500);
    AUDIO sound = read_audio_capture(game);
    std::vector<double> pitches = track_pitch(sound, start + 0.5, audio_seconds(sound));
    int ups = 0, downs = 0;
    for (size_t i = 1; i + 1 < pitches.size(); i++) {
        // Compare the windows on either side of one that may straddle the jump.
        if (pitches[i - 1] == 0 || pitches[i + 1] == 0)
            continue;
        double ratio = pitches[i + 1] / pitches[i - 1];
        ups += ratio > 2.3 && ratio < 2.8;
        downs += ratio > 1 / 2.8 && ratio < 1 / 2.3;
    }
    EXPECT_GE(ups, 1) << "no leap up after F6";
    EXPECT_GE(downs, 1) << "no fall after F5";
    EXPECT_LE(ups + downs, 4) << "the pitch jumps about";
    stop_game(game);
}

}  // namespace
