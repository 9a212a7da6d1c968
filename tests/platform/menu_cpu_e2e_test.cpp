// The game sitting in its main menu gives the processor back: a small fraction of one core.
#include <gtest/gtest.h>

#include "harness.h"

TEST(MenuCpu, IdleMainMenuUsesLittleOfOneCore)
{
    GAME *game = prepare_game();
    ASSERT_TRUE(start_to_graphics_mode(game, GAME_OPTIONS(), 1, 60000));
    // Let the menu come up and the music start.
    pause_ms(game, 3000);
    ASSERT_TRUE(is_game_running(game)) << screen_text(game);
    // The menu is on the screen: the picture is no longer black.
    IMAGE black;
    black.width = 640;
    black.height = 480;
    black.rgb.assign(640 * 480 * 3, 0);
    ASSERT_TRUE(wait_for_screen_change(game, black, 20000, 20000, nullptr));

    double cpu_before = game_cpu_seconds(game);
    long long start = now_ms();
    pause_ms(game, 4000);
    double cpu_after = game_cpu_seconds(game);
    double seconds = (now_ms() - start) / 1000.0;
    ASSERT_TRUE(is_game_running(game));
    double share = (cpu_after - cpu_before) / seconds;
    printf("the idle main menu used %.1f%% of one core\n", share * 100);
    EXPECT_LT(share, 0.25) << "the menu used " << share * 100 << "% of one core";
    stop_game(game);
}
