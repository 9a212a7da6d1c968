// The three fonts: mono glyphs for every character the game draws, a monospaced hall font,
// and sizes that keep every dialog and the information box on the 640 x 480 screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_test_helpers.h"

enum { HALL_FONT = 7, MENU_FONT = 11, COUNTER_FONT = 13 };

static FONT *get_font(int k) {
  static DATAFILE *data = nullptr;
  if (!data) {
    start_allegro_once();
    data = load_datafile(get_run_path("molvex.dat").c_str());
  }
  if (!data || data[k].type != DAT_FONT) return nullptr;
  return (FONT *)data[k].dat;
}

static bool has_glyph(FONT *f, int c) {
  for (int r = 0; r < get_font_ranges(f); r++)
    if (c >= get_font_range_begin(f, r) && c <= get_font_range_end(f, r)) return true;
  return false;
}

// Draws one character in red on black and counts the pixels; any other colour is a fault.
static int count_ink(FONT *f, int c, bool &only_red) {
  char text[2] = {(char)c, 0};
  BITMAP *b = create_bitmap(64, 64);
  clear_to_color(b, makecol(0, 0, 0));
  textout_ex(b, f, text, 0, 0, makecol(255, 0, 0), -1);
  int ink = 0;
  only_red = true;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      int p = getpixel(b, x, y);
      if (p == makecol(255, 0, 0))
        ink++;
      else if (p != makecol(0, 0, 0))
        only_red = false;
    }
  destroy_bitmap(b);
  return ink;
}

TEST(Fonts, EveryFontIsMonoAndHoldsPrintableAscii) {
  for (int k : {HALL_FONT, MENU_FONT, COUNTER_FONT}) {
    FONT *f = get_font(k);
    ASSERT_NE(f, nullptr) << "font " << k;
    EXPECT_TRUE(is_mono_font(f)) << "font " << k << " must take the caller's colour";
    for (int c = 32; c <= 126; c++) {
      ASSERT_TRUE(has_glyph(f, c)) << "font " << k << " lacks " << c;
      bool only_red;
      int ink = count_ink(f, c, only_red);
      EXPECT_TRUE(only_red) << "font " << k << " char " << c;
      if (c == ' ')
        EXPECT_EQ(ink, 0);
      else
        EXPECT_GT(ink, 0) << "font " << k << " char " << c << " draws nothing";
    }
  }
}

TEST(Fonts, MenuFontHasTheRotationArrowsAndTheKeyMarker) {
  FONT *f = get_font(MENU_FONT);
  ASSERT_NE(f, nullptr);
  std::vector<std::vector<int>> shapes;
  for (int c : {0x7F, 0x80, 0x81}) {
    ASSERT_TRUE(has_glyph(f, c)) << c;
    bool only_red;
    EXPECT_GT(count_ink(f, c, only_red), 10) << c;
    // keep the drawn picture to tell the three apart
    BITMAP *b = create_bitmap(40, 40);
    clear_to_color(b, 0);
    char text[2] = {(char)c, 0};
    textout_ex(b, f, text, 0, 0, makecol(255, 255, 255), -1);
    std::vector<int> px;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) px.push_back(getpixel(b, x, y) != 0);
    shapes.push_back(px);
    destroy_bitmap(b);
  }
  EXPECT_NE(shapes[0], shapes[1]);
  EXPECT_NE(shapes[0], shapes[2]);
  EXPECT_NE(shapes[1], shapes[2]);
  // the key row the menu shows while a key is awaited keeps its marker
  EXPECT_GT(text_length(f, "Rotate \x80 : \x81"), text_length(f, "Rotate \x80 : "));
}

TEST(Fonts, HallFontIsMonospaced) {
  FONT *f = get_font(HALL_FONT);
  ASSERT_NE(f, nullptr);
  int w = text_length(f, "0");
  for (int c = 32; c <= 126; c++) {
    char text[2] = {(char)c, 0};
    EXPECT_EQ(text_length(f, text), w) << "char " << c;
  }
}

// The largest box: W + 31 by H + 1 pixels, with H = title rows + item rows + 10.
static void expect_dialog_fits(const char *what, FONT *title, const std::vector<std::string> &titles, FONT *items,
                               const std::vector<std::string> &rows) {
  int w = 0;
  for (const std::string &t : titles) w = std::max(w, text_length(title, t.c_str()));
  for (const std::string &r : rows) w = std::max(w, text_length(items, r.c_str()));
  int h = (int)titles.size() * text_height(title) + (int)rows.size() * text_height(items) + (rows.empty() ? 0 : 10);
  EXPECT_LE(w + 31, 640) << what << " is too wide";
  EXPECT_LE(h + 1, 480) << what << " is too high";
}

TEST(Fonts, EveryDialogFitsTheScreen) {
  FONT *menu = get_font(MENU_FONT), *hall = get_font(HALL_FONT);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(hall, nullptr);
  // the quit jokes
  expect_dialog_fits("quit dialog", menu,
                     {"Winner Stays, Loser Quits", "Go Ahead. QUIT. See If I Care", "Don't Go. Your OS isn't fun !",
                      "Sure You Want to Exit This Fun Game ?", "Quit and I will format your hard disk",
                      "Exit and I will infect your computer with viruses"},
                     menu, {"Show Mercy !! Don't !!", "Quit and Format"});
  // the two-player key menu, the tallest, with the longest key names
  std::vector<std::string> keys = {"PLAYER 1"};
  static const char *const names[] = {"Right Control", "Left Control", "Print Screen", "Enter (Pad)", "Scroll Lock"};
  for (int i = 0; i < 5; i++) keys.push_back(std::string("Rotate \x80 : ") + names[i]);
  keys.push_back(" ");
  keys.push_back("PLAYER 2");
  for (int i = 0; i < 5; i++) keys.push_back(std::string("Rotate \x7f : ") + names[i]);
  expect_dialog_fits("two-player key menu", menu, {"Define Keys Menu"}, menu, keys);
  expect_dialog_fits("options menu", menu, {"Options Menu"}, menu,
                     {"Define Keys", "Adjust Keyboard Sensitivity", "Change Background : Off",
                      "Music Order : Sequential", "Alpha Level : 15", "Number of Voices : 64", "Sfx Volume : 15",
                      "Music Volume : 15"});
  expect_dialog_fits("undefined keys notice", menu, {"Some Keys Are Undefined", "Please define it"}, menu, {});
  // the hall of fame: a title in the menu font over a header and ten rows in the hall font
  std::vector<std::string> hall_rows = {"    Name                     Lines    Score"};
  for (int k = 1; k <= 10; k++) {
    char row[64];
    snprintf(row, sizeof row, "%2d. %-21s     %3d     %5d", k, "WWWWWWWWWWWWWWWWWWWW_", 999, 99999);
    hall_rows.push_back(row);
  }
  expect_dialog_fits("hall of fame", menu, {"Enter your name, Player 2"}, hall, hall_rows);
}

TEST(Fonts, InformationBoxTextsFitTheBox) {
  FONT *menu = get_font(MENU_FONT), *counter = get_font(COUNTER_FONT);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(counter, nullptr);
  // "Player %d" from y 5 must end above the next piece at y 38, inside the 114-pixel box
  EXPECT_LE(5 + text_height(menu), 38);
  EXPECT_LE(text_length(menu, "Player 2"), 112);
  // the counters stand 16 pixels apart and are centred in the box
  EXPECT_LE(text_height(counter), 16);
  for (const char *t : {"Lines done = 99999", "Lines left = 10", "Score = 9999999", "Level = 99"})
    EXPECT_LE(text_length(counter, t), 112) << t;
}
