// molvex.dat: the sixteen objects by position, the blocks, the logo's mask and the samples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "data_test_helpers.h"

// Loads molvex.dat once and checks its objects by index: types and block sizes first, then block
// colours, the logo's mask and the sound levels. The last test runs the data tools again and
// compares their files byte by byte with those in the run folder. The loaded datafile stays in
// memory and is shared by the tests, which only read it. Later tests cast dat without looking at
// the type, so they rely on the order that the first test checks.
static DATAFILE *get_main_data() {
  static DATAFILE *data = nullptr;
  if (!data) {
    start_allegro_once();
    data = load_datafile(get_run_path("molvex.dat").c_str());
  }
  return data;
}

TEST(MainDatafile, HoldsTheSixteenObjectsInTheGamesOrder) {
  DATAFILE *d = get_main_data();
  ASSERT_NE(d, nullptr);
  static const int types[16] = {DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP,
                                DAT_BITMAP, DAT_FONT,   DAT_SAMPLE, DAT_SAMPLE, DAT_BITMAP, DAT_FONT,
                                DAT_SAMPLE, DAT_FONT,   DAT_SAMPLE, DAT_SAMPLE};
  // The array carries no length, only a closing DAT_END entry. Counting first keeps the loops
  // below from indexing past it; extra objects after the sixteenth are accepted.
  int count = 0;
  while (d[count].type != DAT_END) count++;
  ASSERT_GE(count, 16);
  for (int k = 0; k < 16; k++) {
    EXPECT_EQ(d[k].type, types[k]) << "object " << k;
    EXPECT_NE(d[k].dat, nullptr) << "object " << k;
  }
  for (int k = 0; k < 7; k++) {
    BITMAP *b = (BITMAP *)d[k].dat;
    EXPECT_EQ(b->w, 19) << "block " << k;
    EXPECT_EQ(b->h, 19) << "block " << k;
    // stored in truecolour, so that the game's blit converts it to any screen depth
    EXPECT_GE(bitmap_color_depth(b), 15) << "block " << k;
  }
}

// Mean colour of a block's face (inside the bevel).
static void get_face_colour(BITMAP *b, double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  int n = 0;
  // Covers x and y 4..14, so 11 x 11 = 121 pixels, leaving out four on each side of the 19 x 19
  // block.
  for (int y = 4; y < 15; y++)
    for (int x = 4; x < 15; x++) {
      int c = getpixel(b, x, y);
      int depth = bitmap_color_depth(b);
      rgb[0] += getr_depth(depth, c);
      rgb[1] += getg_depth(depth, c);
      rgb[2] += getb_depth(depth, c);
      n++;
    }
  for (int i = 0; i < 3; i++) rgb[i] /= n;
}

static double get_brightness(BITMAP *b, int x, int y) {
  int depth = bitmap_color_depth(b), c = getpixel(b, x, y);
  // The weights add up to 1, so the result stays within 0..255; pure green (0, 255, 0) gives
  // 150.45.
  return 0.3 * getr_depth(depth, c) + 0.59 * getg_depth(depth, c) + 0.11 * getb_depth(depth, c);
}

TEST(MainDatafile, BlocksHaveSevenDistinctColoursAndADarkRim) {
  DATAFILE *d = get_main_data();
  ASSERT_NE(d, nullptr);
  double face[7][3];
  for (int k = 0; k < 7; k++) get_face_colour((BITMAP *)d[k].dat, face[k]);
  for (int a = 0; a < 7; a++)
    for (int b = a + 1; b < 7; b++) {
      // Straight-line distance in RGB: faces (200, 0, 0) and (200, 50, 30) are about 58 apart and
      // would fail.
      double dist = std::sqrt(std::pow(face[a][0] - face[b][0], 2) + std::pow(face[a][1] - face[b][1], 2) +
                              std::pow(face[a][2] - face[b][2], 2));
      EXPECT_GT(dist, 60.0) << "blocks " << a << " and " << b << " look alike";
    }
  // The outermost ring is darker than the face on every side, so neighbours read as cells.
  for (int k = 0; k < 7; k++) {
    BITMAP *b = (BITMAP *)d[k].dat;
    // Pixel (9, 9) is the exact middle of 0..18. The comparisons are strict, so a rim pixel as
    // bright as the centre fails.
    double centre = get_brightness(b, 9, 9);
    for (int i = 0; i < 19; i++) {
      EXPECT_LT(get_brightness(b, i, 0), centre) << "block " << k;
      EXPECT_LT(get_brightness(b, i, 18), centre) << "block " << k;
      EXPECT_LT(get_brightness(b, 0, i), centre) << "block " << k;
      EXPECT_LT(get_brightness(b, 18, i), centre) << "block " << k;
    }
  }
}

