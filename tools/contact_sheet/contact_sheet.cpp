// Draws a contact sheet of the game's data as a PNG: four mock screens (main menu, a game,
// the key menu, the hall of fame), the blocks, the logo, every font's glyphs and the pictures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/allegro_data.h"
#include "../common/jpeg_memory.h"
#include "png_writer.h"

// Loads the game's datafile and seven JPEG backgrounds, draws mock screens from them and assembles
// everything on one sheet that is saved as a PNG. main sets the colour depth first, then fills
// main_data and pictures, which the drawing helpers read directly. Each mock is a new 640 x 480
// bitmap that main copies to the sheet and destroys.
enum { SHEET_W = 1310, SHEET_H = 1560, ALPHA = 119 };

static DATAFILE *main_data;
static BITMAP *pictures[7];

// The object's type is not checked, so k has to be the index of a font; this program uses 7, 11
// and 13.
static FONT *get_font(int k) { return (FONT *)main_data[k].dat; }

// Darkens a box of dest and frames it, with a blue title band of `title_h` pixels.
static void draw_box(BITMAP *dest, int x, int y, int w, int h, int title_h) {
  // One pixel larger than w x h because the frame's far lines lie at x + w and y + h, inside the
  // darkened area.
  BITMAP *area = create_bitmap(w + 1, h + 1), *black = create_bitmap(w + 1, h + 1);
  blit(dest, area, x, y, 0, 0, w + 1, h + 1);
  clear_to_color(black, 0);
  // The background copy is laid over black at 119 of 255, so it keeps about 47 percent of its
  // brightness: 255 comes out near 119.
  set_trans_blender(0, 0, 0, ALPHA);
  draw_trans_sprite(black, area, 0, 0);
  blit(black, dest, 0, 0, x, y, w + 1, h + 1);
  destroy_bitmap(area);
  destroy_bitmap(black);
  int white = makecol(255, 255, 255);
  vline(dest, x, y, y + h, white);
  vline(dest, x + w, y, y + h, white);
  hline(dest, x, y, x + w, white);
  hline(dest, x, y + h, x + w, white);
  if (title_h > 0) {
    hline(dest, x + 1, y + title_h, x + w - 1, white);
    // Fills only the rows between the top frame line and the separator, so neither is painted
    // over.
    for (int j = 1; j < title_h; j++) hline(dest, x + 1, y + j, x + w - 1, makecol(0, 0, 170));
  }
}

// A dialog laid out as the game lays its dialogs out: one title line, items below.
static void draw_dialog_mock(BITMAP *screen640, const char *const *lines, int count, FONT *title_font,
                             FONT *item_font, int highlight, int item_colour) {
  // The width comes from the widest line, each measured in the font it is drawn with. `highlight`
  // counts items without the title, so 0 means lines[1] and -1 highlights nothing.
  int th = text_height(title_font), ih = text_height(item_font), w = 0;
  for (int i = 0; i < count; i++) {
    int len = text_length(i == 0 ? title_font : item_font, lines[i]);
    if (len > w) w = len;
  }
  // The 10 extra pixels are split, 5 above the items and 5 below; a dialog with only a title has
  // none.
  int n = count - 1, h = th + n * ih + (n > 0 ? 10 : 0);
  // Centred on a 640 x 480 screen with 15 pixels at each side: text 200 wide gives a box of 230
  // starting at x = 205.
  int x = 320 - (w + 30) / 2, y = 240 - h / 2;
  draw_box(screen640, x, y, w + 30, h, th);
  textout_centre_ex(screen640, title_font, lines[0], 320, y, makecol(255, 255, 255), -1);
  for (int k = 0; k < n; k++)
    textout_centre_ex(screen640, item_font, lines[1 + k], 320, y + th + 5 + k * ih,
                      k == highlight ? makecol(255, 255, 255) : item_colour, -1);
}

