// Truecolour bitmaps made before the graphics mode brought into the mode's pixel layout.
#include "pixel_layout.h"

#include <cstdint>
#include <cstring>

// Copies Allegro's global colour shifts into a record, and later moves the colour fields of
// bitmaps in place from recorded shifts to the current ones. The first capture has to come before
// the graphics mode is set, because convert_datafile_pixels makes its own capture as the target. A
// second pass with the same old record would move the fields again.
void capture_pixel_layout(PIXEL_LAYOUT *layout)
{
    // Row order must match layout_index, which picks the row by depth.
    const int shifts[4][3] = {
        {_rgb_r_shift_15, _rgb_g_shift_15, _rgb_b_shift_15},
        {_rgb_r_shift_16, _rgb_g_shift_16, _rgb_b_shift_16},
        {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24},
        {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32},
    };
    memcpy(layout->shifts, shifts, sizeof shifts);
}

// Index of a truecolour depth in PIXEL_LAYOUT, or -1.
static int layout_index(int depth)
{
    switch (depth) {
    case 15: return 0;
    case 16: return 1;
    case 24: return 2;
    case 32: return 3;
    }
    return -1;
}

// Moves each colour field of one pixel from the old place to the new one;
// bits outside the three fields (alpha, the unused top bit) stay.
static uint32_t move_colour_fields(uint32_t pixel, const int *widths, const int *from, const int *to)
{
    uint32_t fields = 0, moved = 0;
    for (int c = 0; c < 3; c++) {
        uint32_t mask = (1u << widths[c]) - 1;
        fields |= mask << from[c];
        // At 16 bits with red going from shift 11 to 0, 0xF800 gives 31 and lands as 0x001F.
        moved |= ((pixel >> from[c]) & mask) << to[c];
    }
    // The old fields are cleared first; OR alone would mix old and new colours.
    return (pixel & ~fields) | moved;
}

void convert_bitmap_pixels(BITMAP *bitmap, const PIXEL_LAYOUT *from, const PIXEL_LAYOUT *to)
{
    static const int widths[4][3] = {{5, 5, 5}, {5, 6, 5}, {8, 8, 8}, {8, 8, 8}};
    int depth = bitmap_color_depth(bitmap);
    int k = layout_index(depth);
    // Other depths, such as 8-bit palette bitmaps, and unchanged shifts need no work.
    if (k < 0 || memcmp(from->shifts[k], to->shifts[k], sizeof from->shifts[k]) == 0)
        return;
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x < bitmap->w; x++) {
            // The underscored Allegro calls skip clipping, so the loop bounds alone keep x and y
            // inside the bitmap.
            uint32_t p;
            switch (depth) {
            case 15: p = (uint32_t)_getpixel15(bitmap, x, y); break;
            case 16: p = (uint32_t)_getpixel16(bitmap, x, y); break;
            case 24: p = (uint32_t)_getpixel24(bitmap, x, y); break;
            default: p = (uint32_t)_getpixel32(bitmap, x, y); break;
            }
            p = move_colour_fields(p, widths[k], from->shifts[k], to->shifts[k]);
            switch (depth) {
            case 15: _putpixel15(bitmap, x, y, (int)p); break;
            case 16: _putpixel16(bitmap, x, y, (int)p); break;
            case 24: _putpixel24(bitmap, x, y, (int)p); break;
            default: _putpixel32(bitmap, x, y, (int)p); break;
            }
        }
}

void convert_datafile_pixels(DATAFILE *data, const PIXEL_LAYOUT *before)
{
    PIXEL_LAYOUT now;
    capture_pixel_layout(&now);
    // A null datafile does nothing; DAT_END closes the array.
    for (DATAFILE *object = data; object && object->type != DAT_END; object++)
        if (object->type == DAT_BITMAP && object->dat)
            convert_bitmap_pixels((BITMAP *)object->dat, before, &now);
}
