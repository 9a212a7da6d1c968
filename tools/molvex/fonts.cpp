// Makes the three mono fonts from the base glyphs: smoothed double size, bold, and plain.
#include "font_table.h"
#include "molvex_parts.h"

#include <cstring>

// A glyph cut from the base table; the space gets a fixed narrow width.
static GLYPH get_trimmed_glyph(int c, bool trim) {
  const char *const *rows = get_base_glyph(c);
  int w = (int)strlen(rows[0]);
  int left = 0, right = w - 1;
  if (trim) {
    left = w;
    right = -1;
    for (int y = 0; y < BASE_GLYPH_ROWS; y++)
      for (int x = 0; x < w; x++)
        if (rows[y][x] == '#') {
          if (x < left) left = x;
          if (x > right) right = x;
        }
    if (right < left) {  // blank glyph
      left = 0;
      right = 2;
    }
  }
  GLYPH g;
  g.w = right - left + 1;
  g.h = BASE_GLYPH_ROWS;
  g.ink.assign(g.w * g.h, 0);
  for (int y = 0; y < g.h; y++)
    for (int x = left; x <= right; x++)
      if (x < w) g.ink[y * g.w + (x - left)] = rows[y][x] == '#';
  return g;
}

static int get_ink(const GLYPH &g, int x, int y) {
  if (x < 0 || y < 0 || x >= g.w || y >= g.h) return 0;
  return g.ink[y * g.w + x];
}

// Doubles a glyph and rounds its diagonals: each pixel becomes four, and a corner
// takes its two neighbours' value where they agree (the classic 2x pixel-art rule).
static GLYPH scale_smooth(const GLYPH &g) {
  GLYPH s;
  s.w = g.w * 2;
  s.h = g.h * 2;
  s.ink.assign(s.w * s.h, 0);
  for (int y = 0; y < g.h; y++)
    for (int x = 0; x < g.w; x++) {
      int p = get_ink(g, x, y);
      int a = get_ink(g, x, y - 1), b = get_ink(g, x + 1, y);
      int c = get_ink(g, x - 1, y), d = get_ink(g, x, y + 1);
      int e0 = (c == a && c != d && a != b) ? a : p;
      int e1 = (a == b && a != c && b != d) ? b : p;
      int e2 = (d == c && d != b && c != a) ? c : p;
      int e3 = (b == d && b != a && d != c) ? d : p;
      s.ink[(2 * y) * s.w + 2 * x] = (uint8_t)e0;
      s.ink[(2 * y) * s.w + 2 * x + 1] = (uint8_t)e1;
      s.ink[(2 * y + 1) * s.w + 2 * x] = (uint8_t)e2;
      s.ink[(2 * y + 1) * s.w + 2 * x + 1] = (uint8_t)e3;
    }
  return s;
}

// Thickens every vertical stroke by one pixel to the right.
static GLYPH make_bold(const GLYPH &g) {
  GLYPH b;
  b.w = g.w + 1;
  b.h = g.h;
  b.ink.assign(b.w * b.h, 0);
  for (int y = 0; y < g.h; y++)
    for (int x = 0; x < b.w; x++) b.ink[y * b.w + x] = (uint8_t)(get_ink(g, x, y) | get_ink(g, x - 1, y));
  return b;
}

// Places a glyph in a cell of cell_w x (top + h + bottom) pixels at column left.
static GLYPH place_in_cell(const GLYPH &g, int cell_w, int left, int top, int bottom) {
  GLYPH c;
  c.w = cell_w;
  c.h = g.h + top + bottom;
  c.ink.assign(c.w * c.h, 0);
  for (int y = 0; y < g.h; y++)
    for (int x = 0; x < g.w; x++)
      if (x + left >= 0 && x + left < cell_w) c.ink[(y + top) * c.w + x + left] = g.ink[y * g.w + x];
  return c;
}

struct FONT_STYLE {
  bool smooth;     // doubled and rounded
  bool bold;
  int mono_width;  // cell width of a monospaced font, 0 for proportional
  int spacing;     // blank columns after a proportional glyph
  int top, bottom; // blank rows above and below
};

static MONO_FONT make_font(const FONT_STYLE &st) {
  MONO_FONT f;
  f.first = BASE_FIRST_CHAR;
  for (int c = BASE_FIRST_CHAR; c <= BASE_LAST_CHAR; c++) {
    GLYPH g = get_trimmed_glyph(c, true);
    if (st.smooth) g = scale_smooth(g);
    if (st.bold) g = make_bold(g);
    if (st.mono_width > 0)
      g = place_in_cell(g, st.mono_width, (st.mono_width - g.w) / 2, st.top, st.bottom);
    else
      g = place_in_cell(g, g.w + st.spacing, 0, st.top, st.bottom);
    f.glyphs.push_back(g);
  }
  return f;
}

MONO_FONT make_hall_font() { return make_font({true, false, 12, 0, 1, 1}); }
MONO_FONT make_menu_font() { return make_font({true, true, 0, 2, 1, 1}); }
MONO_FONT make_counter_font() { return make_font({false, false, 0, 1, 1, 1}); }
