// The real game at its main menu: the menu song comes out of the sound driver as music through this player.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

TEST(GameMusic, MenuSongPlaysThroughTheSoundDriver)
{
    GAME *game = prepare_game();
    GAME_OPTIONS options;
    ASSERT_TRUE(start_game(game, options));
    ASSERT_TRUE(wait_for_text(game, "Please select your desired color depth", 30000)) << screen_text(game);
    type_key(game, TERMINAL_ENTER);
    ASSERT_TRUE(wait_for_text(game, "Press any key to continue", 30000)) << screen_text(game);
    type_key(game, " ");
    ASSERT_TRUE(wait_for_window(game, 30000));
    double before = audio_seconds(read_audio_capture(game));
    ASSERT_TRUE(wait_for_audio(game, before + 4.0, 30000));
    AUDIO audio = read_audio_capture(game);
    stop_game(game);
    // Two seconds from the menu on: sound at a level of music whose loudness
    // moves with the notes (a steady level would be a stuck tone or noise).
    // Every song sits 9.6 dB under its reference player at the default music
    // volume; the menu song, a quiet one, sounds near -35 dBFS there.
    double start = before + 1.0;
    double rms = audio_rms(audio, start, 2.0);
    EXPECT_GT(rms, 0.004);
    EXPECT_LT(rms, 0.7);
    double quietest = 1, loudest = 0;
    for (int k = 0; k < 40; k++) {
        double w = audio_rms(audio, start + k * 0.05, 0.05);
        quietest = w < quietest ? w : quietest;
        loudest = w > loudest ? w : loudest;
    }
    printf("menu song: rms %.3f, 50 ms windows from %.3f to %.3f\n", rms, quietest, loudest);
    EXPECT_GT(loudest, 1.5 * quietest);
}

} // namespace
