// The hall of fame as a dialog, and typing a name into a new place.
#ifndef ZELTO_GAME_HALLDISPLAY_H
#define ZELTO_GAME_HALLDISPLAY_H

#include <stdint.h>

#include "dialog.h"

struct BITMAP;

enum { HALL_ROW_SIZE = 64, HALL_NAME_LIMIT = 20 };

// Title, column header, ten rows, end marker.
extern char *hall_items[];

// Shows the table until a key; returns that key.
int show_hall_of_fame(void);
// Writes row k (1..10) of hall_items.
void format_hall_row(int k, const char *name, int32_t lines, int32_t score);
// The place 1..10 a score earns, or -1.
int32_t find_hall_place(int32_t score);
// Frees place k (1..10) for a new record; the tenth drops out.
void open_hall_slot(int k);
// Lets the player edit the name of place k in the dialog just drawn.
int edit_hall_name(BITMAP *destination, int k, MENU_LAYOUT *layout);
// Writes the title line of hall_items.
void set_hall_title(const char *title);

#endif
