// An eight-channel dance band for S3M songs: its channels, its instruments and how it
// plays a section of four bars.
#pragma once
#include "instruments.h"
#include "score.h"

// The most needed parts first: with few voices the player sounds only the first channels.
enum { BAND_LEAD, BAND_BASS, BAND_KICK, BAND_SNARE, BAND_CHORDS, BAND_HATS, BAND_PLUCK, BAND_ECHO, BAND_CHANNELS };
enum { BI_KICK = 1, BI_SNARE, BI_CLOSED_HAT, BI_OPEN_HAT, BI_BASS, BI_LEAD, BI_CHORD, BI_PLUCK, BI_CRASH };

// Drum grid symbols: k K kick (loud, soft), s S snare, h H closed hat, o open hat, c crash.
extern const DRUM_KEY band_drum_keys[];
extern const int band_drum_key_count;

// Four bars: a chord each, the tune and a plucked line (64 rows each, or null).
struct BAND_SECTION {
  CHORD chords[4];
  const char *melody;
  const char *pluck;
};

// How the rhythm section plays a section: drum grids (null = that drum rests), whether
// the bass plays every eighth or only the beats, and the chords' loudness (0 = none).
struct BAND_GROOVE {
  const char *kick;
  const char *snare;
  const char *hats;
  bool full_bass;
  int chord_volume;
};

// Channels, pans and the instrument bank; the lead's waveform gives each song its voice.
void set_up_band(SONG &s, const char *title, int speed, int tempo, TONE_SHAPE lead_shape);
int add_band_section(SONG &s, const BAND_SECTION &sec, const BAND_GROOVE &groove);
// The last pattern: `chord` rings out with the tune's last note and fades; the song ends.
int add_band_ending(SONG &s, const CHORD &chord, const char *lead_note, const char *pluck_line);
// A crash on the hat channel at the start of a pattern.
void add_band_crash(SONG &s, int pattern);
