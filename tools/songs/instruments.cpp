// Synthesises the songs' instruments as signed 8-bit samples: additive tones with a
// seamless one-period loop, a plucked string, and four drums.
#include "instruments.h"

#include <algorithm>
#include <cmath>

static const double PI = 3.14159265358979323846;

static uint32_t noise_state = 0x2545F491u;
static double get_noise() {
  noise_state ^= noise_state << 13;
  noise_state ^= noise_state >> 17;
  noise_state ^= noise_state << 5;
  return (noise_state & 0xFFFF) / 32768.0 - 1.0;
}

// Converts to 8 bits at the given peak, keeping an even length and a silent first word.
static std::vector<int8_t> finish_samples(const std::vector<double> &w, double peak_level) {
  double peak = 1e-9;
  for (double v : w) peak = std::max(peak, std::fabs(v));
  std::vector<int8_t> out(w.size() + (w.size() % 2));
  for (size_t i = 0; i < w.size(); i++) {
    long v = std::lround(w[i] / peak * peak_level * 127.0);
    out[i] = (int8_t)std::max(-127L, std::min(127L, v));
  }
  // A MOD player repeats the first word of an unlooped sample once it has played: keep it silent.
  for (size_t i = 0; i < 2 && i < out.size(); i++) out[i] = 0;
  return out;
}

// Amplitude of harmonic k of a waveform.
static double get_harmonic(TONE_SHAPE shape, int k) {
  switch (shape) {
    case TONE_SAW: return 1.0 / k;
    case TONE_SQUARE: return (k % 2) ? 1.0 / k : 0.0;
    case TONE_PULSE: return std::fabs(std::sin(PI * k * 0.25)) / k;  // 25% duty
    case TONE_TRIANGLE: return (k % 2) ? 1.0 / (k * k) : 0.0;
    case TONE_ORGAN: return (k == 1 || k == 2 || k == 4) ? 1.0 / k : (k == 3 ? 0.4 : 0.0);
  }
  return 0.0;
}

SONG_INSTRUMENT make_tone(const char *name, const TONE_RECIPE &recipe) {
  const int cycle = recipe.cycle;
  const int top = std::min(recipe.harmonics, cycle / 2 - 1);
  // Periods before the loop: long enough for the attack and the decay.
  double period_s = cycle / recipe.rate;
  int periods = (int)std::ceil((recipe.attack_s + 3.0 * recipe.decay_s) / period_s);
  periods = std::max(1, std::min(periods, 1500));
  std::vector<double> w;
  w.reserve((periods + 1) * cycle);
  for (int p = 0; p <= periods; p++) {
    // The last period is the loop: its spectrum and level are those the decay settles on.
    double t = p < periods ? p * period_s : periods * period_s;
    double level;
    if (t < recipe.attack_s)
      level = t / recipe.attack_s;
    else
      level = recipe.sustain + (1.0 - recipe.sustain) * std::exp(-(t - recipe.attack_s) / recipe.decay_s);
    for (int i = 0; i < cycle; i++) {
      double x = 2 * PI * i / cycle, v = 0;
      for (int k = 1; k <= top; k++) {
        double fall = std::exp(-recipe.brightness_fall * t * (k - 1) / 8.0);
        v += get_harmonic(recipe.shape, k) * fall * std::sin(k * x);
      }
      w.push_back(v * level);
    }
  }
  SONG_INSTRUMENT in;
  in.name = name;
  in.data = finish_samples(w, 0.95);
  in.loop_start = periods * cycle;
  in.loop_length = cycle;
  return in;
}

SONG_INSTRUMENT make_pluck(const char *name, int cycle, double seconds, double rate) {
  std::vector<double> line(cycle);
  for (double &v : line) v = get_noise();
  size_t n = (size_t)(seconds * rate);
  std::vector<double> w(n);
  for (size_t i = 0; i < n; i++) {
    size_t k = i % cycle;
    double next = line[(k + 1) % cycle];
    w[i] = line[k];
    line[k] = 0.5 * (line[k] + next) * 0.996;
  }
  // Fade the very end so the sample stops without a click.
  size_t fade = std::min(n, (size_t)(0.05 * rate));
  for (size_t i = 0; i < fade; i++) w[n - 1 - i] *= (double)i / fade;
  SONG_INSTRUMENT in;
  in.name = name;
  in.data = finish_samples(w, 0.95);
  return in;
}

SONG_INSTRUMENT make_kick(double rate) {
  size_t n = (size_t)(0.28 * rate);
  std::vector<double> w(n);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    double t = i / rate;
    double f = 45 + 110 * std::exp(-t * 28);
    phase += 2 * PI * f / rate;
    double env = std::exp(-t * 9) * std::min(1.0, (0.28 - t) / 0.03);
    double click = (t < 0.004) ? get_noise() * (1 - t / 0.004) * 0.5 : 0;
    w[i] = std::tanh(1.6 * std::sin(phase)) * env + click;
  }
  SONG_INSTRUMENT in;
  in.name = "kick";
  in.data = finish_samples(w, 1.0);
  return in;
}

SONG_INSTRUMENT make_snare(double rate) {
  size_t n = (size_t)(0.22 * rate);
  std::vector<double> w(n);
  double phase = 0, lp = 0, prev = 0;
  for (size_t i = 0; i < n; i++) {
    double t = i / rate;
    phase += 2 * PI * (185 - 40 * t) / rate;
    double tone = std::sin(phase) * std::exp(-t * 30) * 0.6;
    double white = get_noise();
    lp += 0.5 * (white - lp);
    double hp = lp - prev;
    prev = lp;
    double noise = (lp * 0.5 + hp) * std::exp(-t * 16);
    double tail = std::min(1.0, (0.22 - t) / 0.02);
    w[i] = (tone + noise) * tail;
  }
  SONG_INSTRUMENT in;
  in.name = "snare";
  in.data = finish_samples(w, 0.95);
  return in;
}

SONG_INSTRUMENT make_hihat(double rate, double seconds) {
  size_t n = (size_t)(seconds * rate);
  std::vector<double> w(n);
  double prev = 0;
  for (size_t i = 0; i < n; i++) {
    double t = i / rate;
    double white = get_noise();
    double hp = white - prev;  // keep the hiss, drop the rumble
    prev = white;
    double tail = std::min(1.0, (seconds - t) / 0.01);
    w[i] = hp * std::exp(-t * 4.0 / seconds) * tail;
  }
  SONG_INSTRUMENT in;
  in.name = seconds < 0.1 ? "closed hat" : "open hat";
  in.data = finish_samples(w, 0.8);
  return in;
}

SONG_INSTRUMENT make_crash(double rate) {
  const double seconds = 1.2;
  size_t n = (size_t)(seconds * rate);
  std::vector<double> w(n);
  double prev = 0, lp = 0;
  for (size_t i = 0; i < n; i++) {
    double t = i / rate;
    double white = get_noise();
    lp += 0.7 * (white - lp);
    double hp = lp - prev;
    prev = lp;
    double tail = std::min(1.0, (seconds - t) / 0.1);
    w[i] = hp * std::exp(-t * 3.2) * tail;
  }
  SONG_INSTRUMENT in;
  in.name = "crash";
  in.data = finish_samples(w, 0.8);
  return in;
}
