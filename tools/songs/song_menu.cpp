// The menu song: a bright dance tune in A minor, eight channels, about a minute and a half.
#include "instruments.h"
#include "score.h"
#include "songs.h"

// The most needed parts first: with few voices the player sounds only the first channels.
enum { CH_LEAD, CH_BASS, CH_KICK, CH_SNARE, CH_CHORDS, CH_HATS, CH_PLUCK, CH_ECHO, CHANNELS };
enum { I_KICK = 1, I_SNARE, I_CLOSED_HAT, I_OPEN_HAT, I_BASS, I_LEAD, I_CHORD, I_PLUCK, I_CRASH };

static const double DRUM_RATE = 22050;
// Rates that play middle C: a 32-frame period then sounds the note as written, a
// 64-frame one an octave lower; the lead is written an octave above where it sounds.
static const int TONE64_C2SPD = 16744;
static const int TONE32_C2SPD = 8372;
static const int LEAD_C2SPD = 4186;

// Drums play at middle C, the rate they were made at.
static const DRUM_KEY drum_keys[] = {
    {'k', I_KICK, "C4", 64},       {'K', I_KICK, "C4", 44},       {'s', I_SNARE, "C4", 52},
    {'S', I_SNARE, "C4", 30},      {'h', I_CLOSED_HAT, "C4", 30}, {'H', I_CLOSED_HAT, "C4", 18},
    {'o', I_OPEN_HAT, "C4", 28},   {'c', I_CRASH, "C4", 44},
};
static const int DRUM_KEY_COUNT = sizeof drum_keys / sizeof drum_keys[0];

// Four chords of a section, one per bar.
struct SECTION {
  CHORD chords[4];
  const char *melody;  // 64 rows, or null
  const char *pluck;   // 64 rows, or null
};

static const CHORD AM = {"A4", 3, 7}, F = {"F4", 4, 7}, C = {"C5", 4, 7}, G = {"G4", 4, 7},
                   EM = {"E4", 3, 7}, DM = {"D4", 3, 7}, E = {"E4", 4, 7};

static const SECTION verse_1 = {
    {AM, F, C, G},
    "E6:4 A6:2 E6:2 C6:4 D6:2 E6:2  F6:6 E6:2 D6:4 C6:4  E6:4 G6:2 E6:2 C6:4 D6:2 E6:2  D6:8 B5:4 r:4",
    nullptr};
static const SECTION verse_2 = {
    {AM, F, C, G},
    "E6:4 A6:2 B6:2 C7:4 B6:2 A6:2  A6:6 G6:2 F6:4 E6:4  G6:4 E6:2 C6:2 E6:4 D6:2 C6:2  D6:6 E6:2 B5:6 r:2",
    nullptr};
static const SECTION chorus_1 = {
    {F, G, EM, AM},
    "C7:6 A6:2 F6:4 A6:4  B6:6 G6:2 D6:4 G6:4  B6:4 A6:4 G6:4 E6:4  A6:12 r:4",
    "F4:2 A4:2 C5:2 A4:2 F4:2 A4:2 C5:2 F5:2  G4:2 B4:2 D5:2 B4:2 G4:2 B4:2 D5:2 G5:2  "
    "E4:2 G4:2 B4:2 G4:2 E4:2 G4:2 B4:2 E5:2  A4:2 C5:2 E5:2 C5:2 A4:2 C5:2 E5:2 A5:2"};
static const SECTION chorus_2 = {
    {F, G, EM, AM},
    "C7:6 D7:2 C7:4 A6:4  D7:6 B6:2 G6:4 B6:4  E7:4 D7:4 B6:4 G6:4  A6:8 E6:4 A6:4",
    "F4:2 A4:2 C5:2 A4:2 F4:2 A4:2 C5:2 F5:2  G4:2 B4:2 D5:2 B4:2 G4:2 B4:2 D5:2 G5:2  "
    "E4:2 G4:2 B4:2 G4:2 E4:2 G4:2 B4:2 E5:2  A4:2 C5:2 E5:2 C5:2 A4:2 C5:2 E5:2 A5:2"};
