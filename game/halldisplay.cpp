// Hall of fame display, place finding and on-screen name entry.
#include "halldisplay.h"

#include <allegro.h>
#include <stdio.h>
#include <string.h>

#include "chart.h"
#include "drawing.h"
#include "music.h"
#include "common.h"

// Shows the score table as a dialog list and lets a new name be typed into one of its rows. The
// rows are text buffers that hall_items points to, so records must be formatted into them before
// draw_dialog runs. A new record needs its place found, then the slot opened, then its fields
// filled, and only then can the name be edited with the layout of the dialog just drawn.
static char hall_title[HALL_ROW_SIZE];
static char hall_rows[HALL_SIZE][HALL_ROW_SIZE];
static char hall_end[2];

char *hall_items[] = {
    hall_title, (char *)"    Name                     Lines    Score",
    hall_rows[0], hall_rows[1], hall_rows[2], hall_rows[3], hall_rows[4],
    hall_rows[5], hall_rows[6], hall_rows[7], hall_rows[8], hall_rows[9],
    hall_end,
};

void set_hall_title(const char *title)
{
    // The title goes through "%s", so a percent sign in it is plain text, and a long title is cut
    // to the buffer.
    snprintf(hall_title, sizeof hall_title, "%s", title);
}

void format_hall_row(int k, const char *name, int32_t lines, int32_t score)
{
    if (k < 1 || k > HALL_SIZE)
        return;
    // A stored name holds at most HALL_NAME_SIZE - 1 characters; the bound
    // also tells the compiler that the row always fits.
    snprintf(hall_rows[k - 1], HALL_ROW_SIZE, "%2d. %-21.*s     %3d     %5d", k, HALL_NAME_SIZE - 1, name, (int)lines,
             (int)score);
}

int show_hall_of_fame(void)
{
    set_hall_title("Hall of Fame");
    for (int k = 1; k <= HALL_SIZE; k++)
        format_hall_row(k, hall_of_fame[k - 1].name, hall_of_fame[k - 1].lines, hall_of_fame[k - 1].score);
    hall_end[0] = 0;
    font = (FONT *)main_data[MOLVEX_HALL_FONT].dat;
    MENU_LAYOUT layout;
    draw_dialog(background_picture, screen, &layout, hall_items, 1, (FONT *)main_data[MOLVEX_MENU_FONT].dat,
                font, 0, nullptr, makecol(255, 255, 255));
    return wait_key_with_music();
}

int32_t find_hall_place(int32_t score)
{
    int32_t place = -1;
    // The table is sorted from high to low, so walking up leaves the best place reached. An equal
    // score goes above the old one: 700 against 900, 700, 500 earns place 2.
    for (int i = HALL_SIZE - 1; i >= 0; i--)
        if (score >= hall_of_fame[i].score)
            place = i + 1;
    return place;
}

void open_hall_slot(int k)
{
    if (k < 1 || k > HALL_SIZE)
        return;
    // Moving from the bottom up copies each record before it is overwritten.
    for (int i = HALL_SIZE - 1; i >= k; i--)
        hall_of_fame[i] = hall_of_fame[i - 1];
    memset(&hall_of_fame[k - 1], 0, sizeof hall_of_fame[k - 1]);
}

int edit_hall_name(BITMAP *destination, int k, MENU_LAYOUT *layout)
{
    if (k < 1 || k > HALL_SIZE)
        return 0;
    const int th = text_height(layout->title_font);
    const int ih = text_height(layout->item_font);
    // The column header is item row 0, so place k is simply row k below the titles.
    const int y = layout->dialog_y + 5 + layout->title_lines * th + k * ih;
    const int x = layout->dialog_x + 1;
    // When the column header is the widest line, this width fills the box exactly between its
    // frame lines.
    const int w = text_length(layout->item_font, layout->items[1]) + 29;
    BITMAP *band = create_bitmap(w, ih);

    HALL_ENTRY *entry = &hall_of_fame[k - 1];
    // The terminator is forced first, so strlen cannot run past the name field.
    entry->name[HALL_NAME_SIZE - 1] = 0;
    int n = (int)strlen(entry->name);
    if (n > HALL_NAME_LIMIT)
        n = HALL_NAME_LIMIT;
    // An underscore serves as the cursor and is part of the stored name while editing. At 20
    // characters it sits at index 20 and the terminator at 21, so the field needs at least 22
    // bytes.
    entry->name[n] = '_';
    entry->name[n + 1] = 0;

    for (;;) {
        format_hall_row(k, entry->name, entry->lines, entry->score);
        // Without a band bitmap the name is still edited, just not shown.
        if (band) {
            clear_to_color(band, makecol(0, 0, 170));
            textout_centre(band, layout->item_font, hall_rows[k - 1], w / 2 - 1, 0, makecol(255, 255, 255));
            blit(band, destination, 0, 0, x, y, w, ih);
        }
        const int pressed = wait_key_with_music();
        const int scan = pressed >> 8;
        const int character = pressed & 255;
        if (scan == KEY_ESC || scan == KEY_ENTER) {
            // Ending the string at n removes the cursor. Esc does the same as Enter and keeps what
            // was typed.
            entry->name[n] = 0;
            break;
        }
        if (scan == KEY_BACKSPACE || scan == KEY_LEFT) {
            if (n > 0)
                n--;
        } else if (character >= 32 && character <= 126 && n < HALL_NAME_LIMIT) {
            entry->name[n] = (char)character;
            n++;
        } else {
            // Other keys, and characters typed when the name is full, leave the text unchanged.
            continue;
        }
        entry->name[n] = '_';
        entry->name[n + 1] = 0;
    }
    if (band)
        destroy_bitmap(band);
    return 0;
}
