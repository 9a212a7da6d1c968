// The game's main thread sleeps from tick to tick: in the main menu and in a game without keys it wakes about 60 times a second, not at every millisecond.
#include <gtest/gtest.h>

#include "harness.h"

#include <cstdlib>
#include <string>

namespace {

// Times the game's main thread has gone to sleep so far (it has the
// process's id as its thread id); -1 when it cannot be read.
long count_main_thread_sleeps(GAME *game)
{
    std::string status = read_file("/proc/" + std::to_string(game->pid) + "/task/" + std::to_string(game->pid) + "/status");
    const std::string field = "\nvoluntary_ctxt_switches:";
    size_t at = status.find(field);
    return at == std::string::npos ? -1 : atol(status.c_str() + at + field.size());
}

// Sleeps a second of the main thread over 3 s.
double measure_sleeps_per_second(GAME *game)
{
    const long before = count_main_thread_sleeps(game);
    const long long start = now_ms();
    pause_ms(game, 3000);
    const long after = count_main_thread_sleeps(game);
    return (after - before) * 1000.0 / (now_ms() - start);
}

TEST(IdleWakes, MainMenuAndRunningGameSleepFromTickToTick)
{
    GAME_OPTIONS options;
    options.sound = SOUND_NONE;
    GAME *game = prepare_game();
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 60000));
    IMAGE shot;
    ASSERT_TRUE(wait_for_screen_still(game, 250, 20000, &shot));

    // 60 ticks a second; waiting a millisecond a pass gave about 900.
    const double in_menu = measure_sleeps_per_second(game);
    printf("main thread in the main menu: %.0f sleeps a second\n", in_menu);
    EXPECT_GT(in_menu, 20);
    EXPECT_LT(in_menu, 150);

    // "Play Molvex", "1 Player", level 0, height 0.
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(press_key(game, "Return"));
        ASSERT_TRUE(wait_for_screen_still(game, 250, 20000, &shot));
    }
    ASSERT_TRUE(press_key(game, "Return"));
    // The game's screen replaces the height menu.
    ASSERT_TRUE(wait_for_screen_change(game, shot, 20000, 20000, nullptr));
    pause_ms(game, 1000);
    ASSERT_TRUE(is_game_running(game));
    const double in_game = measure_sleeps_per_second(game);
    printf("main thread in a game: %.0f sleeps a second\n", in_game);
    EXPECT_GT(in_game, 20);
    EXPECT_LT(in_game, 150);
    stop_game(game);
}

}  // namespace
