// The eight-channel band: instrument bank, bass, chords, drums, tune, echo and ending.
#include "band.h"

#include <string>

static const double DRUM_RATE = 22050;
// Rates that play middle C: a 32-frame period then sounds the note as written, a
// 64-frame one an octave lower; the lead is written an octave above where it sounds.
static const int TONE64_C2SPD = 16744;
static const int TONE32_C2SPD = 8372;
static const int LEAD_C2SPD = 4186;

// Drums play at middle C, the rate they were made at.
const DRUM_KEY band_drum_keys[] = {
    {'k', BI_KICK, "C4", 64},       {'K', BI_KICK, "C4", 44},       {'s', BI_SNARE, "C4", 52},
    {'S', BI_SNARE, "C4", 30},      {'h', BI_CLOSED_HAT, "C4", 30}, {'H', BI_CLOSED_HAT, "C4", 18},
    {'o', BI_OPEN_HAT, "C4", 28},   {'c', BI_CRASH, "C4", 44},
};
const int band_drum_key_count = sizeof band_drum_keys / sizeof band_drum_keys[0];

void set_up_band(SONG &s, const char *title, int speed, int tempo, TONE_SHAPE lead_shape) {
  s.title = title;
  s.channels = BAND_CHANNELS;
  s.speed = speed;
  s.tempo = tempo;
  s.channel_pan = {6, 8, 7, 8, 10, 11, 3, 12};
  s.instruments.push_back(make_kick(DRUM_RATE));
  s.instruments.push_back(make_snare(DRUM_RATE));
  s.instruments.push_back(make_hihat(DRUM_RATE, 0.06));
  s.instruments.push_back(make_hihat(DRUM_RATE, 0.25));
  s.instruments.push_back(make_tone("bass", {TONE_SAW, 64, 24, 0.004, 0.12, 0.30, 7.0, 12000}));
  s.instruments.push_back(make_tone("lead", {lead_shape, 32, 15, 0.01, 0.35, 0.55, 1.2, 20000}));
  s.instruments.push_back(make_tone("chord", {TONE_SQUARE, 32, 15, 0.003, 0.15, 0.45, 2.5, 10000}));
  s.instruments.push_back(make_pluck("pluck", 32, 0.9, 2 * TONE32_C2SPD));
  s.instruments.push_back(make_crash(DRUM_RATE));
  for (int i : {BI_KICK, BI_SNARE, BI_CLOSED_HAT, BI_OPEN_HAT, BI_CRASH}) s.instruments[i - 1].c2spd = (int)DRUM_RATE;
  s.instruments[BI_BASS - 1].c2spd = TONE64_C2SPD;
  s.instruments[BI_LEAD - 1].c2spd = LEAD_C2SPD;
  s.instruments[BI_CHORD - 1].c2spd = TONE32_C2SPD;
  s.instruments[BI_PLUCK - 1].c2spd = TONE32_C2SPD;
}

// Octave-jumping eighth notes on each bar's root.
static void place_bass(SONG &s, int p, const BAND_SECTION &sec, bool full) {
  for (int bar = 0; bar < 4; bar++) {
    int root = parse_note(sec.chords[bar].root) - 12;  // an octave below the chord, sounding lower still
    for (int k = 0; k < 8; k++) {
      if (!full && (k % 2)) continue;
      SONG_CELL &c = get_cell(s, p, bar * 16 + k * 2, BAND_BASS);
      c.note = root + ((k % 2) ? 12 : 0);
      c.instrument = BI_BASS;
      c.volume = (k % 2) ? 40 : 54;
    }
  }
}

int add_band_section(SONG &s, const BAND_SECTION &sec, const BAND_GROOVE &groove) {
  int p = add_pattern(s);
  if (groove.kick) place_drums(s, p, BAND_KICK, groove.kick, band_drum_keys, band_drum_key_count);
  if (groove.snare) place_drums(s, p, BAND_SNARE, groove.snare, band_drum_keys, band_drum_key_count);
  if (groove.hats) place_drums(s, p, BAND_HATS, groove.hats, band_drum_keys, band_drum_key_count);
  place_bass(s, p, sec, groove.full_bass);
  if (groove.chord_volume > 0)
    for (int bar = 0; bar < 4; bar++)
      place_arpeggio_bar(s, p, BAND_CHORDS, bar * 16, sec.chords[bar], "x--.x-..x--.x-x-", BI_CHORD,
                         groove.chord_volume);
  if (sec.melody) {
    place_line(s, p, BAND_LEAD, 0, sec.melody, BI_LEAD, 46, 6);
    place_echo(s, p, BAND_LEAD, BAND_ECHO, 3, 16);
  }
  if (sec.pluck) place_line(s, p, BAND_PLUCK, 0, sec.pluck, BI_PLUCK, 34, 0);
  return p;
}

int add_band_ending(SONG &s, const CHORD &chord, const char *lead_note, const char *pluck_line) {
  int p = add_pattern(s);
  place_drums(s, p, BAND_KICK, "k...............................................................",
              band_drum_keys, band_drum_key_count);
  place_drums(s, p, BAND_HATS, "c...............................................................",
              band_drum_keys, band_drum_key_count);
  SONG_CELL &b = get_cell(s, p, 0, BAND_BASS);
  b.note = parse_note(chord.root) - 12;
  b.instrument = BI_BASS;
  b.volume = 56;
  std::string lead = std::string(lead_note) + ":32 r:32";
  place_line(s, p, BAND_LEAD, 0, lead.c_str(), BI_LEAD, 44, 6);
  place_line(s, p, BAND_PLUCK, 0, pluck_line, BI_PLUCK, 30, 0);
  SONG_CELL &ch = get_cell(s, p, 0, BAND_CHORDS);
  ch.note = parse_note(chord.root);
  ch.instrument = BI_CHORD;
  ch.volume = 30;
  for (int r = 1; r < 48; r++) {
    SONG_CELL &c = get_cell(s, p, r, BAND_CHORDS);
    c.effect = FX_ARPEGGIO;
    c.param = (chord.third << 4) | chord.fifth;
  }
  // a slow fade of the bass: a gentle slide on every other row
  for (int r = 16; r < 48; r += 2) {
    SONG_CELL &c = get_cell(s, p, r, BAND_BASS);
    c.effect = FX_VOLUME_SLIDE;
    c.param = 0x01;
  }
  // after the fade: silence everything and end the song a little later
  for (int ch2 = 0; ch2 < BAND_CHANNELS; ch2++) get_cell(s, p, 56, ch2).volume = 0;
  get_cell(s, p, 59, BAND_KICK).effect = FX_PATTERN_BREAK;
  return p;
}

void add_band_crash(SONG &s, int pattern) {
  SONG_CELL &c = get_cell(s, pattern, 0, BAND_HATS);
  c.instrument = BI_CRASH;
  c.volume = 40;
  c.note = parse_note("C4");
}
