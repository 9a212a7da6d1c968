// JPEG pictures read through Allegro's packed files into bitmaps of the current colour depth.
#ifndef ZELTO_PICLOAD_JPEG_LOADER_H
#define ZELTO_PICLOAD_JPEG_LOADER_H

#include <allegro.h>
#include <stdint.h>

// What the caller asks of one decode.
struct JPEG_OPTIONS {
    int32_t grayscale;     // exactly 1: grey output
    int32_t scale;         // 2, 4 or 8: that fraction of the size; anything else: full size
    int32_t fast;          // exactly 1: fast DCT, no fancy upsampling, no block smoothing
    int32_t first_color;   // 8-bit colour output: first palette index used
    int32_t num_colors;    // 8-bit colour output: colours asked of the quantiser
};

// A new bitmap the caller owns, or null. pal is written only at 8 bits.
BITMAP *load_jpeg_ex(const char *filename, RGB *pal, JPEG_OPTIONS options);
// load_jpeg_ex with {0, 1, 0, 0, 256}.
BITMAP *load_jpeg(const char *filename, RGB *pal);

#endif
