// Test program for the dialog engine: draws one scenario in a real 640 x 480 window, or runs menus and prints their results.
//
// Usage: dialog_probe SCENARIO [ALPHA]. It prints "layout x y height items_y entries"
// for each dialog it draws and "result N marker M" for each menu result, then
// "ready" when the screen may be looked at; it ends on Esc or after 60 s.
#include <allegro.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dialog.h"
#include "drawing.h"
#include "kaplo.h"
#include "music.h"
#include "startup.h"

#include "amp.h"

static char end_marker[2];
static char *example_items[] = {(char *)"ABCDEFGHIJKL", (char *)"AB", (char *)"CD", end_marker};
static char notice_end[2];
static char *notice_items[] = {(char *)"Some Keys Are", (char *)"Undefined", notice_end};
static char big_end[2];
static char *big_items[] = {(char *)"A much wider dialog title here", (char *)"1", (char *)"2", (char *)"3",
                            (char *)"4", (char *)"5", (char *)"6", big_end};
static char menu_end[2];
static char *menu_items[] = {(char *)"Menu", (char *)"Zero", (char *)"One", (char *)"Two", (char *)"Three",
                             menu_end};

static void fill_background(void)
{
    // A known grey with a vertical stripe of red, so darkening can be measured.
    clear_to_color(background_picture, makecol(200, 200, 200));
    rectfill(background_picture, 0, 0, 39, 479, makecol(255, 0, 0));
}

static void draw(char **items, int title_lines, int highlight)
{
    MENU_LAYOUT layout;
    draw_dialog(background_picture, screen, &layout, items, title_lines, font, font, highlight, nullptr,
                makecol(160, 160, 160));
    printf("layout %d %d %d %d %d\n", (int)layout.dialog_x, (int)layout.dialog_y, (int)layout.dialog_height,
           (int)layout.items_y, (int)layout.entry_count);
}

int main(int argc, char **argv)
{
    const char *scenario = argc > 1 ? argv[1] : "example";
    const int alpha = argc > 2 ? atoi(argv[2]) : 128;
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        return 2;
    install_timer();
    install_keyboard();
    install_sound(DIGI_NONE, MIDI_NONE, nullptr);
    open_music_player(4);
    install_amp();
    set_color_conversion(COLORCONV_NONE);
    set_color_depth(32);
    text_mode(-1);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0)
        return 3;
    scratch_buffer = create_bitmap(640, 480);
    background_picture = create_bitmap(640, 480);
    set_trans_blender(0, 0, 0, alpha);
    fill_background();
    // An empty playlist check: the key waits then have no songs to move on to.
    music_count = 0;

    if (!strcmp(scenario, "example")) {
        end_marker[0] = 1;
        draw(example_items, 1, -1);
    } else if (!strcmp(scenario, "notice")) {
        draw(notice_items, 2, -1);
    } else if (!strcmp(scenario, "trace")) {
        draw(big_items, 1, -1);
        draw(example_items, 1, -1);
    } else if (!strcmp(scenario, "menu")) {
        // Runs the menu again after every result, redrawing it as the game does.
        for (;;) {
            MENU_LAYOUT layout;
            draw_dialog(background_picture, screen, &layout, menu_items, 1, font, font, -1, nullptr,
                        makecol(160, 160, 160));
            printf("ready\n");
            const int result = run_menu(screen, &layout, nullptr);
            printf("result %d marker %d\n", result, (int)(signed char)menu_end[0]);
            if (result == MENU_ESCAPE)
                return 0;
            if (result == 3) {
                // Draws slowly and takes keys typed meanwhile: they must not act.
                rest(1500);
            }
        }
    }
    printf("ready\n");
    for (int i = 0; i < 6000 && !key[KEY_ESC]; i++)
        rest(10);
    return 0;
}