static void draw_logo(BITMAP *dest) {
  BITMAP *logo = (BITMAP *)main_data[10].dat;
  int x = 320 - logo->w / 2;
  BITMAP *dark = create_bitmap(logo->w + 40, logo->h + 20), *copy = create_bitmap(logo->w, logo->h);
  clear_to_color(dark, 0);
  set_trans_blender(0, 0, 0, 128);
  // The dimmed area reaches 20 pixels past the logo at the sides and 10 above and below, hence 5
  // here and 15 for the logo.
  draw_trans_sprite(dest, dark, x - 20, 5);
  // draw_sprite needs a source of the destination's depth. The blit converts the logo, and
  // draw_sprite then skips the mask colour.
  blit(logo, copy, 0, 0, 0, 0, logo->w, logo->h);
  draw_sprite(dest, copy, x, 15);
  destroy_bitmap(dark);
  destroy_bitmap(copy);
}

static BITMAP *make_menu_mock() {
  BITMAP *s = create_bitmap(640, 480);
  blit(pictures[0], s, 0, 0, 0, 0, 640, 480);
  draw_logo(s);
  static const char *const lines[] = {"Main Menu", "Play Molvex", "Options", "Hall Of Fame", "Exit", "Resume Game"};
  draw_dialog_mock(s, lines, 6, get_font(11), get_font(11), 0, makecol(160, 160, 160));
  return s;
}

static BITMAP *make_game_mock(int picture) {
  BITMAP *s = create_bitmap(640, 480);
  blit(pictures[picture], s, 0, 0, 0, 0, 640, 480);
  int fields[2] = {45, 405}, boxes[2] = {262, 264};
  int box_y[2] = {31, 259};
  // A fixed seed makes the same heap on every run, so two sheets can be compared.
  unsigned seed = 12345;
  for (int p = 0; p < 2; p++) {
    int fx = fields[p], fy = 31;
    // Ten columns and 22 rows of 19 pixels make 190 x 418. Starting one pixel outside, the far
    // lines fall at fx + 190 and fy + 418, just past the last blocks.
    draw_box(s, fx - 1, fy - 1, 191, 419, 0);
    for (int r = 0; r < 22; r++)
      for (int c = 0; c < 10; c++) {
        seed = seed * 1103515245u + 12345u;
        int height = 6 + p * 3;
        // The first player's heap is 6 rows high and the second's 9, so it starts at row 16 or 13.
        // About eight cells in ten are filled, and the seed moves on for empty ones too.
        if (r >= 22 - height && ((seed >> 16) % 10) < 8)
          blit((BITMAP *)main_data[(seed >> 8) % 7].dat, s, 0, 0, fx + 19 * c, fy + 19 * r, 19, 19);
      }
    // a falling T piece
    int px = fx + 19 * 4, py = fy + 19 * 3;
    // Three blocks side by side, then one below the middle.
    for (int k = 0; k < 3; k++) blit((BITMAP *)main_data[6].dat, s, 0, 0, px + 19 * k, py, 19, 19);
    blit((BITMAP *)main_data[6].dat, s, 0, 0, px + 19, py + 19, 19, 19);
    int bx = boxes[p], by = box_y[p];
    draw_box(s, bx - 1, by - 1, 115, 191, 0);
    char text[64];
    int white = makecol(255, 255, 255);
    snprintf(text, sizeof text, "Player %d", p + 1);
    textout_centre_ex(s, get_font(11), text, bx + 57, by + 5, white, -1);
    // The four blocks run from bx + 19 to bx + 95, which centres them on bx + 57 like the texts.
    for (int k = 0; k < 4; k++) blit((BITMAP *)main_data[p ? 4 : 1].dat, s, 0, 0, bx + 28 + 19 * k - 9, by + 38 + 19 - 9, 19, 19);
    static const char *const labels[4] = {"Lines done = %d", "Lines left = %d", "Score = %d", "Level = %d"};
    const int values[2][4] = {{37, 3, 1240, 3}, {102, 8, 23480, 10}};
    for (int k = 0; k < 4; k++) {
      snprintf(text, sizeof text, labels[k], values[p][k]);
      textout_centre_ex(s, get_font(13), text, bx + 57, by + 120 + 16 * k, white, -1);
    }
  }
  return s;
}

