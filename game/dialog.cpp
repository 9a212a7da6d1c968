// Dialog and menu engine: darkened dialog boxes drawn over the clean background, and the menu key loop.
#include "dialog.h"

#include <allegro.h>

#include "music.h"
#include "common.h"
#include "tick_wait.h"

// The end marker's first byte, read as a signed 8-bit value, ends a list below 32.
static int is_end_marker(const char *entry)
{
    // The byte is cast because plain char may be unsigned: bytes 128 to 255 must also count as
    // below 32. An empty string ends a list as well, since its first byte is 0.
    return (signed char)entry[0] < 32;
}

int32_t count_menu_items(char *const *items)
{
    // There is no upper bound on the walk, so a list without an end marker would be read past its
    // end.
    int32_t n = 0;
    while (!is_end_marker(items[n]))
        n++;
    return n;
}

int32_t get_menu_selection(char *const *items)
{
    // A negative selection survives the round trip, because the byte is read back as signed.
    return (signed char)items[count_menu_items(items)][0];
}

void set_menu_selection(char **items, int32_t selection)
{
    // The marker is found by its old byte before the new one goes in. The new value must stay
    // below 32, or the marker would become an ordinary entry and the next count would run on; the
    // marker's string must also be writable.
    items[count_menu_items(items)][0] = (char)selection;
}

// The pixel value depends on the current colour depth, so it is made anew on each call.
static int white(void) { return makecol(255, 255, 255); }
static int grey(void) { return makecol(160, 160, 160); }

