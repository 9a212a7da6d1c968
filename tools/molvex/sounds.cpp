// Synthesises the five sound effects of the main datafile at SOUND_RATE, 16-bit mono.
#include "molvex_parts.h"

#include <algorithm>
#include <cmath>

static const double PI = 3.14159265358979323846;

typedef std::vector<double> WAVE;

static uint32_t noise_state = 1;
static double get_noise() {
  noise_state = noise_state * 1664525u + 1013904223u;
  return ((noise_state >> 8) & 0xFFFF) / 32768.0 - 1.0;
}

static WAVE make_silence(double seconds) { return WAVE((size_t)(seconds * SOUND_RATE), 0.0); }

// Adds a tone whose frequency glides from f0 to f1 (exponentially), with a short
// attack and an exponential decay; shape 0 sine, 1 soft square, 2 triangle.
static void add_tone(WAVE &w, double start, double length, double f0, double f1, double level,
                     double decay, int shape) {
  size_t s0 = (size_t)(start * SOUND_RATE), n = (size_t)(length * SOUND_RATE);
  if (w.size() < s0 + n) w.resize(s0 + n, 0.0);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    double t = (double)i / SOUND_RATE;
    double f = f0 * std::pow(f1 / f0, (double)i / n);
    phase += 2 * PI * f / SOUND_RATE;
    double v;
    if (shape == 0)
      v = std::sin(phase);
    else if (shape == 1)
      v = std::tanh(3.0 * std::sin(phase)) * 0.8;
    else
      v = 2.0 / PI * std::asin(std::sin(phase));
    double env = std::min(1.0, t / 0.003) * std::exp(-t * decay);
    double tail = std::min(1.0, (double)(n - i) / (0.01 * SOUND_RATE));  // no click at the end
    w[s0 + i] += v * env * tail * level;
  }
}

// Adds noise through a one-pole low-pass (cut 0..1), with an exponential decay.
static void add_noise(WAVE &w, double start, double length, double cut, double level, double decay) {
  size_t s0 = (size_t)(start * SOUND_RATE), n = (size_t)(length * SOUND_RATE);
  if (w.size() < s0 + n) w.resize(s0 + n, 0.0);
  double y = 0;
  for (size_t i = 0; i < n; i++) {
    double t = (double)i / SOUND_RATE;
    y += cut * (get_noise() - y);
    double tail = std::min(1.0, (double)(n - i) / (0.005 * SOUND_RATE));
    w[s0 + i] += y * std::exp(-t * decay) * tail * level;
  }
}

// Scales to a peak of 0.8 of full scale and converts.
static std::vector<int16_t> finish_wave(const WAVE &w) {
  double peak = 1e-9;
  for (double v : w) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(w.size());
  for (size_t i = 0; i < w.size(); i++) out[i] = (int16_t)std::lround(w[i] / peak * 0.8 * 32767);
  return out;
}

// A piece lands: a short, low thump with a little knock on top.
std::vector<int16_t> make_landing_sound() {
  WAVE w = make_silence(0.12);
  add_tone(w, 0, 0.12, 150, 55, 1.0, 30, 0);
  add_noise(w, 0, 0.03, 0.35, 0.5, 120);
  return finish_wave(w);
}

// Quitting: a falling farewell figure, G - E - C, then a low C that fades.
std::vector<int16_t> make_quit_sound() {
  WAVE w = make_silence(1.3);
  const double notes[4] = {783.99, 659.26, 523.25, 261.63};
  for (int i = 0; i < 3; i++) add_tone(w, i * 0.16, 0.3, notes[i], notes[i], 0.7, 6, 2);
  add_tone(w, 0.48, 0.8, notes[3], notes[3] * 0.97, 0.9, 3.5, 2);
  add_tone(w, 0.48, 0.8, notes[3] / 2, notes[3] / 2, 0.4, 3.5, 0);
  return finish_wave(w);
}

// A rotation: a crisp, short click.
std::vector<int16_t> make_rotation_sound() {
  WAVE w = make_silence(0.05);
  add_tone(w, 0, 0.05, 1900, 1200, 1.0, 90, 0);
  add_noise(w, 0, 0.015, 0.8, 0.4, 300);
  return finish_wave(w);
}

// Rows cleared: a quick rising sparkle, C - E - G - C, over a swish of noise.
std::vector<int16_t> make_rows_cleared_sound() {
  WAVE w = make_silence(0.55);
  const double notes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
  for (int i = 0; i < 4; i++) add_tone(w, i * 0.06, 0.3, notes[i], notes[i], 0.5, 10, 1);
  add_noise(w, 0, 0.35, 0.15, 0.35, 8);
  return finish_wave(w);
}

// Game lost: three sinking tones and a long, wavering last one.
std::vector<int16_t> make_game_lost_sound() {
  WAVE w = make_silence(1.8);
  const double notes[3] = {392.0, 370.0, 349.2};
  for (int i = 0; i < 3; i++) add_tone(w, i * 0.35, 0.34, notes[i], notes[i] * 0.99, 0.8, 2.5, 1);
  // the last tone sways as it sinks
  size_t s0 = (size_t)(1.05 * SOUND_RATE), n = (size_t)(0.75 * SOUND_RATE);
  double phase = 0;
  for (size_t i = 0; i < n && s0 + i < w.size(); i++) {
    double t = (double)i / SOUND_RATE;
    double f = 329.6 * (1 - 0.06 * t) * (1 + 0.02 * std::sin(2 * PI * 6 * t));
    phase += 2 * PI * f / SOUND_RATE;
    double env = std::min(1.0, t / 0.01) * std::min(1.0, (0.75 - t) / 0.3);
    w[s0 + i] += std::tanh(3.0 * std::sin(phase)) * 0.8 * env;
  }
  return finish_wave(w);
}
