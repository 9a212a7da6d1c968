// A game played to its end in the real program: hot keys, the F9 pause, the score dialog and a name typed into the hall of fame.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "chart.h"
#include "harness.h"
#include "menu_steps.h"

static char first_default_name[HALL_NAME_SIZE];

// Writes a hall of fame whose every score is 0 into the run folder, so any game enters at place 1.
static void write_empty_hall(GAME *game)
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(game->run_dir.c_str()), 0);
    unscramble_default_names();
    for (int i = 0; i < HALL_SIZE; i++) {
        hall_of_fame[i].score = 0;
        hall_of_fame[i].lines = 0;
    }
    EXPECT_EQ(write_chart(), 0);
    snprintf(first_default_name, sizeof first_default_name, "%s", hall_of_fame[0].name);
    ASSERT_EQ(chdir(here), 0);
}

static bool read_hall(GAME *game)
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || chdir(game->run_dir.c_str()) != 0)
        return false;
    const int result = read_chart();
    return chdir(here) == 0 && result == 0;
}

TEST(GameOverEndToEnd, ScreenshotPauseScoresAndNameEntry)
{
    GAME *game = prepare_game();
    write_empty_hall(game);
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 3, 30000)) << game->output;   // 32 bits
    settle(game);

    // One player, level 0 so that the pause comes before the end, height 14.
    press_key(game, "Return");
    settle(game);
    press_key(game, "Return");
    settle(game);
    press_key(game, "Return");
    settle(game);
    for (int i = 0; i < 14; i++)
        press_key(game, "Down", 40);
    press_key(game, "Return");
    sleep_ms(800);

    // F12 writes the screen to scrnshot.bmp.
    press_key(game, "F12", 150);
    sleep_ms(800);
    EXPECT_TRUE(run_file_exists(game, "scrnshot.bmp"));
    EXPECT_EQ(read_run_file(game, "scrnshot.bmp").substr(0, 2), "BM");

    // F9 pauses: the screen stays still while paused, and F9 again goes on.
    press_key(game, "F9", 150);
    IMAGE paused = settle(game);
    sleep_ms(1500);
    IMAGE still = take_screenshot(game);
    EXPECT_LT(count_changed_pixels(paused, still), 50) << "the game went on during the pause";
    press_key(game, "F9", 150);

    // Hold Down: the pieces drop fast until the field is full. A held key
    // gives one buffered press only (no key repeat), which the play loop takes,
    // so the key wait after the scores still waits for a new key.
    key_down(game, "Down");
    IMAGE scores = take_screenshot(game);
    for (long long end = now_ms() + 30000; now_ms() < end;) {
        sleep_ms(1500);
        IMAGE shot = take_screenshot(game);
        const long changed = count_changed_pixels(scores, shot);
        scores = shot;
        if (changed >= 0 && changed < 50)
            break;   // nothing moves any more: the score dialog is up
    }
    key_up(game, "Down");
    sleep_ms(2500);
    press_key(game, "space");
    IMAGE entry;
    ASSERT_TRUE(wait_for_screen_change(game, scores, 2000, 8000, &entry)) << "no name entry after the scores";
    settle(game);
    sleep_ms(300);

    // Name entry for place 1: the default name "Player 1" is edited to "Ann".
    for (int i = 0; i < 8; i++)
        press_key(game, "BackSpace", 60);
    press_key(game, "A", 60);
    press_key(game, "n", 60);
    press_key(game, "n", 60);
    press_key(game, "Return");
    settle(game);

    ASSERT_TRUE(read_hall(game));
    EXPECT_STREQ(hall_of_fame[0].name, "Ann");
    EXPECT_EQ(hall_of_fame[0].score, 0);
    EXPECT_STREQ(hall_of_fame[1].name, first_default_name) << "the other records moved down one place";

    // Quit through the joke dialog and the credits.
    press_key(game, "Escape");
    settle(game);
    press_key(game, "Down");
    press_key(game, "Return");
    sleep_ms(4500);
    press_key(game, "Escape", 200);
    EXPECT_EQ(wait_for_exit(game, 20000), 0) << game->output;
    stop_game(game);
}
