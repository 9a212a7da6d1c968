// The bank of synthesised instruments the songs are written for.
#pragma once
#include "tracker_writer.h"

// Tones: `cycle` frames per period of the waveform. Played at the rate that sounds a
// note, a 32-frame tone sounds that note; a 64-frame one sounds an octave lower.
enum TONE_SHAPE { TONE_SAW, TONE_SQUARE, TONE_PULSE, TONE_TRIANGLE, TONE_ORGAN };

struct TONE_RECIPE {
  TONE_SHAPE shape;
  int cycle;           // frames per period: 32 or 64
  int harmonics;       // highest harmonic at the start
  double attack_s;     // at the playing rate below
  double decay_s;      // time constant of the fall to the sustain level
  double sustain;      // level of the loop, 0..1
  double brightness_fall;  // how fast the upper harmonics die, per second
  double rate;         // the rate the tone is meant to be played at, for the timing above
};

SONG_INSTRUMENT make_tone(const char *name, const TONE_RECIPE &recipe);
// A plucked string (a delay line fed with noise and smoothed), unlooped.
SONG_INSTRUMENT make_pluck(const char *name, int cycle, double seconds, double rate);

// Drums, recorded at `rate` frames a second and unlooped.
SONG_INSTRUMENT make_kick(double rate);
SONG_INSTRUMENT make_snare(double rate);
SONG_INSTRUMENT make_hihat(double rate, double seconds);
SONG_INSTRUMENT make_crash(double rate);
