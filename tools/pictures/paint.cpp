// Colours, hashed value noise and fractal noise for the background pictures.
#include "paint.h"

#include <cmath>

// Colour and noise arithmetic on doubles, with colour channels nominally 0 to 1. Fractal noise
// sums octaves of value noise, which blends hashed values at the four corners of a grid cell.
// Nothing is stored between calls, so equal arguments give equal results.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// a and b must differ. With a above b the ramp falls: a = 1, b = 0, x = 0.25 gives t = 0.75 and a
// result of 0.84375.
double smooth_step(double a, double b, double x) {
  double t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

COLOUR mix_colours(COLOUR a, COLOUR b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t pack_colour(COLOUR c) {
  int r = (int)std::lround(clamp01(c.r) * 255), g = (int)std::lround(clamp01(c.g) * 255),
      b = (int)std::lround(clamp01(c.b) * 255);
  return (uint32_t)((r << 16) | (g << 8) | b);
}

COLOUR unpack_colour(uint32_t c) {
  return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
}

double get_hash01(int x, int y, int seed) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / (double)0xFFFFFF;
}

double get_value_noise(double x, double y, int seed) {
  // floor, unlike a plain cast, keeps cells even below zero: -0.25 lies in cell -1 at fraction
  // 0.75.
  double fx = std::floor(x), fy = std::floor(y);
  int ix = (int)fx, iy = (int)fy;
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  double a = get_hash01(ix, iy, seed), b = get_hash01(ix + 1, iy, seed);
  double c = get_hash01(ix, iy + 1, seed), d = get_hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double get_fractal_noise(double x, double y, int octaves, int seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; o++) {
    sum += amp * get_value_noise(x, y, seed + o * 31);
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  // Dividing by the summed weights (0.875 for three octaves) keeps the result within 0 to 1;
  // octaves must be at least 1.
  return sum / norm;
}
