// The hand-drawn base glyphs that every font of the main datafile is made from.
#pragma once

// Nine rows per glyph: rows 0-6 hold capitals and digits, rows 7-8 descenders.
enum { BASE_GLYPH_ROWS = 9, BASE_FIRST_CHAR = 32, BASE_LAST_CHAR = 0x81 };

// Rows of character c ('#' = ink, '.' = paper); every row of a glyph has the same
// width. Null for a character outside BASE_FIRST_CHAR..BASE_LAST_CHAR.
const char *const *get_base_glyph(int c);