// The verses once more, with a plucked line rippling under the tune.
static const char *const verse_ripple =
    "A4:2 E5:2 A5:2 E5:2 C5:2 E5:2 A5:2 E5:2  F4:2 C5:2 F5:2 C5:2 A4:2 C5:2 F5:2 C5:2  "
    "C5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C6:2 G5:2  G4:2 D5:2 G5:2 D5:2 B4:2 D5:2 G5:2 B5:2";
static const SECTION verse_1b = {verse_1.chords[0], verse_1.chords[1], verse_1.chords[2], verse_1.chords[3],
                                 verse_1.melody, verse_ripple};
static const SECTION verse_2b = {verse_2.chords[0], verse_2.chords[1], verse_2.chords[2], verse_2.chords[3],
                                 verse_2.melody, verse_ripple};
static const SECTION bridge = {
    {DM, AM, F, E},
    "F6:2 A6:2 D7:4 C7:2 A6:2 F6:4  E6:2 A6:2 C7:4 B6:2 A6:2 E6:4  F6:2 A6:2 C7:4 D7:2 C7:2 A6:4  G#6:8 B6:4 E7:4",
    "D5:4 F5:4 A5:4 F5:4  C5:4 E5:4 A5:4 E5:4  C5:4 F5:4 A5:4 F5:4  B4:4 E5:4 G#5:4 B5:4"};
static const SECTION intro = {{AM, F, C, G}, nullptr, nullptr};

// Octave-jumping eighth notes on each bar's root.
static void place_bass(SONG &s, int p, const SECTION &sec, bool full) {
  for (int bar = 0; bar < 4; bar++) {
    int root = parse_note(sec.chords[bar].root) - 12 * 1;  // an octave below the chord, sounding lower still
    for (int k = 0; k < 8; k++) {
      if (!full && (k % 2)) continue;
      SONG_CELL &c = get_cell(s, p, bar * 16 + k * 2, CH_BASS);
      c.note = root + ((k % 2) ? 12 : 0);
      c.instrument = I_BASS;
      c.volume = (k % 2) ? 40 : 54;
    }
  }
}

static void place_chords(SONG &s, int p, const SECTION &sec, int volume) {
  for (int bar = 0; bar < 4; bar++)
    place_arpeggio_bar(s, p, CH_CHORDS, bar * 16, sec.chords[bar], "x--.x-..x--.x-x-", I_CHORD, volume);
}

// A pattern of the song: drums (grid), bass, chords, and the section's lines.
static int add_section(SONG &s, const SECTION &sec, const char *drums_kick, const char *drums_snare,
                       const char *drums_hats, bool full_bass, int chord_volume) {
  int p = add_pattern(s);
  if (drums_kick) place_drums(s, p, CH_KICK, drums_kick, drum_keys, DRUM_KEY_COUNT);
  if (drums_snare) place_drums(s, p, CH_SNARE, drums_snare, drum_keys, DRUM_KEY_COUNT);
  if (drums_hats) place_drums(s, p, CH_HATS, drums_hats, drum_keys, DRUM_KEY_COUNT);
  place_bass(s, p, sec, full_bass);
  if (chord_volume > 0) place_chords(s, p, sec, chord_volume);
  if (sec.melody) {
    place_line(s, p, CH_LEAD, 0, sec.melody, I_LEAD, 46, 6);
    place_echo(s, p, CH_LEAD, CH_ECHO, 3, 16);
  }
  if (sec.pluck) place_line(s, p, CH_PLUCK, 0, sec.pluck, I_PLUCK, 34, 0);
  return p;
}

// The last pattern: the tonic chord rings out and everything fades.
static int add_ending(SONG &s) {
  int p = add_pattern(s);
  place_drums(s, p, CH_KICK, "k...............................................................",
              drum_keys, DRUM_KEY_COUNT);
  place_drums(s, p, CH_HATS, "c...............................................................",
              drum_keys, DRUM_KEY_COUNT);
  SONG_CELL &b = get_cell(s, p, 0, CH_BASS);
  b.note = parse_note("A3");
  b.instrument = I_BASS;
  b.volume = 56;
  place_line(s, p, CH_LEAD, 0, "A6:32 r:32", I_LEAD, 44, 6);
  place_line(s, p, CH_PLUCK, 0, "A4:2 C5:2 E5:2 A5:2 C6:2 E6:2 A6:8", I_PLUCK, 30, 0);
  SONG_CELL &ch = get_cell(s, p, 0, CH_CHORDS);
  ch.note = parse_note("A4");
  ch.instrument = I_CHORD;
  ch.volume = 30;
  for (int r = 1; r < 48; r++) {
    SONG_CELL &c = get_cell(s, p, r, CH_CHORDS);
    c.effect = FX_ARPEGGIO;
    c.param = 0x37;
  }
  // a slow fade of the bass: a gentle slide on every other row
  for (int r = 16; r < 48; r += 2) {
    SONG_CELL &c = get_cell(s, p, r, CH_BASS);
    c.effect = FX_VOLUME_SLIDE;
    c.param = 0x01;
  }
  // after the fade: silence everything and end the song at this pattern's end
  for (int ch2 = 0; ch2 < CHANNELS; ch2++) get_cell(s, p, 56, ch2).volume = 0;
  get_cell(s, p, 59, CH_KICK).effect = FX_PATTERN_BREAK;
  return p;
}

