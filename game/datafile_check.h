// The main datafile made safe to use: its structure walked before the library loads it, its objects' places checked, its bitmaps brought into the screen's pixel layout.
#ifndef ZELTO_GAME_DATAFILE_CHECK_H
#define ZELTO_GAME_DATAFILE_CHECK_H

#include <allegro.h>

// True when the datafile can be handed to load_datafile and to the lookup of
// an object by name ("file.dat#NAME"): every object is complete, its sizes
// are its true extent and its type is no end marker; bitmaps, samples and
// fonts hold the data their headers promise and can be drawn; and a packed
// file reads the same whatever was unpacked before it.
bool check_datafile(const char *name);
// -1 when the datafile holds the sixteen objects of molvex.dat in their
// places, else the index of the first missing or misplaced one.
int find_misplaced_object(const DATAFILE *data);
// What molvex.dat must hold at index (0..15): "bitmap", "font" or "sample".
const char *name_molvex_object_kind(int index);

// Where red, green and blue sit in a pixel of 15, 16, 24 and 32 bits.
// Allegro on X11 settles it only when a graphics mode is set, so bitmaps
// made before (the main datafile) must be brought into the mode's layout.
struct PIXEL_LAYOUT {
    int shifts[4][3];   // per depth 15, 16, 24, 32: red, green, blue shift
};
void capture_pixel_layout(PIXEL_LAYOUT *layout);
// Rewrites a truecolour bitmap's pixels from one layout into the other.
void convert_bitmap_pixels(BITMAP *bitmap, const PIXEL_LAYOUT *from, const PIXEL_LAYOUT *to);
// Every bitmap object of the datafile, from before into the current layout.
void convert_datafile_pixels(DATAFILE *data, const PIXEL_LAYOUT *before);

#endif
