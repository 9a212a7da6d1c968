// A memory-only game for tests: Allegro without a display, a stand-in main datafile, a screen bitmap and pictures.
#ifndef ZELTO_TESTS_GAME_FIXTURE_H
#define ZELTO_TESTS_GAME_FIXTURE_H

#include <allegro.h>
#include <string>

// Flat colour of block picture k (0..6) and of background picture k (0..6).
void block_colour(int k, int *r, int *g, int *b);
void picture_colour(int k, int *r, int *g, int *b);

// Installs Allegro without a system driver (once), sets the depth, makes the
// stand-in main datafile (flat blocks, the built-in font, silent samples, a
// logo), the work bitmaps, a memory bitmap as the screen, and chdirs into a
// fresh folder holding pictures.dat with seven flat 640 x 480 pictures.
void set_up_memory_game(int depth);
// Frees what set_up_memory_game made and removes the folder.
void tear_down_memory_game(void);

// The pixel of a bitmap as r, g, b.
void read_pixel(BITMAP *bmp, int x, int y, int *r, int *g, int *b);
bool is_pixel_near(BITMAP *bmp, int x, int y, int r, int g, int b, int tolerance);

#endif
