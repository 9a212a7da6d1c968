// Background pictures, the game screen's frames and panels, changed cells and the title logo.
#ifndef ZELTO_GAME_DRAWING_H
#define ZELTO_GAME_DRAWING_H

#include "playfield.h"

struct BITMAP;

enum { BACKGROUND_COUNT = 7 };

extern BITMAP *background_picture;   // current picture; the game screen is composed on it
extern int background_index;         // 0..6, or -1: the next load picks one at random

void load_next_background(void);
void reload_background(void);
void prepare_background(int player_count, int paused, int resume);
void draw_info_box(BITMAP *dest, int p);
void draw_next_piece(BITMAP *dest, int shape, int x, int y);
void draw_changed_cells(BITMAP *dest, int p);
void draw_title_logo(BITMAP *dest);

#endif
