// Small painting helpers for the background pictures: colours, noise and blending.
#pragma once
#include <cstdint>

struct COLOUR {
  double r, g, b;  // 0..1
};

COLOUR mix_colours(COLOUR a, COLOUR b, double t);
uint32_t pack_colour(COLOUR c);
COLOUR unpack_colour(uint32_t c);
double clamp01(double v);
double smooth_step(double a, double b, double x);

// Value noise in 0..1 with lattice spacing 1, and its sum over octaves.
double get_value_noise(double x, double y, int seed);
double get_fractal_noise(double x, double y, int octaves, int seed);

// A deterministic random number in 0..1 for an integer position and a seed.
double get_hash01(int x, int y, int seed);
