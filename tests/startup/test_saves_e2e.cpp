// Saves during play, in the real program: a save that fails ends the game with its message and keeps the old file; links, and a folder only the files in it may be written, are saved through.
#include <gtest/gtest.h>

#include <limits.h>
#include <pwd.h>
#include <string>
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

// Options, then "Change Background" switched off, then Esc: the save of the settings.
void switch_background_changes_off(GAME *game)
{
    tap(game, "Down");
    tap(game, "Return");
    tap(game, "Down", 2);
    tap(game, "Return");
    tap(game, "Escape");
}

// Plays a game with rubbish to the top until the score dialog has come to
// rest; gives that screen.
IMAGE play_to_the_scores(GAME *game)
{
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
    return scores;
}

// A finished game whose player enters the hall of fame as "Player 1" (the
// default name), back to the main menu.
void play_into_the_hall_of_fame(GAME *game)
{
    const IMAGE scores = play_to_the_scores(game);
    ASSERT_TRUE(is_game_running(game)) << game->output;
    ASSERT_TRUE(leave_score_dialog(game, scores)) << "no name entry after the scores";
    IMAGE entry = settled_screen(game);
    press_key(game, "Return");
    IMAGE main_menu;
    EXPECT_TRUE(wait_for_screen_change(game, entry, 5000, 30000, &main_menu)) << "no main menu after the name";
    wait_for_screen_still(game, 500, 20000, &main_menu);
}

// The hall of fame in a folder, read as the game reads it; the table in
// memory is left as read.
int read_chart_in(const std::string &folder)
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0)
        return -1;
    const int result = read_chart();
    return chdir(here) == 0 ? result : -1;
}

std::string default_settings()
{
    return std::string((const char *)default_config, CONFIG_FILE_SIZE);
}

// One moment at which the game saves, what it takes to get there, which
// save is made to fail, and what the player is told.
struct FAILED_SAVE {
    const char *name;
    void (*reach)(GAME *game);
    const char *blocked;   // the new file of this save cannot be made (a folder is in its place)
    const char *message;
};

const FAILED_SAVE failed_saves[] = {
    {"LeavingTheOptions", [](GAME *g) { switch_background_changes_off(g); }, "config.cfg.new",
     "Error : Unable to open config.cfg\r\n"},
    {"SuspendingAGame", [](GAME *g) {
         start_one_player_game(g, 0);
         tap(g, "Escape");
     },
     "config.cfg.new", "Error : Unable to open config.cfg\r\n"},
    {"EndOfAGame", [](GAME *g) { play_to_the_scores(g); }, "config.cfg.new", "Error : Unable to open config.cfg\r\n"},
    {"NameEntered", [](GAME *g) { play_into_the_hall_of_fame(g); }, "chart.cfg.new",
     "Error : Unable to open chart.cfg"},
};

void PrintTo(const FAILED_SAVE &c, std::ostream *out) { *out << c.name; }

class FailedSave : public testing::TestWithParam<FAILED_SAVE> {};

} // namespace

TEST_P(FailedSave, EndsTheGameAndKeepsTheOldFiles)
{
    const FAILED_SAVE &c = GetParam();
    GAME *game = prepare_game();
    write_empty_hall(game);
    ASSERT_TRUE(write_run_file(game, "config.cfg", default_settings()));
    // Not even root can open a folder for writing.
    ASSERT_EQ(mkdir((game->run_dir + "/" + c.blocked).c_str(), 0755), 0);
    const FOLDER_SNAPSHOT before = snapshot_run_folder(game);
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;   // 16 bits
    settled_screen(game);
    c.reach(game);
    EXPECT_EQ(wait_for_exit(game, 30000), 1) << game->output;
    EXPECT_NE(game->output.find(c.message), std::string::npos) << game->output;
    EXPECT_TRUE(is_terminal_cooked(game));
    EXPECT_TRUE(compare_snapshots(before, snapshot_run_folder(game)).empty());
    stop_game(game);
}

