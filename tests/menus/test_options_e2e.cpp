// The options menus in the real program: a key defined, the translucency and the voices changed, all saved on leaving.
#include <gtest/gtest.h>

#include "harness.h"

static IMAGE settle(GAME *game, int timeout_ms = 6000)
{
    IMAGE last = take_screenshot(game);
    const long long end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        sleep_ms(250);
        IMAGE shot = take_screenshot(game);
        const long changed = count_changed_pixels(last, shot);
        if (changed >= 0 && changed < 50)
            return shot;
        last = shot;
    }
    return last;
}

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
    ASSERT_TRUE(start_game(game, options));
    ASSERT_TRUE(wait_for_text(game, "Please select your desired color depth", 20000));
    type_key(game, TERMINAL_DOWN);
    type_key(game, TERMINAL_ENTER);   // 16 bits
    ASSERT_TRUE(wait_for_text(game, "Press any key to continue", 30000)) << game->output;
    type_key(game, " ");
    ASSERT_TRUE(wait_for_window(game, 20000));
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
