// A playlist of a module and an MP3 plays song after song, in order and at random, while the key wait runs; heard through the real driver.
#include "harness.h"
#include "music_test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PLAYLIST_CASE {
    const char *name;
    const char *playlist;
    int order;            // the music order setting: -1 in order, 0 at random
    int first;            // the entry that starts
    const char *songs;    // what is heard, song by song: L the module, H the MP3
};

void PrintTo(const PLAYLIST_CASE &c, std::ostream *out) { *out << c.name; }

const double SONG_SECONDS = 1.0;     // the MP3; the module lasts 16 rows of 60 ms
const double LISTEN_SECONDS = 4.2;
const double WINDOW_S = 0.02;

// One letter per 20 ms window: L the module's low tone, H the MP3's high
// tone, - silence, ? anything else (a window near a song change).
std::string classify_windows(const AUDIO &sound, double from_s, double to_s)
{
    std::string classes;
    for (double t = from_s; t + WINDOW_S <= to_s; t += WINDOW_S) {
        if (audio_rms(sound, t, WINDOW_S) < 0.005) {
            classes += '-';
            continue;
        }
        // The pitch needs a few periods more than the window holds.
        double hz = estimate_pitch(sound, t - WINDOW_S, 3 * WINDOW_S);
        classes += hz > 200 && hz < 330 ? 'L' : hz > 800 && hz < 960 ? 'H' : '?';
    }
    return classes;
}

// The songs in the order heard: runs of at least 200 ms of one tone, a run
// that goes on after a short break counted once.
std::string list_songs(const std::string &classes)
{
    std::string songs;
    size_t i = 0;
    while (i < classes.size()) {
        size_t j = i;
        while (j < classes.size() && classes[j] == classes[i])
            j++;
        if ((classes[i] == 'L' || classes[i] == 'H') && j - i >= 10 && (songs.empty() || songs.back() != classes[i]))
            songs += classes[i];
        i = j;
    }
    return songs;
}

size_t find_longest_silence(const std::string &classes)
{
    size_t longest = 0, run = 0;
    for (char c : classes) {
        run = c == '-' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class PlaylistPlayTest : public ::testing::TestWithParam<PLAYLIST_CASE> {};

TEST_P(PlaylistPlayTest, SongsFollowEachOtherWithoutAGap)
{
    const PLAYLIST_CASE &c = GetParam();
    GAME *game = prepare_game();
    ASSERT_TRUE(write_run_file(game, "tone.mod", make_tone_mod(16)));
    ASSERT_TRUE(make_tone_mp3(game->run_dir + "/tone.mp3", SONG_SECONDS, 44100, 2, "sine 880"));
    ASSERT_TRUE(write_run_file(game, "music.lst", c.playlist));
    GAME_OPTIONS options;
    options.program = PLAYLIST_PROBE;
    options.arguments = { std::to_string(c.order), std::to_string(c.first) };
    ASSERT_TRUE(start_game(game, options));
    ASSERT_TRUE(wait_for_output(game, "playing", 30000)) << game->output;
    EXPECT_NE(game->output.find("music(s)\t OK"), std::string::npos);

    double cpu_before = game_cpu_seconds(game);
    long long wall_before = now_ms();
    ASSERT_TRUE(wait_for_audio(game, LISTEN_SECONDS + 1.5, 30000));
    double cpu_used = game_cpu_seconds(game) - cpu_before;
    double wall = (now_ms() - wall_before) / 1000.0;
    // The key wait sleeps a little each pass: it must not hold a core.
    EXPECT_LT(cpu_used, wall * 0.4) << cpu_used << " s of processor in " << wall << " s";

    ASSERT_TRUE(press_key(game, "Return"));
    ASSERT_TRUE(wait_for_output(game, "key 430d", 10000)) << game->output;
    EXPECT_EQ(wait_for_exit(game, 10000), 0);

    AUDIO sound = read_audio_capture(game);
    double start = find_sound_start(sound, 0);
    ASSERT_GE(start, 0) << "no sound";
    std::string classes = classify_windows(sound, start, start + LISTEN_SECONDS);
    EXPECT_EQ(list_songs(classes).substr(0, 4), c.songs) << classes;
    // A song change is heard as at most 100 ms of silence.
    EXPECT_LE(find_longest_silence(classes), 5u) << classes;
    stop_game(game);
}

INSTANTIATE_TEST_SUITE_P(Playlist, PlaylistPlayTest, ::testing::Values(
    PLAYLIST_CASE{ "InOrderFromTheModule", "tone.mod\ntone.mp3\n", -1, 0, "LHLH" },
    PLAYLIST_CASE{ "InOrderFromTheMp3", "tone.mod\ntone.mp3\n", -1, 1, "HLHL" },
    PLAYLIST_CASE{ "AtRandomTwoEntriesAlternate", "tone.mp3\n; comment\n  tone.mod\n", 0, 0, "HLHL" },
    PLAYLIST_CASE{ "AtRandomOneMp3Replays", "tone.mp3\n", 0, 0, "H" },
    PLAYLIST_CASE{ "AtRandomOneModuleReplays", "tone.mod\n", 0, 0, "L" }),
    [](const ::testing::TestParamInfo<PLAYLIST_CASE> &info) { return std::string(info.param.name); });

}  // namespace
