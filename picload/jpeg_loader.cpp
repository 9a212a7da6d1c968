// JPEG pictures read through Allegro's packed files into bitmaps of the current colour depth.
#include "jpeg_loader.h"

BITMAP *load_jpeg_ex(const char *filename, RGB *pal, JPEG_OPTIONS options)
{
    return nullptr;
}

BITMAP *load_jpeg(const char *filename, RGB *pal)
{
    JPEG_OPTIONS defaults = {0, 1, 0, 0, 256};
    return load_jpeg_ex(filename, pal, defaults);
}
