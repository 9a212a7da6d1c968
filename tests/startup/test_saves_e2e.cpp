// Saves that fail during play, in the real program: leaving the options, a game's end, a name entered in the hall of fame and a suspended game all go on, and the old files stay byte for byte.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chart.h"
#include "empty_hall.h"
#include "harness.h"
#include "settings.h"

namespace {

void tap(GAME *game, const char *key, int times = 1)
{
    for (int i = 0; i < times; i++)
        press_and_settle(game, key);
}

// Starts a one-player game at level 0 from the main menu, with height rows
// of rubbish at the bottom.
void start_one_player_game(GAME *game, int height)
{
    tap(game, "Return");   // Play Molvex
    tap(game, "Return");   // 1 Player
    tap(game, "Return");   // level 0
    IMAGE menu = settled_screen(game);
    for (int i = 0; i < height; i++)
        menu = press_and_settle(game, "Down");
    press_key(game, "Return");
    IMAGE playing;
    EXPECT_TRUE(wait_for_screen_change(game, menu, 2000, 20000, &playing)) << "no game after the menus";
}

} // namespace

TEST(SavesEndToEnd, FailedSavesDuringPlayKeepTheOldFilesAndTheGameGoesOn)
{
    GAME *game = prepare_game();
    write_empty_hall(game);
    ASSERT_TRUE(write_run_file(game, "config.cfg", std::string((const char *)default_config, CONFIG_FILE_SIZE)));
    // A folder where each save puts its new file: no save can be made, for
    // root neither.
    for (const char *blocked : {"config.cfg.new", "chart.cfg.new"})
        ASSERT_EQ(mkdir((game->run_dir + "/" + blocked).c_str(), 0755), 0);
    const FOLDER_SNAPSHOT before = snapshot_run_folder(game);
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;   // 16 bits
    settled_screen(game);

    // Leaving the options saves the settings.
    tap(game, "Down");
    tap(game, "Return");
    tap(game, "Escape");
    ASSERT_TRUE(is_game_running(game)) << game->output;

    // A game played to its end saves the settings, and the name typed into
    // the hall of fame saves the hall of fame.
    start_one_player_game(game, 14);
    key_down(game, "Down");
    IMAGE scores = take_screenshot(game);
    for (long long end = now_ms() + 60000; now_ms() < end;) {
        sleep_ms(1500);
        IMAGE shot = take_screenshot(game);
        const long changed = count_changed_pixels(scores, shot);
        scores = shot;
        if (changed >= 0 && changed < 50)
            break;   // nothing moves any more: the score dialog is up
    }
    key_up(game, "Down");
    ASSERT_TRUE(is_game_running(game)) << game->output;
    ASSERT_TRUE(leave_score_dialog(game, scores)) << "no name entry after the scores";
    IMAGE entry = settled_screen(game);
    press_key(game, "Return");   // the default name "Player 1"
    IMAGE main_menu;
    EXPECT_TRUE(wait_for_screen_change(game, entry, 5000, 30000, &main_menu)) << "no main menu after the name";
    wait_for_screen_still(game, 500, 20000, &main_menu);
    ASSERT_TRUE(is_game_running(game)) << game->output;

    // Esc in a game suspends it and saves the settings.
    start_one_player_game(game, 0);
    tap(game, "Escape");
    ASSERT_TRUE(is_game_running(game)) << game->output;

    // The program still answers and leaves normally.
    EXPECT_EQ(quit_through_credits(game), 0) << game->output;
    EXPECT_EQ(game->output.find("Error"), std::string::npos) << game->output;
    EXPECT_TRUE(compare_snapshots(before, snapshot_run_folder(game)).empty());
    stop_game(game);
}
