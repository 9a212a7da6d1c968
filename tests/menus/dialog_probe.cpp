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
#include "options.h"
#include "common.h"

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

// Gives the empty row buffers among a list's first entries a text, as its
// menu would before drawing (an empty row would end the list early).
static void fill_rows(char **items, int entries)
{
    for (int i = 1; i < entries; i++)
        if (items[i][0] == 0)
            snprintf(items[i], 16, "Row %d", i - 1);
}

// Runs one menu until Esc, drawing it again after every result as the game
// does, and prints each result with the selection the list then remembers.
// After a result of slow_item it draws slowly, taking keys typed meanwhile,
// which must not act.
static void run_probe_menu(char **items, DIALOG_EXTRA_CALLBACK extra, MENU_SKIP_CALLBACK skip, int slow_item)
{
    const int marker = count_menu_items(items);
    for (;;) {
        MENU_LAYOUT layout;
        draw_dialog(background_picture, screen, &layout, items, 1, font, font, -1, extra,
                    makecol(160, 160, 160));
        printf("ready\n");
        const int result = run_menu(screen, &layout, skip);
        printf("result %d marker %d\n", result, (int)(signed char)items[marker][0]);
        if (result == MENU_ESCAPE)
            return;
        if (result == slow_item)
            rest(1500);
    }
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
        run_probe_menu(menu_items, nullptr, nullptr, 3);
        return 0;
    } else if (!strcmp(scenario, "skips")) {
        // The key and sensitivity menus with their own lists, header rows and
        // skip rules, one after the other; each is left with Esc.
        fill_rows(one_player_key_items, 7);
        fill_rows(two_player_key_items, 14);
        fill_rows(sensitivity_items, 10);
        run_probe_menu(one_player_key_items, draw_header_1p_keys, skip_header_1p_keys, -1);
        run_probe_menu(two_player_key_items, draw_headers_2p_keys, skip_headers_2p_keys, -1);
        run_probe_menu(sensitivity_items, draw_headers_sensitivity, skip_headers_sensitivity, -1);
        return 0;
    }
    printf("ready\n");
    for (int i = 0; i < 6000 && !key[KEY_ESC]; i++)
        rest(10);
    return 0;
}
