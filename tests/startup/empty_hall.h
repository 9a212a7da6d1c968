// A hall of fame of scores 0 written into a test game's run folder, so that any finished game enters it.
#ifndef ZELTO_TESTS_STARTUP_EMPTY_HALL_H
#define ZELTO_TESTS_STARTUP_EMPTY_HALL_H

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include "chart.h"
#include "harness.h"

// Leaves the default names unscrambled in hall_of_fame, as written.
inline void write_empty_hall(GAME *game)
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(game->run_dir.c_str()), 0);
    unscramble_default_names();
    for (HALL_ENTRY &entry : hall_of_fame)
        entry.score = entry.lines = 0;
    EXPECT_EQ(write_chart(), 0);
    ASSERT_EQ(chdir(here), 0);
}

#endif
