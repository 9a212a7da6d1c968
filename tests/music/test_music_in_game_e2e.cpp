// The real game's music: a playlist MP3 starts with a game, follows itself without a gap, and F6 / F5 seek it; the rotate sound keeps its level whatever plays.
#include "harness.h"
#include "level_songs.h"
#include "music_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Starts the game with music.lst holding the one song that make_song writes
// under that name, and starts a one-player game from the main menu. Gives the
// capture time at which the game began (the song starts then), or -1.
double start_game_with_song(GAME *game, const std::function<bool(const std::string &)> &make_song,
                            const std::string &name = "song.mp3")
{
    if (!make_song(game->run_dir + "/" + name) || !write_run_file(game, "music.lst", name + "\n"))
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

// The rotate sound at the top effect volume, while a song plays silently (a
// module's notes at volume 0, an MP3 of silence) with the mixer's voices
// taken as the song asks: it peaks where it did with the library's own
// per-voice level, whatever the song and whatever the number of voices.
const double ROTATE_PEAK = 13157.0 / 32768;

struct EFFECT_CASE {
    const char *name;
    const char *song;   // file name: the extension tells the kind
    int channels;       // of a module
    int voices;         // the "Number of Voices" setting
};

void PrintTo(const EFFECT_CASE &c, std::ostream *out) { *out << c.name; }

class EffectLevelTest : public ::testing::TestWithParam<EFFECT_CASE> {};

TEST_P(EffectLevelTest, RotateSoundPeaksAsAlways)
{
    const EFFECT_CASE &c = GetParam();
    GAME *game = prepare_game();
    ASSERT_TRUE(write_run_file(game, "config.cfg",
                               make_settings_file({{CONFIG_VOICES, c.voices}, {CONFIG_SFX_VOLUME, 255},
                                                   {CONFIG_MUSIC_VOLUME, 255}})));
    bool mp3 = std::string(c.song).find(".mp3") != std::string::npos;
    double start = start_game_with_song(game, [&](const std::string &path) {
        if (mp3)
            return make_tone_mp3(path, 20, 44100, 2, "sine 440 vol 0");
        LEVEL_SONG song = {std::string(c.song).find(".mod") != std::string::npos ? LEVEL_MOD : LEVEL_S3M,
                           c.channels, c.channels, 0};
        write_file(path, make_level_song(song));
        return true;
    }, c.song);
    ASSERT_GE(start, 0) << game->output;
    std::vector<double> peaks;
    for (int i = 0; i < 3; i++) {
        sleep_ms(700);
        double before = audio_seconds(read_audio_capture(game));
        press_key(game, "s");
        ASSERT_TRUE(wait_for_audio(game, before + 0.6, 20000));
        AUDIO sound = read_audio_capture(game);
        double peak = 0;
        for (size_t k = (size_t)(before * AUDIO_RATE); k < sound.left.size(); k++)
            peak = std::max(peak, (double)std::max(fabs(sound.left[k]), fabs(sound.right[k])));
        peaks.push_back(peak);
    }
    for (double peak : peaks) {
        printf("%s: rotate sound peaks at %.0f\n", c.name, peak * 32768);
        EXPECT_NEAR(peak, ROTATE_PEAK, ROTATE_PEAK * 0.02);
    }
    stop_game(game);
}

INSTANTIATE_TEST_SUITE_P(Songs, EffectLevelTest, ::testing::Values(
    EFFECT_CASE{ "FourTrackMod", "quiet.mod", 4, 64 },
    EFFECT_CASE{ "FourTrackModEightVoices", "quiet.mod", 4, 8 },
    EFFECT_CASE{ "EightTrackS3m", "quiet.s3m", 8, 64 },
    EFFECT_CASE{ "EightTrackS3mEightVoices", "quiet.s3m", 8, 8 },
    EFFECT_CASE{ "Mp3", "quiet.mp3", 0, 64 },
    EFFECT_CASE{ "Mp3EightVoices", "quiet.mp3", 0, 8 }),
    [](const ::testing::TestParamInfo<EFFECT_CASE> &info) { return std::string(info.param.name); });

}  // namespace
