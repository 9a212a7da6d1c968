// Draws the title logo: the letters of "ZELTO" built from bevelled blocks, with a
// hard drop shadow, on the library's mask colour.
#include "font_table.h"
#include "molvex_parts.h"

#include <cstring>

enum { LOGO_CELL = 14, LOGO_SHADOW = 4, LOGO_MARGIN = 2 };
static const uint32_t MASK_COLOUR = 0xFF00FF;

static void fill_cell(PICTURE &p, int x0, int y0, const PICTURE &block) {
  // The 19-pixel block picture shrunk to a cell by sampling.
  for (int y = 0; y < LOGO_CELL; y++)
    for (int x = 0; x < LOGO_CELL; x++) {
      int sx = x * BLOCK_SIZE / LOGO_CELL, sy = y * BLOCK_SIZE / LOGO_CELL;
      p.rgb[(y0 + y) * p.w + x0 + x] = block.rgb[sy * BLOCK_SIZE + sx];
    }
}

PICTURE make_title_logo() {
  const char *word = "ZELTO";
  const int letters = (int)strlen(word);
  const int cols = letters * 5 + (letters - 1);
  PICTURE p;
  p.w = cols * LOGO_CELL + LOGO_SHADOW + 2 * LOGO_MARGIN;
  p.h = 7 * LOGO_CELL + LOGO_SHADOW + 2 * LOGO_MARGIN;
  p.rgb.assign(p.w * p.h, MASK_COLOUR);
  // Two passes: the shadow of every cell first, then the cells over it.
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < letters; i++) {
      const char *const *rows = get_base_glyph(word[i]);
      PICTURE block = make_block_picture((i * 2 + 1) % BLOCK_COLOURS);
      for (int r = 0; r < 7; r++)
        for (int c = 0; c < 5; c++) {
          if (rows[r][c] != '#') continue;
          int x0 = LOGO_MARGIN + (i * 6 + c) * LOGO_CELL, y0 = LOGO_MARGIN + r * LOGO_CELL;
          if (pass == 0) {
            for (int y = 0; y < LOGO_CELL; y++)
              for (int x = 0; x < LOGO_CELL; x++)
                p.rgb[(y0 + y + LOGO_SHADOW) * p.w + x0 + x + LOGO_SHADOW] = 0x101018;
          } else {
            fill_cell(p, x0, y0, block);
          }
        }
    }
  return p;
}
