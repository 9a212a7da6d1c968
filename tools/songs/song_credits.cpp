// The credits song: a stately march in D major on four channels, about a minute and a half.
#include "instruments.h"
#include "score.h"
#include "songs.h"

enum { CH_BASS, CH_DRUMS, CH_LEAD, CH_STRINGS, CHANNELS };
enum { I_KICK = 1, I_SNARE, I_HAT, I_BASS, I_BRASS, I_STRINGS, I_CRASH };

// A MOD plays middle C at 8363 Hz and the drums sound right at the C above.
static const double NOTE_C4_RATE = 8363;
static const double DRUM_RATE = 16726;

// Volumes come from the samples (a MOD cell holds either a volume or an effect).
static const DRUM_KEY drum_keys[] = {
    {'k', I_KICK, "C5", -1}, {'s', I_SNARE, "C5", -1}, {'h', I_HAT, "C5", -1}, {'c', I_CRASH, "C5", -1},
};
static const int DRUM_KEY_COUNT = sizeof drum_keys / sizeof drum_keys[0];

struct SECTION {
  CHORD chords[4];
  const char *melody;
};

static const CHORD D = {"D4", 4, 7}, A = {"A4", 4, 7}, BM = {"B4", 3, 7}, G = {"G4", 4, 7},
                   EM = {"E4", 3, 7};

static const SECTION intro = {{D, A, BM, G}, nullptr};
static const SECTION theme_1 = {{D, A, BM, G},
                                "D5:6 E5:2 F#5:8  E5:6 C#5:2 A4:8  B4:4 C#5:4 D5:4 F#5:4  E5:12 D5:4"};
static const SECTION theme_2 = {{D, G, A, D},
                                "D5:6 E5:2 F#5:6 A5:2  B5:8 A5:4 G5:4  F#5:4 E5:4 C#5:4 E5:4  D5:16"};
static const SECTION rise_1 = {{BM, G, D, A},
                               "F#5:4 B5:4 A5:4 F#5:4  G5:4 D5:4 E5:4 G5:4  F#5:4 A5:4 D5:4 F#5:4  E5:12 A4:4"};
static const SECTION rise_2 = {{EM, G, A, A},
                               "G5:6 F#5:2 E5:8  D5:4 E5:4 G5:4 B5:4  A5:8 G5:4 E5:4  C#5:8 E5:4 A5:4"};

// Root on the beat, fifth and octave between: a walking march bass.
static void place_bass(SONG &s, int p, const SECTION &sec) {
  static const int steps[4] = {0, 7, 12, 7};
  for (int bar = 0; bar < 4; bar++) {
    int root = parse_note(sec.chords[bar].root) - 12;
    for (int k = 0; k < 4; k++) {
      SONG_CELL &c = get_cell(s, p, bar * 16 + k * 4, CH_BASS);
      c.note = root + steps[k];
      c.instrument = I_BASS;
    }
  }
}

static int add_section(SONG &s, const SECTION &sec, const char *drums, bool strings) {
  int p = add_pattern(s);
  place_drums(s, p, CH_DRUMS, drums, drum_keys, DRUM_KEY_COUNT);
  place_bass(s, p, sec);
  if (strings)
    for (int bar = 0; bar < 4; bar++)
      place_arpeggio_bar(s, p, CH_STRINGS, bar * 16, sec.chords[bar], "x---------------", I_STRINGS, -1);
  if (sec.melody) place_line(s, p, CH_LEAD, 0, sec.melody, I_BRASS, -1, 8);
  return p;
}

// The end: a last D major chord swells away and the song stops.
static int add_ending(SONG &s) {
  int p = add_pattern(s);
  place_drums(s, p, CH_DRUMS, "c...............................................................",
              drum_keys, DRUM_KEY_COUNT);
  place_line(s, p, CH_BASS, 0, "D4:48 r:16", I_BASS, -1, 0);
  place_line(s, p, CH_LEAD, 0, "D5:48 r:16", I_BRASS, -1, 0);
  place_arpeggio_bar(s, p, CH_STRINGS, 0, D, "x---------------", I_STRINGS, -1);
  place_arpeggio_bar(s, p, CH_STRINGS, 16, D, "----------------", I_STRINGS, -1);
  // a slow fade: a gentle slide on every other row
  for (int r = 16; r < 48; r += 2) {
    get_cell(s, p, r, CH_BASS).effect = FX_VOLUME_SLIDE;
    get_cell(s, p, r, CH_BASS).param = 0x01;
    get_cell(s, p, r, CH_LEAD).effect = FX_VOLUME_SLIDE;
    get_cell(s, p, r, CH_LEAD).param = 0x01;
  }
  for (int r = 32; r < 48; r++) {
    get_cell(s, p, r, CH_STRINGS).effect = FX_VOLUME_SLIDE;
    get_cell(s, p, r, CH_STRINGS).param = 0x01;
  }
  get_cell(s, p, 48, CH_STRINGS).volume = 0;
  get_cell(s, p, 48, CH_DRUMS).volume = 0;
  // the song ends here, without the empty rest of the pattern
  get_cell(s, p, 52, CH_DRUMS).effect = FX_PATTERN_BREAK;
  return p;
}

SONG make_credits_song() {
  SONG s;
  s.title = "Starward march";
  s.channels = CHANNELS;
  s.speed = 7;
  s.tempo = 125;

  s.instruments.push_back(make_kick(DRUM_RATE));
  s.instruments.push_back(make_snare(DRUM_RATE));
  s.instruments.push_back(make_hihat(DRUM_RATE, 0.07));
  s.instruments.push_back(make_tone("bass", {TONE_SAW, 64, 20, 0.004, 0.25, 0.45, 4.0, NOTE_C4_RATE}));
  s.instruments.push_back(make_tone("brass", {TONE_SAW, 32, 12, 0.05, 0.6, 0.75, 0.8, NOTE_C4_RATE * 1.5}));
  s.instruments.push_back(make_tone("strings", {TONE_ORGAN, 32, 8, 0.02, 0.8, 0.6, 0.3, NOTE_C4_RATE}));
  s.instruments.push_back(make_crash(DRUM_RATE));
  static const int volumes[7] = {64, 48, 24, 50, 46, 26, 36};
  for (int i = 0; i < 7; i++) s.instruments[i].volume = volumes[i];

  const char *march = "k...s...k.h.s...";
  const char *march_roll = "k...s...k.h.s...k...s...k.h.s...k...s...k.h.s...k...s...k.s.ssss";
  const char *soft = "k.......k.......";
  int in = add_section(s, intro, soft, true);
  int t1 = add_section(s, theme_1, march, true);
  int t2 = add_section(s, theme_2, march_roll, true);
  int r1 = add_section(s, rise_1, march, true);
  int r2 = add_section(s, rise_2, march_roll, true);
  int end = add_ending(s);
  s.orders = {in, t1, t2, r1, r2, t1, t2, r1, r2, end};
  return s;
}