static BITMAP *make_keys_mock() {
  BITMAP *s = create_bitmap(640, 480);
  blit(pictures[2], s, 0, 0, 0, 0, 640, 480);
  static const char *const lines[] = {
      "Define Keys Menu", "PLAYER 1", "Left : Left", "Right : Right", "Down : Down", "Rotate \x7f : Right Control",
      "Rotate \x80 : \x81", " ", "PLAYER 2", "Left : A", "Right : D", "Down : S", "Rotate \x7f : Left Control",
      "Rotate \x80 : Caps Lock"};
  // Item 5 is lines[6], the second "Rotate" line of player 1, since the title is not counted.
  draw_dialog_mock(s, lines, 14, get_font(11), get_font(11), 5, makecol(160, 160, 160));
  return s;
}

static BITMAP *make_hall_mock() {
  BITMAP *s = create_bitmap(640, 480);
  blit(pictures[5], s, 0, 0, 0, 0, 640, 480);
  static const char *const names[10] = {"Ursula Brightwater", "Player 1", "Kasimir", "Noor", "Tobiah Quell",
                                        "Mina", "Ojo", "Ferdinand Mellow", "Rue", "Lin"};
  std::vector<std::string> rows = {"Hall of Fame", "    Name                     Lines    Score"};
  for (int k = 0; k < 10; k++) {
    char row[64];
    // The made-up results fall evenly, from 140 lines and 14000 points in the first row to 32 and
    // 4100 in the tenth.
    snprintf(row, sizeof row, "%2d. %-21s     %3d     %5d", k + 1, names[k], 140 - 12 * k, 14000 - 1100 * k);
    rows.push_back(row);
  }
  // The pointers are taken only once `rows` is complete, because a later push_back could move the
  // strings and leave them dangling.
  std::vector<const char *> lines;
  for (const std::string &r : rows) lines.push_back(r.c_str());
  draw_dialog_mock(s, lines.data(), (int)lines.size(), get_font(11), get_font(7), -1, makecol(255, 255, 255));
  return s;
}

// Every glyph of a font, 32 to a row.
static int draw_font_table(BITMAP *dest, int x, int y, int k, const char *label) {
  int white = makecol(255, 255, 255);
  textout_ex(dest, get_font(13), label, x, y, makecol(255, 220, 120), -1);
  y += 14;
  FONT *f = get_font(k);
  // Four rows, starting at 32, 64, 96 and 128; the last holds just 128 and 129. The returned y is
  // where the next table can start.
  for (int first = 32; first <= 0x81; first += 32) {
    char line[40];
    int n = 0;
    for (int c = first; c < first + 32 && c <= 0x81; c++) line[n++] = (char)c;
    line[n] = 0;
    textout_ex(dest, f, line, x, y, white, -1);
    y += text_height(f) + 2;
  }
  return y + 6;
}