TEST(MainDatafile, LogoFitsAboveTheMenuAndShowsThePictureAroundItsLetters) {
  DATAFILE *d = get_main_data();
  ASSERT_NE(d, nullptr);
  BITMAP *logo = (BITMAP *)d[10].dat;
  // drawn at y 15 over a box 40 pixels wider, above the centred main menu
  EXPECT_LE(logo->w + 40, 640);
  EXPECT_GE(logo->w, 200);
  EXPECT_LE(logo->h, 150);
  int masked = 0, drawn = 0;
  for (int y = 0; y < logo->h; y++)
    for (int x = 0; x < logo->w; x++) (getpixel(logo, x, y) == bitmap_mask_color(logo) ? masked : drawn)++;
  // Each kind must cover more than a fifth of the area: a 300 x 100 logo needs over 6000 masked
  // and over 6000 drawn pixels.
  EXPECT_GT(masked, logo->w * logo->h / 5);
  EXPECT_GT(drawn, logo->w * logo->h / 5);
  // the corners show the picture behind
  EXPECT_EQ(getpixel(logo, 0, 0), bitmap_mask_color(logo));
  EXPECT_EQ(getpixel(logo, logo->w - 1, logo->h - 1), bitmap_mask_color(logo));
  // The mask stays the mask when the game copies the logo to its screen depth.
  for (int screen_depth : {15, 16, 24, 32}) {
    BITMAP *copy = create_bitmap_ex(screen_depth, logo->w, logo->h);
    ASSERT_NE(copy, nullptr);
    blit(logo, copy, 0, 0, 0, 0, logo->w, logo->h);
    // The mask's pixel value depends on the colour depth, so the copy is compared with its own
    // mask colour, not the logo's.
    EXPECT_EQ(getpixel(copy, 0, 0), bitmap_mask_color(copy)) << screen_depth << " bits";
    destroy_bitmap(copy);
  }
}

struct SOUND_CASE {
  int index;
  const char *moment;
  double shortest, longest;  // seconds
};

TEST(MainDatafile, SamplesAreShortAudibleAndUnclipped) {
  DATAFILE *d = get_main_data();
  ASSERT_NE(d, nullptr);
  static const SOUND_CASE cases[] = {
      {8, "piece lands", 0.03, 0.4}, {9, "quit", 0.4, 1.8},          {12, "rotation", 0.01, 0.25},
      {14, "rows cleared", 0.1, 1.2}, {15, "game lost", 0.5, 2.5},
  };
  for (const SOUND_CASE &c : cases) {
    SAMPLE *s = (SAMPLE *)d[c.index].dat;
    // The loop below reads len values, which covers the whole sound only when each frame holds one
    // value.
    ASSERT_EQ(s->stereo, 0) << c.moment;
    double seconds = (double)s->len / s->freq;
    EXPECT_GE(seconds, c.shortest) << c.moment;
    EXPECT_LE(seconds, c.longest) << c.moment;
    double peak = 0, sum = 0;
    for (unsigned long i = 0; i < s->len; i++) {
      // Allegro keeps samples unsigned, with silence at 128 or 32768. In 8 bits, 0 becomes -1 and
      // 255 about 0.992, so both extremes fail the peak limit.
      double v = s->bits == 16 ? (((uint16_t *)s->data)[i] - 32768.0) / 32768.0
                               : (((uint8_t *)s->data)[i] - 128.0) / 128.0;
      peak = std::max(peak, std::fabs(v));
      sum += v * v;
    }
    EXPECT_LT(peak, 0.99) << c.moment << " clips";
    EXPECT_GT(std::sqrt(sum / s->len), 0.03) << c.moment << " is nearly silent";
  }
}

// The tools make the same bytes every time, so every build tree holds the same data.
TEST(DataTools, WriteTheSameFilesAgain) {
  struct TOOL_CASE {
    const char *command;
    std::vector<const char *> files;
  };
  // A writable array, because mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/zelto-data-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string dir = folder;
  const TOOL_CASE tools[] = {
      {MAKE_MOLVEX, {"molvex.dat"}},
      {MAKE_PICTURES, {"pictures.dat"}},
      {MAKE_SONGS, {"letsdanc.s3m", "starwars.mod", "tumbling.s3m"}},
  };
  for (const TOOL_CASE &t : tools) {
    // With leak detection on, a leak in a sanitizer build of the tool would give a non-zero exit
    // status and fail the test.
    std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + t.command;
    for (const char *f : t.files) command += " " + dir + "/" + f;
    ASSERT_EQ(system(command.c_str()), 0) << command;
    for (const char *f : t.files) {
      std::ifstream a(dir + "/" + f, std::ios::binary), b(get_run_path(f), std::ios::binary);
      std::vector<char> fresh((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
      std::vector<char> built((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
      // Two unreadable files would both give empty vectors and compare equal, so emptiness is
      // checked separately.
      EXPECT_FALSE(fresh.empty()) << f;
      EXPECT_TRUE(fresh == built) << f << " differs from the one in the run folder";
      remove((dir + "/" + f).c_str());
    }
  }
  // rmdir removes only an empty folder, which is why each file is deleted in the loop first.
  rmdir(folder);
}
