// Plays a playlist through the game's music control in playlist_probe under the harness and gives the capture.
#ifndef ZELTO_TESTS_PLAYLIST_HEARING_H
#define ZELTO_TESTS_PLAYLIST_HEARING_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

// Writes the files and music.lst into the run folder, plays the playlist from
// its first entry in order at the music volume given, and stops it once the
// capture holds seconds of sound. The test defines PLAYLIST_PROBE; output, when
// not null, gets what the probe printed.
inline AUDIO hear_playlist(const std::vector<std::pair<std::string, std::string>> &files, const std::string &playlist,
                           double seconds, int music_volume, std::string *output = nullptr)
{
    GAME *game = prepare_game();
    for (const auto &file : files)
        EXPECT_TRUE(write_run_file(game, file.first, file.second));
    EXPECT_TRUE(write_run_file(game, "music.lst", playlist));
    GAME_OPTIONS options;
    options.program = PLAYLIST_PROBE;
    options.arguments = {"-1", "0", std::to_string(music_volume)};
    AUDIO audio;
    if (start_game(game, options) && wait_for_output(game, "playing", 30000)) {
        EXPECT_TRUE(wait_for_audio(game, seconds, (int)(seconds * 1000) + 60000));
        press_key(game, "Return");
        EXPECT_EQ(wait_for_exit(game, 10000), 0) << game->output;
        audio = read_audio_capture(game);
    } else {
        ADD_FAILURE() << "playlist_probe did not start: " << game->output;
    }
    if (output)
        *output = game->output;
    stop_game(game);
    return audio;
}

// Samples of either side at the rails of the capture's 16 bits.
inline long count_samples_at_rails(const AUDIO &audio)
{
    long count = 0;
    for (size_t i = 0; i < audio.left.size(); i++)
        count += (audio.left[i] <= -1.0f || audio.left[i] >= 32767.0f / 32768) +
                 (audio.right[i] <= -1.0f || audio.right[i] >= 32767.0f / 32768);
    return count;
}

#endif
