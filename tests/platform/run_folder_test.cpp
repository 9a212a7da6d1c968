// The harness's private run folders: a copy of the build's data files per test, and the before/after comparison.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

// Prepares two run folders without starting a game, changes one and checks that the other stays as
// it was. Snapshots are compared by content, and differences come back as lines of text.
TEST(RunFolder, EachGameGetsItsOwnCopyAndChangesAreListed)
{
    GAME *first = prepare_game();
    GAME *second = prepare_game();
    ASSERT_NE(first->run_dir, second->run_dir);
    FOLDER_SNAPSHOT before = snapshot_run_folder(first);
    ASSERT_TRUE(before.count("molvex.dat")) << "the run folder's data files are copied";
    EXPECT_FALSE(before.count("zelto")) << "the binary is not copied";
    EXPECT_EQ(before, snapshot_run_folder(second));

    ASSERT_TRUE(write_run_file(first, "config.cfg", std::string(27, '\x05')));
    ASSERT_TRUE(write_run_file(first, "music.lst", "changed\n"));
    ASSERT_TRUE(remove_run_file(first, "molvex.dat"));
    EXPECT_EQ(read_run_file(first, "config.cfg"), std::string(27, '\x05'));
    EXPECT_FALSE(run_file_exists(first, "molvex.dat"));

    // The order counts, as whole vectors are compared: removed, then changed, then added.
    std::vector<std::string> expected = { "removed: molvex.dat", "changed: music.lst", "added: config.cfg" };
    EXPECT_EQ(compare_snapshots(before, snapshot_run_folder(first)), expected);
    EXPECT_TRUE(compare_snapshots(before, snapshot_run_folder(second)).empty());

    // Copied now, because the path is still needed after stop_game has ended the use of first.
    std::string root = first->root;
    stop_game(first);
    stop_game(second);
    if (!getenv("ZELTO_KEEP_TEST_FILES")) {
        // music.lst was given text above, so an empty read means that the file is gone.
        EXPECT_TRUE(read_file(root + "/run/music.lst").empty()) << "stop_game removes the folder";
    }
}

// ./play.sh runs the game in the build's run folder, which leaves the
// player's settings, hall of fame and screenshot there: no test inherits them.
TEST(RunFolder, HoldsTheBuildsDataFilesAndNothingAGameLeftThere)
{
    const std::string build_run = ZELTO_RUN_DIR;
    std::vector<std::string> planted;
    for (const char *name : { "config.cfg", "chart.cfg", "scrnshot.bmp" }) {
        const std::string path = build_run + "/" + name;
        if (access(path.c_str(), F_OK) == 0)
            continue;   // the player's own file stays as it is
        FILE *file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        fputs("left by a game\n", file);
        fclose(file);
        planted.push_back(path);
    }
    GAME *game = prepare_game();
    for (const std::string &path : planted)
        remove(path.c_str());

    FOLDER_SNAPSHOT copy = snapshot_run_folder(game);
    std::vector<std::string> names;
    for (const auto &file : copy)
        names.push_back(file.first);
    const std::vector<std::string> expected = { "letsdanc.s3m", "molvex.dat",   "music.lst",
                                                "pictures.dat", "starwars.mod", "tumbling.s3m" };
    EXPECT_EQ(names, expected);
    for (const auto &file : copy)
        EXPECT_EQ(file.second, read_file(build_run + "/" + file.first)) << file.first << " is copied whole";
    stop_game(game);
}
