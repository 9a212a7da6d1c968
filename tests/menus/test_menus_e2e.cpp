// The menus as a new player meets them: start-up to the main menu, a two-player game, suspend, resume, quit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "harness.h"

static bool is_white(RGB_PIXEL p) { return p.r > 240 && p.g > 240 && p.b > 240; }

// The white frame of the centred dialog: its top edge, found from the centre up.
struct DIALOG_BOX {
    int left, right, top, bottom;
};

static DIALOG_BOX find_dialog(const IMAGE &shot)
{
    DIALOG_BOX box = {-1, -1, -1, -1};
    // The frame's left and right lines cross the middle row; scan a few rows
    // around the centre for a long white vertical run.
    for (int x = 0; x < 320 && box.left < 0; x++) {
        int run = 0;
        for (int y = 200; y < 280; y++)
            run += is_white(image_pixel(shot, x, y));
        if (run >= 60)
            box.left = x;
    }
    for (int x = 639; x > 320 && box.right < 0; x--) {
        int run = 0;
        for (int y = 200; y < 280; y++)
            run += is_white(image_pixel(shot, x, y));
        if (run >= 60)
            box.right = x;
    }
    if (box.left < 0 || box.right < 0)
        return box;
    const int mid = (box.left + box.right) / 2;
    for (int y = 0; y < 480; y++)
        if (is_white(image_pixel(shot, box.left + 2, y)) && is_white(image_pixel(shot, mid, y)) &&
            is_white(image_pixel(shot, box.right - 2, y))) {
            box.top = y;
            break;
        }
    for (int y = 479; y >= 0; y--)
        if (is_white(image_pixel(shot, box.left + 2, y)) && is_white(image_pixel(shot, box.right - 2, y))) {
            box.bottom = y;
            break;
        }
    return box;
}

TEST(MenusEndToEnd, NewPlayerPlaysTwoPlayersSuspendsResumesAndQuits)
{
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    GAME *game = prepare_game();
    ASSERT_TRUE(start_to_graphics_mode(game, options, 3, 30000)) << game->output;   // 32 bits

    IMAGE menu = settled_screen(game);
    save_image(menu, std::string(getenv("ZELTO_SHOTS") ? getenv("ZELTO_SHOTS") : "/tmp") + "/menu.ppm");
    DIALOG_BOX box = find_dialog(menu);
    ASSERT_GE(box.left, 0) << "no dialog frame in the main menu";
    // The box is centred on the screen.
    EXPECT_NEAR((box.left + box.right) / 2.0, 320, 1.5);
    // Title band blue just under the frame's top line.
    RGB_PIXEL band = image_pixel(menu, box.left + 3, box.top + 3);
    EXPECT_TRUE(band.b > 150 && band.r < 40 && band.g < 40) << band.r << "," << band.g << "," << band.b;

    // "Play Molvex", "2 Players", level 7, height 3.
    press_key(game, "Return");
    settled_screen(game);
    press_key(game, "Down");
    press_key(game, "Return");
    settled_screen(game);
    for (int i = 0; i < 7; i++)
        press_key(game, "Down");
    press_key(game, "Return");
    settled_screen(game);
    for (int i = 0; i < 3; i++)
        press_key(game, "Down");
    press_key(game, "Return");
    IMAGE play = settled_screen(game, 3000);
    save_image(play, std::string(getenv("ZELTO_SHOTS") ? getenv("ZELTO_SHOTS") : "/tmp") + "/game.ppm");
    EXPECT_TRUE(is_game_running(game));

    // Esc suspends: the main menu comes back with five items.
    press_key(game, "Escape");
    IMAGE suspended = settled_screen(game);
    DIALOG_BOX menu5 = find_dialog(suspended);
    ASSERT_GE(menu5.top, 0);
    EXPECT_GT(menu5.bottom - menu5.top, box.bottom - box.top) << "Resume Game adds a row";

    // Up from "Play Molvex" selects "Resume Game"; Enter resumes the game.
    press_key(game, "Up");
    press_key(game, "Return");
    settled_screen(game, 3000);
    press_key(game, "Escape");
    settled_screen(game);

    // Esc in the main menu opens a quit joke; the stay item returns.
    press_key(game, "Escape");
    IMAGE joke = settled_screen(game);
    EXPECT_GT(count_changed_pixels(suspended, joke), 500);
    press_key(game, "Return");   // stay
    settled_screen(game);
    EXPECT_TRUE(is_game_running(game));

    // Quit: Esc, Down to the quit item, Enter; then the credits, left with Esc.
    EXPECT_EQ(quit_through_credits(game), 0) << game->output;
    // Leaving the graphics mode clears the terminal as a switch to text mode
    // does: the exit text starts at the top, no start-up line stays above it.
    EXPECT_EQ(screen_line(game, 1).find("ZELTO v1.01"), 0u) << screen_text(game);
    EXPECT_EQ(screen_text(game).find("Press any key to continue"), std::string::npos) << screen_text(game);
    stop_game(game);
}
