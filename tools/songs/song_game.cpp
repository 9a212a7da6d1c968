// The song for playing: a driving tune in E minor at a quicker tempo, eight channels.
#include "band.h"
#include "songs.h"

// Builds the playing song as patterns plus a play order. Chords feed the sections, each pairing
// four chords with an optional tune and second line, and make_game_song turns each section and its
// drum strings into a pattern whose number goes into the order list. Sections are 64 rows, so note
// lengths in a line have to add up to 64, 16 to a bar.
static const CHORD EM = {"E4", 3, 7}, C = {"C5", 4, 7}, G = {"G4", 4, 7}, D = {"D4", 4, 7},
                   BM = {"B4", 3, 7}, AM = {"A4", 3, 7}, B = {"B4", 4, 7};

static const char *const ripple_verse =
    "E4:2 B4:2 E5:2 G5:2 E5:2 B4:2 G4:2 B4:2  C5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C5:2 E5:2  "
    "G4:2 D5:2 G5:2 B5:2 G5:2 D5:2 B4:2 D5:2  D5:2 A5:2 D6:2 A5:2 F#5:2 A5:2 D5:2 F#5:2";
// Each bar spells the chord chorus_1 has there (C, D, BM, EM), so a change of chord there needs
// new notes here.
static const char *const ripple_chorus =
    "C5:2 E5:2 G5:2 E5:2 C5:2 E5:2 G5:2 C6:2  D5:2 F#5:2 A5:2 F#5:2 D5:2 F#5:2 A5:2 D6:2  "
    "B4:2 D5:2 F#5:2 D5:2 B4:2 D5:2 F#5:2 B5:2  E5:2 G5:2 B5:2 G5:2 E5:2 G5:2 B5:2 E6:2";

static const BAND_SECTION intro = {{EM, C, G, D}, nullptr, nullptr};
static const BAND_SECTION verse_1 = {
    {EM, C, G, D},
    "B6:2 G6:2 E6:2 G6:2 B6:4 A6:2 G6:2  E6:2 G6:2 C7:4 B6:2 A6:2 G6:4  D6:2 G6:2 B6:4 A6:2 G6:2 D6:4  "
    "F#6:6 E6:2 D6:4 A5:4",
    nullptr};
static const BAND_SECTION verse_2 = {
    {EM, C, G, D},
    "B6:2 G6:2 E6:2 G6:2 B6:4 E7:4  D7:2 C7:2 B6:2 A6:2 G6:4 E6:4  G6:4 A6:2 B6:2 D7:4 B6:4  A6:8 F#6:4 D6:4",
    nullptr};
static const BAND_SECTION chorus_1 = {
    {C, D, BM, EM},
    "E7:4 D7:2 C7:2 G6:8  D7:4 C7:2 D7:2 A6:8  F#6:4 B6:4 D7:4 B6:4  E7:12 r:4",
    ripple_chorus};
// The last bar takes B, with its third 4 semitones up, not BM: D#7 in the tune and D#5 below are
// that third.
static const BAND_SECTION chorus_2 = {
    {AM, D, G, B},
    "C7:4 B6:2 A6:2 E6:8  D7:4 C7:2 A6:2 F#6:8  G6:4 B6:4 D7:4 G7:4  F#7:8 D#7:4 B6:4",
    "A4:2 C5:2 E5:2 C5:2 A4:2 C5:2 E5:2 A5:2  D5:2 F#5:2 A5:2 F#5:2 D5:2 F#5:2 A5:2 D6:2  "
    "G4:2 B4:2 D5:2 B4:2 G4:2 B4:2 D5:2 G5:2  B4:2 D#5:2 F#5:2 D#5:2 B4:2 D#5:2 F#5:2 B5:2"};
static const BAND_SECTION bridge = {
    {AM, EM, C, B},
    "A6:8 C7:8  B6:8 G6:8  C7:8 E7:8  D#7:8 F#7:8",
    "A4:4 E5:4 A5:4 E5:4  E4:4 B4:4 E5:4 B4:4  C5:4 G5:4 C6:4 G5:4  B4:4 F#5:4 B5:4 D#6:4"};
// Shares the tune text of verse_1, so it must stay below it; the chords are written out again and
// do not follow a change there.
static const BAND_SECTION verse_1b = {{EM, C, G, D}, verse_1.melody, ripple_verse};
static const BAND_SECTION verse_2b = {{EM, C, G, D}, verse_2.melody, ripple_verse};

SONG make_game_song() {
  SONG s;
  set_up_band(s, "Tumbling down", 6, 140, TONE_SAW);
  const char *drive = "k...k...k...k.k.";
  // Three plain bars, then a fourth with hits on rows 56, 58 and 60 to 63 that leads into the next
  // section.
  const char *drive_fill = "k...k...k...k.k.k...k...k...k.k.k...k...k...k.k.k...k...k.k.kkkk";
  const char *snare = "....s.......s...";
  const char *snare_fill = "....s.......s.......s.......s.......s.......s.......s...s.s.sSsS";
  const char *ticks = "hHhHhHhHhHhHhHhH";
  const char *ticks_open = "hHoHhHoHhHoHhHoH";

  int intro_a = add_band_section(s, intro, {drive, nullptr, ticks, true, 0});
  int intro_b = add_band_section(s, intro, {drive, snare_fill, ticks, true, 26});
  int v1 = add_band_section(s, verse_1, {drive, snare, ticks, true, 24});
  int v2 = add_band_section(s, verse_2, {drive_fill, snare_fill, ticks, true, 24});
  int c1 = add_band_section(s, chorus_1, {drive, snare, ticks_open, true, 28});
  int c2 = add_band_section(s, chorus_2, {drive_fill, snare_fill, ticks_open, true, 28});
  int br = add_band_section(s, bridge, {"k.......k.......", "........s.......", ticks, false, 22});
  int v1b = add_band_section(s, verse_1b, {drive, snare, ticks_open, true, 20});
  int v2b = add_band_section(s, verse_2b, {drive_fill, snare_fill, ticks_open, true, 20});
  int end = add_band_ending(s, EM, "E7", "E4:2 G4:2 B4:2 E5:2 G5:2 B5:2 E6:8");
  // The crash belongs to the pattern, not to a place in the order, so it returns on all three
  // passes of c1.
  add_band_crash(s, c1);
  add_band_crash(s, br);
  // Repeats cost no new patterns: ten patterns fill fourteen orders.
  s.orders = {intro_a, intro_b, v1, v2, c1, c2, br, v1b, v2b, c1, c2, c1, c2, end};
  return s;
}
