// Draws the seven 19 x 19 block pictures: a bevelled, lit tile in each colour.
#include "molvex_parts.h"

#include <algorithm>
#include <cmath>

// Red, orange, yellow, green, cyan, blue, purple: far apart in hue and brightness.
static const uint32_t block_colours[BLOCK_COLOURS] = {
    0xE02828, 0xF08A1C, 0xEDD21E, 0x3CC83C, 0x22C8D8, 0x3050E8, 0xA83CD8,
};

uint32_t get_block_colour(int k) { return block_colours[((k % BLOCK_COLOURS) + BLOCK_COLOURS) % BLOCK_COLOURS]; }

static uint32_t scale_colour(uint32_t c, double f, double add) {
  int out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    double v = ((c >> shift) & 255) * f + add;
    int iv = (int)std::lround(std::min(255.0, std::max(0.0, v)));
    out |= iv << shift;
  }
  return (uint32_t)out;
}

PICTURE make_block_picture(int k) {
  const uint32_t base = get_block_colour(k);
  const int n = BLOCK_SIZE;
  PICTURE p;
  p.w = p.h = n;
  p.rgb.resize(n * n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      uint32_t c;
      int edge = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
      if (edge == 0) {
        // a dark rim, so that neighbouring blocks read as separate cells
        c = scale_colour(base, 0.30, 0);
      } else if (edge <= 2 && (x + y < n - 1 || (x < 3 && y < 3))) {
        // lit bevel on the top and left
        c = scale_colour(base, 0.75, edge == 1 ? 110 : 70);
        if (x + y == n - 1) c = base;
      } else if (edge <= 2) {
        // shaded bevel on the bottom and right
        c = scale_colour(base, edge == 1 ? 0.50 : 0.65, 0);
      } else {
        // the face: a soft light from the top left
        double t = (x + y - 6) / (double)(2 * n - 12);
        c = scale_colour(base, 1.08 - 0.25 * t, 12 * (1 - t));
      }
      p.rgb[y * n + x] = c;
    }
  // a small highlight spot
  p.rgb[4 * n + 4] = scale_colour(base, 0.4, 160);
  p.rgb[4 * n + 5] = scale_colour(base, 0.6, 100);
  p.rgb[5 * n + 4] = scale_colour(base, 0.6, 100);
  return p;
}