INSTANTIATE_TEST_SUITE_P(SavesEndToEnd, FailedSave, testing::ValuesIn(failed_saves),
                         [](const testing::TestParamInfo<FAILED_SAVE> &info) { return std::string(info.param.name); });

// config.cfg a symbolic link, chart.cfg a file with a second link, both to
// files in another folder: the settings saved on leaving the options, the
// hall of fame when start-up restores it. A rename would cut both links.
TEST(SavesEndToEnd, LinksAreKeptAndTheFilesTheyNameSaved)
{
    GAME *game = prepare_game();
    const std::string kept = game->root + "/kept";
    ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
    const std::string damaged = "not a chart at all";
    ASSERT_EQ(write_run_file(game, "../kept/config.cfg", default_settings()), true);
    ASSERT_EQ(write_run_file(game, "../kept/chart.cfg", damaged), true);
    remove_run_file(game, "config.cfg");
    remove_run_file(game, "chart.cfg");
    ASSERT_EQ(symlink("../kept/config.cfg", (game->run_dir + "/config.cfg").c_str()), 0);
    ASSERT_EQ(link((kept + "/chart.cfg").c_str(), (game->run_dir + "/chart.cfg").c_str()), 0);
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;
    settled_screen(game);
    switch_background_changes_off(game);
    EXPECT_EQ(quit_through_credits(game), 0) << game->output;

    struct stat info;
    ASSERT_EQ(lstat((game->run_dir + "/config.cfg").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
    std::string saved = default_settings();
    saved[15] = 0;   // background changes off
    EXPECT_EQ(read_file(kept + "/config.cfg"), saved);
    ASSERT_EQ(stat((game->run_dir + "/chart.cfg").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u) << "the second link was cut";
    EXPECT_EQ(read_chart_in(kept), 0) << "the defaults were not written back through the link";
    stop_game(game);
}

// The ordinary user may write the two files but not the folder that holds
// them (root's, 755): the settings are saved at the options and at the end
// of the game, the hall of fame after the name, each in place.
TEST(SavesEndToEnd, OrdinaryUserSavesBothFilesInAFolderItCannotWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another owner than the player needs root to make";
    if (access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) starts the game as another user, and it is not installed";
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    GAME *game = prepare_game();
    write_empty_hall(game);
    ASSERT_TRUE(write_run_file(game, "config.cfg", default_settings()));
    for (const char *name : {"config.cfg", "chart.cfg"})
        ASSERT_EQ(chmod((game->run_dir + "/" + name).c_str(), 0666), 0);
    // The user reaches the run folder and the library's settings; it can write neither.
    for (const std::string &folder : {game->root, game->run_dir, game->allegro_dir})
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const FOLDER_SNAPSHOT before = snapshot_run_folder(game);
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    options.program = "/usr/bin/setpriv";
    options.arguments = {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                         "--clear-groups", ZELTO_BINARY};
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;
    settled_screen(game);
    switch_background_changes_off(game);
    ASSERT_TRUE(is_game_running(game)) << game->output;
    play_into_the_hall_of_fame(game);
    ASSERT_TRUE(is_game_running(game)) << game->output;
    EXPECT_EQ(quit_through_credits(game), 0) << game->output;
    EXPECT_EQ(game->output.find("Error"), std::string::npos) << game->output;

    std::string saved = default_settings();
    saved[15] = 0;   // background changes off
    EXPECT_EQ(read_run_file(game, "config.cfg"), saved);
    ASSERT_EQ(read_chart_in(game->run_dir), 0);
    EXPECT_STREQ(hall_of_fame[0].name, "Player 1");
    std::vector<std::string> changes = compare_snapshots(before, snapshot_run_folder(game));
    EXPECT_EQ(changes, (std::vector<std::string>{"changed: chart.cfg", "changed: config.cfg"}));
    stop_game(game);
}
