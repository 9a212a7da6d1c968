// Truecolour bitmaps made before the graphics mode brought into the mode's pixel layout.
#ifndef ZELTO_GAME_PIXEL_LAYOUT_H
#define ZELTO_GAME_PIXEL_LAYOUT_H

#include <allegro.h>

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
