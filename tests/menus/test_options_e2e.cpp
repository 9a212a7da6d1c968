// The options menus in the real program: a key defined, the translucency and the voices changed, all saved on leaving.
#include <allegro.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "common.h"
#include "harness.h"

static void tap(GAME *game, const char *key, int times = 1)
{
    for (int i = 0; i < times; i++)
        press_key(game, key);
    settled_screen(game);
}

TEST(OptionsEndToEnd, KeyTranslucencyAndVoicesAreSavedOnLeaving)
{
    GAME *game = prepare_game();
    GAME_OPTIONS options;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;   // 16 bits
    settled_screen(game);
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
    EXPECT_EQ(quit_through_credits(game), 0) << game->output;
    stop_game(game);
}

static bool is_white(RGB_PIXEL p) { return p.r >= 240 && p.g >= 240 && p.b >= 240; }

// Whether the screen shows text as a highlighted menu row: white, in the
// menu font of the game's molvex.dat, centred on the screen. The text is
// drawn here with that font and looked for, pixel for pixel, at every height.
static bool shows_highlighted_row(GAME *game, const IMAGE &shot, const char *text)
{
    static DATAFILE *data;
    if (!data) {
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            return false;
        set_color_depth(32);
        data = load_datafile((game->run_dir + "/molvex.dat").c_str());
        if (!data)
            return false;
    }
    FONT *menu_font = (FONT *)data[MOLVEX_MENU_FONT].dat;
    const int width = text_length(menu_font, text), height = text_height(menu_font);
    BITMAP *row = create_bitmap(640, height);
    clear_to_color(row, makecol(0, 0, 0));
    textout_centre_ex(row, menu_font, text, 320, 0, makecol(255, 255, 255), -1);
    bool found = false;
    for (int y = 0; y + height <= shot.height && !found; y++) {
        found = true;
        for (int dy = 0; dy < height && found; dy++)
            for (int x = 320 - width / 2 - 4; x <= 320 + width / 2 + 4 && found; x++)
                found = (getpixel(row, x, dy) == makecol(255, 255, 255)) == is_white(image_pixel(shot, x, y + dy));
    }
    destroy_bitmap(row);
    return found;
}

// The keys the key menus name "'" and "," are the apostrophe and comma keys:
// pressed in the menu, the row shows that name, and they are stored as the
// codes config.cfg has always had for them (69 and 72).
TEST(OptionsEndToEnd, ApostropheAndCommaKeysAreDefinedUnderTheirNames)
{
    GAME *game = prepare_game();
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;
    settled_screen(game);

    press_and_settle(game, "Down");
    press_and_settle(game, "Return");           // Options Menu
    press_and_settle(game, "Return");           // Select Player Mode
    press_and_settle(game, "Return");           // Define Keys Menu, on the Left row
    press_and_settle(game, "Return");           // the Left row waits for a key
    IMAGE left = press_and_settle(game, "comma", 300);
    EXPECT_TRUE(shows_highlighted_row(game, left, "Left : ,"));
    press_and_settle(game, "Down");             // the Right row
    press_and_settle(game, "Return");
    IMAGE right = press_and_settle(game, "apostrophe", 300);
    save_image(right, std::string(getenv("ZELTO_SHOTS") ? getenv("ZELTO_SHOTS") : "/tmp") + "/key_names.ppm");
    EXPECT_TRUE(shows_highlighted_row(game, right, "Right : '"));
    EXPECT_FALSE(shows_highlighted_row(game, right, "Right : `")) << "the two marks look alike";
    press_and_settle(game, "Escape");
    press_and_settle(game, "Escape");
    press_and_settle(game, "Escape");           // saved on leaving the options

    std::string saved;
    for (long long end = now_ms() + 20000; now_ms() < end; pause_ms(game, 200)) {
        saved = read_run_file(game, "config.cfg");
        if (saved.size() == 27 && saved[0] == 72)
            break;
    }
    ASSERT_EQ(saved.size(), 27u);
    EXPECT_EQ((unsigned char)saved[0], 72) << "comma as the one-player left key";
    EXPECT_EQ((unsigned char)saved[1], 69) << "apostrophe as the one-player right key";
    EXPECT_TRUE(is_game_running(game)) << game->output;
    stop_game(game);
}
