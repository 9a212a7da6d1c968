// The menu song: a bright dance tune in A minor, eight channels, about a minute and a half.
#include "band.h"
#include "songs.h"

// Builds the menu song from four-bar sections of chords, tune and an optional second line.
// make_menu_song turns them into patterns with drum strings of its own choice, then lists the
// pattern numbers in playing order. A line's note lengths add up to 64 rows, rests included, and
// the second lines are written to fit the chords by hand, so both need care when a section
// changes.
static const CHORD AM = {"A4", 3, 7}, F = {"F4", 4, 7}, C = {"C5", 4, 7}, G = {"G4", 4, 7},
                   EM = {"E4", 3, 7}, DM = {"D4", 3, 7}, E = {"E4", 4, 7};

static const BAND_SECTION verse_1 = {
    {AM, F, C, G},
    "E6:4 A6:2 E6:2 C6:4 D6:2 E6:2  F6:6 E6:2 D6:4 C6:4  E6:4 G6:2 E6:2 C6:4 D6:2 E6:2  D6:8 B5:4 r:4",
    nullptr};
static const BAND_SECTION verse_2 = {
    {AM, F, C, G},
    "E6:4 A6:2 B6:2 C7:4 B6:2 A6:2  A6:6 G6:2 F6:4 E6:4  G6:4 E6:2 C6:2 E6:4 D6:2 C6:2  D6:6 E6:2 B5:6 r:2",
    nullptr};
// Bar three lands on EM, whose G is 3 semitones above E; the bridge uses E with G# instead.
static const BAND_SECTION chorus_1 = {
    {F, G, EM, AM},
    "C7:6 A6:2 F6:4 A6:4  B6:6 G6:2 D6:4 G6:4  B6:4 A6:4 G6:4 E6:4  A6:12 r:4",
    "F4:2 A4:2 C5:2 A4:2 F4:2 A4:2 C5:2 F5:2  G4:2 B4:2 D5:2 B4:2 G4:2 B4:2 D5:2 G5:2  "
    "E4:2 G4:2 B4:2 G4:2 E4:2 G4:2 B4:2 E5:2  A4:2 C5:2 E5:2 C5:2 A4:2 C5:2 E5:2 A5:2"};
static const BAND_SECTION chorus_2 = {
    {F, G, EM, AM},
    "C7:6 D7:2 C7:4 A6:4  D7:6 B6:2 G6:4 B6:4  E7:4 D7:4 B6:4 G6:4  A6:8 E6:4 A6:4",
    "F4:2 A4:2 C5:2 A4:2 F4:2 A4:2 C5:2 F5:2  G4:2 B4:2 D5:2 B4:2 G4:2 B4:2 D5:2 G5:2  "
    "E4:2 G4:2 B4:2 G4:2 E4:2 G4:2 B4:2 E5:2  A4:2 C5:2 E5:2 C5:2 A4:2 C5:2 E5:2 A5:2"};
// The verses once more, with a plucked line rippling under the tune.
static const char *const verse_ripple =
    "A4:2 E5:2 A5:2 E5:2 C5:2 E5:2 A5:2 E5:2  F4:2 C5:2 F5:2 C5:2 A4:2 C5:2 F5:2 C5:2  "
    "C5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C6:2 G5:2  G4:2 D5:2 G5:2 D5:2 B4:2 D5:2 G5:2 B5:2";
// An array member cannot be set from another array, so the chords are copied one by one. They and
// the tune follow any change in verse_1, but verse_ripple is fixed notes and does not. verse_1 has
// to be defined first, since its values are read while this is set up.
static const BAND_SECTION verse_1b = {{verse_1.chords[0], verse_1.chords[1], verse_1.chords[2], verse_1.chords[3]},
                                 verse_1.melody, verse_ripple};
static const BAND_SECTION verse_2b = {{verse_2.chords[0], verse_2.chords[1], verse_2.chords[2], verse_2.chords[3]},
                                 verse_2.melody, verse_ripple};
// The closing E has its third at 4 semitones, which is the G#6 of the tune and the G#5 of the
// second line.
static const BAND_SECTION bridge = {
    {DM, AM, F, E},
    "F6:2 A6:2 D7:4 C7:2 A6:2 F6:4  E6:2 A6:2 C7:4 B6:2 A6:2 E6:4  F6:2 A6:2 C7:4 D7:2 C7:2 A6:4  G#6:8 B6:4 E7:4",
    "D5:4 F5:4 A5:4 F5:4  C5:4 E5:4 A5:4 E5:4  C5:4 F5:4 A5:4 F5:4  B4:4 E5:4 G#5:4 B5:4"};
static const BAND_SECTION intro = {{AM, F, C, G}, nullptr, nullptr};

SONG make_menu_song() {
  SONG s;
  set_up_band(s, "Let's dance", 6, 125, TONE_PULSE);
  const char *four = "k...k...k...k...";
  // Thirteen beats four rows apart, then hits closing up from row 52; the last row stays empty
  // before the next pattern.
  const char *four_fill = "k...k...k...k...k...k...k...k...k...k...k...k...k...k.k.k.kkkkk.";
  const char *clap = "....s.......s...";
  const char *clap_fill = "....s.......s.......s.......s.......s.......s.......s...s.s.ssSS";
  const char *hats = "..h...h...h...h.";
  const char *hats_busy = "h.o.h.o.h.o.h.oH";

  // Both openings use the same section and differ only in the drum strings and the values after
  // them.
  int intro_a = add_band_section(s, intro, {four, nullptr, hats, false, 0});
  int intro_b = add_band_section(s, intro, {four, clap_fill, hats, true, 28});
  int v1 = add_band_section(s, verse_1, {four, clap, hats, true, 26});
  int v2 = add_band_section(s, verse_2, {four_fill, clap_fill, hats, true, 26});
  int c1 = add_band_section(s, chorus_1, {four, clap, hats_busy, true, 30});
  int c2 = add_band_section(s, chorus_2, {four_fill, clap_fill, hats_busy, true, 30});
  int v1b = add_band_section(s, verse_1b, {four, clap, hats_busy, true, 22});
  int v2b = add_band_section(s, verse_2b, {four_fill, clap_fill, hats_busy, true, 22});
  // Made after the second verses but played before them: the number returned matters, not the
  // order of these calls.
  int br = add_band_section(s, bridge, {"k.......k.......", "........s.......", hats, false, 24});
  int end = add_band_ending(s, AM, "A6", "A4:2 C5:2 E5:2 A5:2 C6:2 E6:2 A6:8");
  add_band_crash(s, c1);
  // c1 and c2 come round twice, so a change to either pattern is heard in both places.
  s.orders = {intro_a, intro_b, v1, v2, c1, c2, br, v1b, v2b, c1, c2, end};
  return s;
}
