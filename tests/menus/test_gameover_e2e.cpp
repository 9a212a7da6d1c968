// A game played to its end in the real program: hot keys, the F9 pause, the score dialog and a name typed into the hall of fame.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chart.h"
#include "harness.h"
#include "../startup/empty_hall.h"

static char first_default_name[HALL_NAME_SIZE];

static bool read_hall(GAME *game)
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || chdir(game->run_dir.c_str()) != 0)
        return false;
    const int result = read_chart();
    return chdir(here) == 0 && result == 0;
}

// config.cfg's identity and time of change: the game saves it when the score
// dialog of a finished game is up.
static std::string config_stamp(GAME *game)
{
    struct stat s;
    if (stat((game->run_dir + "/config.cfg").c_str(), &s) != 0)
        return "";
    return std::to_string(s.st_ino) + "/" + std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec);
}

TEST(GameOverEndToEnd, ScreenshotPauseScoresAndNameEntry)
{
    GAME *game = prepare_game();
    write_empty_hall(game);
    snprintf(first_default_name, sizeof first_default_name, "%s", hall_of_fame[0].name);
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 3, 30000)) << game->output;   // 32 bits
    settled_screen(game);

    // One player, level 0 so that the pause comes before the end, height 14.
    // A menu empties the key buffer before each wait: every key waits for
    // its answer on the screen.
    press_and_settle(game, "Return");
    press_and_settle(game, "Return");
    press_and_settle(game, "Return");
    IMAGE menu;
    for (int i = 0; i < 14; i++)
        menu = press_and_settle(game, "Down");
    press_key(game, "Return");
    IMAGE playing;
    ASSERT_TRUE(wait_for_screen_change(game, menu, 2000, 20000, &playing)) << "no game after the menus";

    // A hot key acts only while it is still held when the game takes it from
    // the key buffer: each is held until what it does shows.
    // F12 writes the screen to scrnshot.bmp.
    key_down(game, "F12");
    std::string shot_file;
    for (long long end = now_ms() + 20000; now_ms() < end && shot_file.size() < 54; pause_ms(game, 200))
        shot_file = read_run_file(game, "scrnshot.bmp");
    key_up(game, "F12");
    EXPECT_EQ(shot_file.substr(0, 2), "BM");

    // F9 pauses: the pause dialog comes up, the screen stays still while
    // paused, and F9 again goes on once it is let go (the pause reads the
    // held-key table there, so that press is a long one).
    IMAGE before_pause = take_screenshot(game);
    key_down(game, "F9");
    IMAGE paused;
    const bool pause_shown = wait_for_screen_change(game, before_pause, 20000, 20000, &paused);
    key_up(game, "F9");
    ASSERT_TRUE(pause_shown) << "no pause dialog";
    paused = settled_screen(game);
    sleep_ms(1500);
    IMAGE still = take_screenshot(game);
    EXPECT_LT(count_changed_pixels(paused, still), 50) << "the game went on during the pause";
    press_key(game, "F9", 500);
    IMAGE resumed;
    ASSERT_TRUE(wait_for_screen_change(game, still, 20000, 20000, &resumed)) << "the pause did not end";

    // Hold Down: the pieces drop fast until the field is full. A held key
    // gives one buffered press only (no key repeat), which the play loop takes,
    // so the key wait after the scores still waits for a new key. The game
    // saves config.cfg once the score dialog is drawn.
    const std::string before_end = config_stamp(game);
    key_down(game, "Down");
    for (long long end = now_ms() + 90000; now_ms() < end && config_stamp(game) == before_end;)
        pause_ms(game, 200);
    key_up(game, "Down");
    ASSERT_NE(config_stamp(game), before_end) << "the game did not end";
    IMAGE scores = settled_screen(game);

    // A Space that reaches the name entry is removed with the default name below.
    ASSERT_TRUE(leave_score_dialog(game, scores)) << "no name entry after the scores";
    settled_screen(game);

    // Name entry for place 1: the default name "Player 1" is edited to "Ann".
    for (int i = 0; i < 12; i++)
        press_key(game, "BackSpace", 60);
    press_key(game, "A", 60);
    press_key(game, "n", 60);
    press_key(game, "n", 60);
    IMAGE named = settled_screen(game);
    press_key(game, "Return");

    // The record shows what the game stored: the score it counted for the
    // lines it made (the dropped pieces may well complete a row).
    bool stored = false;
    for (long long end = now_ms() + 20000; !stored && now_ms() < end; pause_ms(game, 200))
        stored = read_hall(game) && strcmp(hall_of_fame[0].name, "Ann") == 0;
    ASSERT_TRUE(stored) << "Ann's record was not saved";
    EXPECT_GE(hall_of_fame[0].lines, 0);
    if (hall_of_fame[0].lines == 0) {
        EXPECT_EQ(hall_of_fame[0].score, 0);
    } else {
        // 10 a row for single rows, up to 200 for four at once.
        EXPECT_GE(hall_of_fame[0].score, 10 * hall_of_fame[0].lines) << hall_of_fame[0].lines << " lines";
        EXPECT_LE(hall_of_fame[0].score, 50 * hall_of_fame[0].lines) << hall_of_fame[0].lines << " lines";
    }
    EXPECT_STREQ(hall_of_fame[1].name, first_default_name) << "the other records moved down one place";

    // The main menu comes back; then quit.
    IMAGE main_menu;
    EXPECT_TRUE(wait_for_screen_change(game, named, 5000, 30000, &main_menu)) << "no main menu after the name";
    wait_for_screen_still(game, 500, 20000, &main_menu);
    EXPECT_EQ(quit_through_credits(game), 0) << game->output;
    stop_game(game);
}