void draw_dialog(BITMAP *work, BITMAP *destination, MENU_LAYOUT *layout, char **items,
                 int32_t title_lines, FONT *title_font, FONT *item_font, int32_t highlight,
                 DIALOG_EXTRA_CALLBACK extra, int item_colour)
{
    const int32_t th = text_height(title_font);
    const int32_t ih = text_height(item_font);
    const int32_t entries = count_menu_items(items);
    const int32_t item_count = entries - title_lines;
    layout->entry_count = entries;

    int32_t width = 0;
    for (int32_t i = 0; i < entries; i++) {
        // Titles and items are measured each in their own font, and the widest line sets the box
        // width.
        int32_t w = text_length(i < title_lines ? title_font : item_font, items[i]);
        if (w > width)
            width = w;
    }
    // The ten extra pixels are split by items_y below: five above the first item and five under
    // the last.
    int32_t height = title_lines * th + item_count * ih;
    if (item_count > 0)
        height += 10;

    layout->dialog_height = height;
    layout->title_lines = title_lines;
    layout->title_font = title_font;
    layout->item_font = item_font;
    layout->items = items;
    // With a 640 pixel wide screen and a widest line of 200, x is 320 - 115 = 205 and the frame's
    // right edge is at 435.
    const int32_t x = SCREEN_W / 2 - (width + 30) / 2;
    const int32_t y = SCREEN_H / 2 - height / 2;
    layout->dialog_x = x;
    layout->dialog_y = y;

    // The frame covers both its end columns and rows, so the saved area is one pixel larger than
    // the distance between them.
    const int32_t box_w = width + 31;
    const int32_t box_h = height + 1;
    BITMAP *shade = create_bitmap(box_w, box_h);
    if (!shade)
        abort_with_message("Error : Unable to allocate temporary bitmap buffer\n");

    // Save the area under the box, then darken it: the saved area blended over
    // black by the translucency blender goes back into the box.
    blit(work, scratch_buffer, x, y, 0, 0, box_w, box_h);
    // Black must be laid down first, because the translucent drawing mixes with what is already
    // there. The blender is the one set last, so code that changes it for its own drawing has to
    // put it back.
    clear_bitmap(shade);
    draw_trans_sprite(shade, scratch_buffer, 0, 0);
    blit(shade, work, 0, 0, x, y, box_w, box_h);

    draw_rectangle(work, x, y, x + width + 30, y + height, white());
    hline(work, x + 1, y + title_lines * th, x + width + 29, white());
    const int blue = makecol(0, 0, 170);
    // Rows 1 to title_lines * th - 1 are filled, which leaves the top frame line and the white
    // line under the titles uncovered.
    for (int32_t j = 1; j < title_lines * th; j++)
        hline(work, x + 1, y + j, x + width + 29, blue);

    for (int32_t j = 0; j < title_lines; j++)
        textout_centre(work, title_font, items[j], SCREEN_W / 2, y + j * th, white());

    layout->items_y = y + title_lines * th + 5;
    for (int32_t k = 0; k < item_count; k++)
        textout_centre(work, item_font, items[title_lines + k], SCREEN_W / 2,
                       layout->items_y + k * ih, item_colour);

    // Only -1 asks for the remembered selection to be drawn in white; with another value the items
    // keep item_colour.
    if (highlight == -1) {
        const int32_t s = get_menu_selection(items);
        // A selection past the items would name an entry beyond the end
        // marker; only a selection that names an item (or the marker itself,
        // in a list without items) is drawn.
        if (s >= 0 && s <= item_count)
            textout_centre(work, item_font, items[title_lines + s], SCREEN_W / 2,
                           layout->items_y + s * ih, white());
    }

    // The callback draws before work is shown, so its rows appear together with the box. It must
    // leave scratch_buffer alone, which still holds the area to be put back.
    if (extra)
        extra(work, items, layout);

    blit(work, destination, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    // Only the box area is restored, so anything a callback draws outside it would stay on work.
    blit(scratch_buffer, work, 0, 0, x, y, box_w, box_h);
    destroy_bitmap(shade);
}

// Redraws the two rows whose colour changes when the selection moves.
static void draw_selection_move(BITMAP *destination, const MENU_LAYOUT *layout, int32_t s, int32_t old)
{
    const int32_t ih = text_height(layout->item_font);
    char **items = layout->items;
    // Both rows are drawn straight on destination, since work no longer contains the dialog.
    textout_centre(destination, layout->item_font, items[layout->title_lines + s], SCREEN_W / 2,
                   layout->items_y + s * ih, white());
    textout_centre(destination, layout->item_font, items[layout->title_lines + old], SCREEN_W / 2,
                   layout->items_y + old * ih, grey());
}

int32_t run_menu(BITMAP *destination, MENU_LAYOUT *layout, MENU_SKIP_CALLBACK skip)
{
    // Items count from 0 after the titles: seven entries with one title line give 5 as the last
    // item.
    const int32_t last = layout->entry_count - layout->title_lines - 1;
    int32_t s = get_menu_selection(layout->items);
    for (;;) {
        // Keys typed ahead are dropped, so each pass acts on a new press.
        clear_keybuf();
        const int scan = wait_key_with_music() >> 8;
        const int32_t old = s;
        switch (scan) {
        case KEY_ESC:
            return MENU_ESCAPE;
        case KEY_ENTER:
            // Waiting for Enter to be let go keeps the same press from also choosing something in
            // the next menu.
            while (key[KEY_ENTER])
                wait_for_tick_or_key();
            return s;
        case KEY_LEFT:
            // Left on item 3 returns -103 and Right returns -203, so one number carries both the
            // key and the item.
            return MENU_LEFT_BASE - old;
        case KEY_RIGHT:
            return MENU_RIGHT_BASE - old;
        case KEY_UP:
            s = old - 1;
            if (s < 0)
                s = last;
            break;
        case KEY_DOWN:
            s = old + 1;
            if (s > last)
                s = 0;
            break;
        default:
            break;
        }
        // The callback sees the selection after wrapping, and it is also called for keys that
        // moved nothing.
        if (skip)
            skip(&s, old);
        // Storing each move lets a later draw_dialog with highlight -1 show it, even when the menu
        // is left with Esc.
        set_menu_selection(layout->items, s);
        if (s != old && s >= 0 && s <= last && old >= 0 && old <= last)
            draw_selection_move(destination, layout, s, old);
    }
}

void skip_header_1p_keys(int32_t *s, int32_t o)
{
    // Row 0 is a header. Up from 1 lands on it and goes to the last row, 5; Down from 5 wraps onto
    // it and goes to 1.
    if (*s == 0)
        *s = (o == 1) ? 5 : 1;
}

void skip_headers_2p_keys(int32_t *s, int32_t o)
{
    // Rows 0, 6 and 7 cannot be selected. Down from 5 gives 6 and becomes 8, while Up from 8 gives
    // 7 and becomes 5.
    if (*s == 0)
        *s = (o == 1) ? 12 : 1;
    else if (*s == 6 && o == 5)
        *s = 8;
    else if (*s == 7 && o == 8)
        *s = 5;
}

void skip_headers_sensitivity(int32_t *s, int32_t o)
{
    // Rows 0, 4 and 5 are jumped over: Down from 3 ends on 6, and Up from 6 ends on 3.
    if (*s == 0)
        *s = (o == 1) ? 8 : 1;
    else if (*s == 5 && o == 6)
        *s = 3;
    else if (*s == 4 && o == 3)
        *s = 6;
}

// Draws list entry `entry` again in white with the global menu font.
static void draw_entry_white(BITMAP *work, char **items, const MENU_LAYOUT *layout, int32_t entry)
{
    // The row is the entry less the title lines, so entry 8 under one title is row 7. The global
    // font must have the height of the dialog's item font, or the white text would miss its row.
    textout_centre(work, font, items[entry], SCREEN_W / 2,
                   layout->items_y + (entry - layout->title_lines) * text_height(font), white());
}

void draw_header_1p_keys(BITMAP *work, char **items, MENU_LAYOUT *layout)
{
    draw_entry_white(work, items, layout, 1);
}

void draw_headers_2p_keys(BITMAP *work, char **items, MENU_LAYOUT *layout)
{
    draw_entry_white(work, items, layout, 1);
    draw_entry_white(work, items, layout, 8);
}

void draw_headers_sensitivity(BITMAP *work, char **items, MENU_LAYOUT *layout)
{
    draw_entry_white(work, items, layout, 1);
    draw_entry_white(work, items, layout, 6);
}

void draw_score_lines(BITMAP *work, char **items, MENU_LAYOUT *layout)
{
    draw_entry_white(work, items, layout, 1);
    // An empty second line is itself the end of the list, so for a single player there is nothing
    // to draw again.
    if (items[2][0] != 0)
        draw_entry_white(work, items, layout, 2);
}
