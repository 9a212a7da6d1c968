// Background pictures, the game screen's frames and panels, changed cells and the title logo.
#include "drawing.h"

#include <allegro.h>

BITMAP *background_picture = nullptr;
int background_index = -1;

void load_next_background(void) {}
void reload_background(void) {}
void prepare_background(int player_count, int paused, int resume) {}
void draw_info_box(BITMAP *dest, int p) {}
void draw_next_piece(BITMAP *dest, int shape, int x, int y) {}
void draw_changed_cells(BITMAP *dest, int p) {}
void draw_title_logo(BITMAP *dest) {}