SONG make_menu_song() {
  SONG s;
  s.title = "Let's dance";
  s.channels = CHANNELS;
  s.speed = 6;
  s.tempo = 125;
  s.channel_pan = {6, 8, 7, 8, 10, 11, 3, 12};

  s.instruments.push_back(make_kick(DRUM_RATE));
  s.instruments.push_back(make_snare(DRUM_RATE));
  s.instruments.push_back(make_hihat(DRUM_RATE, 0.06));
  s.instruments.push_back(make_hihat(DRUM_RATE, 0.25));
  s.instruments.push_back(make_tone("bass", {TONE_SAW, 64, 24, 0.004, 0.12, 0.30, 7.0, 12000}));
  s.instruments.push_back(make_tone("lead", {TONE_PULSE, 32, 15, 0.01, 0.35, 0.55, 1.2, 20000}));
  s.instruments.push_back(make_tone("chord", {TONE_SQUARE, 32, 15, 0.003, 0.15, 0.45, 2.5, 10000}));
  s.instruments.push_back(make_pluck("pluck", 32, 0.9, 2 * TONE32_C2SPD));
  s.instruments.push_back(make_crash(DRUM_RATE));
  for (int i = 0; i < 4; i++) s.instruments[i].c2spd = (int)DRUM_RATE;
  s.instruments[I_CRASH - 1].c2spd = (int)DRUM_RATE;
  s.instruments[I_BASS - 1].c2spd = TONE64_C2SPD;
  s.instruments[I_LEAD - 1].c2spd = LEAD_C2SPD;
  s.instruments[I_CHORD - 1].c2spd = TONE32_C2SPD;
  s.instruments[I_PLUCK - 1].c2spd = TONE32_C2SPD;

  const char *four = "k...k...k...k...";
  const char *four_fill = "k...k...k...k...k...k...k...k...k...k...k...k...k...k.k.k.kkkkk.";
  const char *clap = "....s.......s...";
  const char *clap_fill = "....s.......s.......s.......s.......s.......s.......s...s.s.ssSS";
  const char *hats = "..h...h...h...h.";
  const char *hats_busy = "h.o.h.o.h.o.h.oH";

  int intro_a = add_section(s, intro, four, nullptr, hats, false, 0);
  int intro_b = add_section(s, intro, four, clap_fill, hats, true, 28);
  int v1 = add_section(s, verse_1, four, clap, hats, true, 26);
  int v2 = add_section(s, verse_2, four_fill, clap_fill, hats, true, 26);
  int c1 = add_section(s, chorus_1, four, clap, hats_busy, true, 30);
  int c2 = add_section(s, chorus_2, four_fill, clap_fill, hats_busy, true, 30);
  int v1b = add_section(s, verse_1b, four, clap, hats_busy, true, 22);
  int v2b = add_section(s, verse_2b, four_fill, clap_fill, hats_busy, true, 22);
  int br = add_section(s, bridge, "k.......k.......", "........s.......", hats, false, 24);
  int end = add_ending(s);
  // a crash at the start of each chorus
  get_cell(s, c1, 0, CH_HATS).instrument = I_CRASH;
  get_cell(s, c1, 0, CH_HATS).volume = 40;
  get_cell(s, c1, 0, CH_HATS).note = parse_note("C4");

  s.orders = {intro_a, intro_b, v1, v2, c1, c2, br, v1b, v2b, c1, c2, end};
  return s;
}
