// The options menus in the real program: a key defined, the translucency and the voices changed, all saved on leaving.
#include <gtest/gtest.h>

#include "harness.h"
#include "menu_steps.h"

static void tap(GAME *game, const char *key, int times = 1)
{
    for (int i = 0; i < times; i++)
        press_key(game, key);
    settle(game);
}

TEST(OptionsEndToEnd, KeyTranslucencyAndVoicesAreSavedOnLeaving)
{
    GAME *game = prepare_game();
    GAME_OPTIONS options;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;   // 16 bits
    settle(game);
    const std::string before = read_run_file(game, "config.cfg");
    ASSERT_EQ(before.size(), 27u);

    tap(game, "Down");
    tap(game, "Return");                 // Options Menu, on "Define Keys"
    tap(game, "Return");                 // Select Player Mode, on "1 Player Mode"
    tap(game, "Return");                 // Define Keys Menu, on the Left row
    tap(game, "Return");                 // the Left row waits for a key
    press_key(game, "F5", 150);          // function keys cannot be taken
    tap(game, "q");                      // Q becomes player 1's left key
    tap(game, "Escape");                 // every key is defined: back to the mode menu
    tap(game, "Escape");                 // back to the options
    tap(game, "Down", 4);                // Alpha Level
    tap(game, "Return");                 // shown one higher: 17 less darkening
    tap(game, "Down");                   // Number of Voices
    tap(game, "Right");                  // 64 -> 8, and the sound restarts
    tap(game, "Escape");                 // saved; the main menu again
    ASSERT_TRUE(is_game_running(game)) << game->output;

    const std::string after = read_run_file(game, "config.cfg");
    ASSERT_EQ(after.size(), 27u);
    EXPECT_EQ((unsigned char)after[0], 17) << "Q as the one-player left key";
    EXPECT_EQ((unsigned char)after[17], (unsigned char)before[17] - 17);
    EXPECT_EQ((unsigned char)after[18], 8);
    for (int i = 1; i < 17; i++)
        EXPECT_EQ(after[i], before[i]) << "byte " << i;

    // The program still plays sound and leaves normally after the restart.
    sleep_ms(1500);
    AUDIO sound = read_audio_capture(game);
    EXPECT_GT(audio_rms(sound, audio_seconds(sound) - 1.0, 1.0), 0.001) << "music after the sound restart";
    tap(game, "Escape");
    tap(game, "Down");
    press_key(game, "Return");
    sleep_ms(4500);
    press_key(game, "Escape", 200);
    EXPECT_EQ(wait_for_exit(game, 20000), 0) << game->output;
    stop_game(game);
}
