// The one dialog painter and menu key loop that every graphics-mode menu and notice uses.
#ifndef ZELTO_GAME_DIALOG_H
#define ZELTO_GAME_DIALOG_H

#include <stdint.h>

struct BITMAP;
struct FONT;

// A menu list: title lines, then items; it ends at the first entry whose first
// byte (read as signed) is below 32, and that byte is the remembered selection.
typedef char *MENU_LIST[];

// What draw_dialog leaves for run_menu, the extra-drawing callbacks and the
// hall-of-fame name entry.
struct MENU_LAYOUT {
    int32_t dialog_x;
    int32_t dialog_y;
    int32_t dialog_height;
    int32_t title_lines;
    int32_t items_y;
    int32_t entry_count;
    FONT *item_font;
    FONT *title_font;
    char **items;
};

typedef void (*MENU_SKIP_CALLBACK)(int32_t *selection, int32_t old_selection);
typedef void (*DIALOG_EXTRA_CALLBACK)(BITMAP *work, char **items, MENU_LAYOUT *layout);

// Results of run_menu besides an item number.
enum {
    MENU_ESCAPE = -1,
    MENU_LEFT_BASE = -100,    // -100 - item: Left on that item
    MENU_RIGHT_BASE = -200    // -200 - item: Right on that item
};

// Entries before the end marker (title lines and items together).
int32_t count_menu_items(char *const *items);

// The remembered selection of a list, and writing it.
int32_t get_menu_selection(char *const *items);
void set_menu_selection(char **items, int32_t selection);

// Draws the darkened dialog on work, shows work on destination, puts work back
// as it was, and fills layout.
void draw_dialog(BITMAP *work, BITMAP *destination, MENU_LAYOUT *layout, char **items,
                 int32_t title_lines, FONT *title_font, FONT *item_font, int32_t highlight,
                 DIALOG_EXTRA_CALLBACK extra, int item_colour);

// Drives the menu just drawn: an item on Enter, -1 on Esc, -100 - item on Left,
// -200 - item on Right.
int32_t run_menu(BITMAP *destination, MENU_LAYOUT *layout, MENU_SKIP_CALLBACK skip);

// Skip callbacks of the key and sensitivity menus.
void skip_header_1p_keys(int32_t *selection, int32_t old_selection);
void skip_headers_2p_keys(int32_t *selection, int32_t old_selection);
void skip_headers_sensitivity(int32_t *selection, int32_t old_selection);

// Extra-drawing callbacks: header rows (and score lines) again in white.
void draw_header_1p_keys(BITMAP *work, char **items, MENU_LAYOUT *layout);
void draw_headers_2p_keys(BITMAP *work, char **items, MENU_LAYOUT *layout);
void draw_headers_sensitivity(BITMAP *work, char **items, MENU_LAYOUT *layout);
void draw_score_lines(BITMAP *work, char **items, MENU_LAYOUT *layout);

#endif