static PICTURE read_sheet(BITMAP *b) {
  PICTURE p;
  p.w = b->w;
  p.h = b->h;
  p.rgb.resize((size_t)p.w * p.h);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      // getr, getg and getb unpack by the current colour depth, so the bitmap has to have that
      // depth.
      int c = getpixel(b, x, y);
      p.rgb[(size_t)y * p.w + x] = (uint32_t)((getr(c) << 16) | (getg(c) << 8) | getb(c));
    }
  return p;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s RUN_FOLDER OUTPUT.png\n", argv[0]);
    return 2;
  }
  set_uformat(U_ASCII);  // 8-bit text, as the game uses: the glyphs above 0x7F are single bytes
  // SYSTEM_NONE does without a display, which is enough for memory bitmaps and datafiles.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  set_color_depth(32);
  // Loaded bitmaps keep their stored depth, so blocks and logo are converted by a blit before any
  // drawing call that needs matching depths.
  set_color_conversion(COLORCONV_NONE);
  std::string dir = argv[1];
  main_data = load_datafile((dir + "/molvex.dat").c_str());
  if (!main_data) {
    fprintf(stderr, "Unable to load %s/molvex.dat\n", dir.c_str());
    return 1;
  }
  for (int k = 0; k < 7; k++) {
    char name[256];
    // The part after # names an object inside the datafile, which pack_fopen opens like a file.
    snprintf(name, sizeof name, "%s/pictures.dat#BACKGROUND_%03d", dir.c_str(), k);
    BYTES jpeg;
    JPEG_FACTS facts;
    PICTURE pic;
    if (read_packfile_bytes(name, jpeg)) pic = decode_jpeg(jpeg, facts);
    // ok starts out false, so this one test catches both an object that could not be read and a
    // stream that could not be decoded.
    if (!facts.ok) {
      fprintf(stderr, "Unable to decode %s\n", name);
      return 1;
    }
    pictures[k] = make_bitmap_from_picture(pic);
  }
  BITMAP *sheet = create_bitmap(SHEET_W, SHEET_H);
  clear_to_color(sheet, makecol(40, 40, 48));
  BITMAP *mocks[4] = {make_menu_mock(), make_game_mock(4), make_keys_mock(), make_hall_mock()};
  for (int i = 0; i < 4; i++) {
    // Places the screens two by two at x 10 and 660, y 10 and 500. The lower pair ends at 980, so
    // the next section can start at 990.
    blit(mocks[i], sheet, 0, 0, 10 + (i % 2) * 650, 10 + (i / 2) * 490, 640, 480);
    destroy_bitmap(mocks[i]);
  }
  int y = 990;
  // blocks, three times their size, and the logo over a checkerboard to show its mask
  BITMAP *block = create_bitmap(19, 19);
  for (int k = 0; k < 7; k++) {
    // stretch_blit does not convert between depths, so the block passes through a bitmap of the
    // sheet's depth.
    blit((BITMAP *)main_data[k].dat, block, 0, 0, 0, 0, 19, 19);  // to the sheet's depth first
    stretch_blit(block, sheet, 0, 0, 19, 19, 10 + k * 64, y, 57, 57);
  }
  destroy_bitmap(block);
  BITMAP *logo = (BITMAP *)main_data[10].dat;
  // Tiles of 8 pixels alternate by the parity of column plus row: (0, 0) is dark, (8, 0) light and
  // (8, 8) dark.
  for (int cy = 0; cy < logo->h; cy += 8)
    for (int cx = 0; cx < logo->w; cx += 8)
      rectfill(sheet, 470 + cx, y + cy, 470 + cx + 7, y + cy + 7,
               ((cx + cy) / 8) % 2 ? makecol(200, 200, 200) : makecol(120, 120, 120));
  BITMAP *copy = create_bitmap(logo->w, logo->h);
  blit(logo, copy, 0, 0, 0, 0, logo->w, logo->h);
  draw_sprite(sheet, copy, 470, y);
  destroy_bitmap(copy);
  int ty = y + 70;
  ty = draw_font_table(sheet, 10, ty, 7, "font 7 (hall of fame)");
  ty = draw_font_table(sheet, 10, ty, 11, "font 11 (menus, titles, credits)");
  ty = draw_font_table(sheet, 10, ty, 13, "font 13 (information box)");
  for (int k = 0; k < 7; k++) {
    // Two columns 205 apart and rows 140 apart. The seventh picture starts at y 1410 and ends at
    // 1542, inside the sheet's 1560, and 176 x 132 keeps the 4:3 shape.
    int tx = 900 + (k % 2) * 205, tyy = y + (k / 2) * 140;
    stretch_blit(pictures[k], sheet, 0, 0, 640, 480, tx, tyy, 176, 132);
  }
  bool ok = write_png(argv[2], read_sheet(sheet));
  destroy_bitmap(sheet);
  for (BITMAP *b : pictures) destroy_bitmap(b);
  // The fonts, blocks and logo belong to the datafile and go with it, so nothing may use them
  // after this.
  unload_datafile(main_data);
  return ok ? 0 : 1;
}
