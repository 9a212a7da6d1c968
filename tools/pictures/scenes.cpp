// Paints the seven backgrounds: a mountain sunset, a plasma, tumbling blocks, a nebula,
// a beach, an aurora over snow, and a fractal coastline.
#include "scenes.h"

#include <cmath>
#include <functional>

#include "paint.h"

// Each background is drawn by handing paint_all a function that works out one pixel's colour from
// its coordinates; the results are packed into the canvas row by row. make_scene picks the
// painter. Where a scene has layers, they are mixed from back to front into one colour, so the
// order of the mixes decides what covers what. Only the sunset makes a second pass, which reads
// back pixels the first has finished.
static const double PI = 3.14159265358979323846;
static const double W = SCENE_W, H = SCENE_H;

static PICTURE make_canvas() {
  PICTURE p;
  p.w = SCENE_W;
  p.h = SCENE_H;
  p.rgb.assign(SCENE_W * SCENE_H, 0);
  return p;
}

static void paint_all(PICTURE &p, const std::function<COLOUR(int, int)> &shade) {
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) p.rgb[y * p.w + x] = pack_colour(shade(x, y));
}

// Colour of a gradient given as stops (position 0..1, colour).
struct STOP {
  double at;
  COLOUR c;
};
// Stops must be in rising order and n at least 1. Reaching stop i means t lies above stop i - 1,
// so the divisor is positive. For the sunset sky, t = 0.4 falls between 0.30 and 0.50 and gives an
// even mix of those two colours. Past the last stop its colour holds.
static COLOUR get_gradient(const STOP *stops, int n, double t) {
  if (t <= stops[0].at) return stops[0].c;
  for (int i = 1; i < n; i++)
    if (t <= stops[i].at) return mix_colours(stops[i - 1].c, stops[i].c, (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
  return stops[n - 1].c;
}

// A ridge line: the height of a mountain range at x, in pixels from the top.
static double get_ridge(double x, double base, double amp, double scale, int seed) {
  // Rows count downwards, so the noise is subtracted to raise the peaks: base 300, amp 150 and
  // noise 0.5 give row 225. A larger scale makes broader mountains.
  return base - amp * get_fractal_noise(x / scale, seed * 7.0, 5, seed);
}

static PICTURE paint_sunset() {
  PICTURE p = make_canvas();
  static const STOP sky[] = {{0.0, {0.10, 0.07, 0.28}}, {0.30, {0.45, 0.18, 0.45}},
                             {0.50, {0.92, 0.42, 0.38}}, {0.64, {1.00, 0.74, 0.38}}};
  const double sun_x = 0.68 * W, sun_y = 0.52 * H, lake = 0.80 * H;
  static const COLOUR ranges[3] = {{0.55, 0.32, 0.52}, {0.34, 0.18, 0.40}, {0.14, 0.08, 0.22}};
  paint_all(p, [&](int x, int y) {
    COLOUR c = get_gradient(sky, 4, y / H);
    double d = std::hypot(x - sun_x, y - sun_y);
    double glow = std::exp(-d / 90.0) * 0.55;
    c = mix_colours(c, {1.0, 0.92, 0.65}, clamp01(glow));
    if (d < 42) c = mix_colours(c, {1.0, 0.95, 0.78}, smooth_step(42, 39, d));
    // Ranges go from far to near, because each one replaces the colour beneath it.
    for (int i = 0; i < 3; i++) {
      double top = get_ridge(x, 0.62 * H + i * 0.07 * H, 150 - i * 35, 220 - i * 50, 3 + i);
      if (y >= top) {
        double haze = 0.25 * (2 - i) / 2.0;
        COLOUR rock = mix_colours(ranges[i], {1.0, 0.7, 0.45}, haze);
        // a lighter rim where the low sun catches the ridge
        c = mix_colours(rock, {0.95, 0.55, 0.45}, smooth_step(6, 0, y - top) * (0.5 - i * 0.15));
      }
    }
    return c;
  });
  // The lake mirrors what lies above its shore line, rippled and darkened.
  for (int y = (int)lake; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      double depth = (y - lake) / (H - lake);
      int sx = (int)(x + 4 * std::sin(y * 0.9 + x * 0.02) * (0.3 + depth));
      // With the lake at row 384, row 385 reads row 383 and row 479 reads row 289, so the
      // reflection comes from the picture above the shore, not from earlier water rows.
      int sy = (int)(2 * lake - y);
      // The ripple shifts the column by up to about 5 pixels, which would leave the row near its
      // ends.
      sx = sx < 0 ? 0 : (sx >= p.w ? p.w - 1 : sx);
      COLOUR c = unpack_colour(p.rgb[sy * p.w + sx]);
      c = mix_colours(c, {0.10, 0.06, 0.20}, 0.35 + 0.3 * depth);
      if ((y % 3) == 0) c = mix_colours(c, {1.0, 0.8, 0.6}, 0.06);
      p.rgb[y * p.w + x] = pack_colour(c);
    }
  return p;
}

static PICTURE paint_plasma() {
  PICTURE p = make_canvas();
  paint_all(p, [&](int x, int y) {
    double v = std::sin(x / 61.0) + std::sin(y / 43.0 + std::sin(x / 97.0)) + std::sin((x + y) / 71.0) +
               std::sin(std::hypot(x - 420.0, y - 180.0) / 47.0);
    // a cycle through indigo, teal, rose and gold
    static const STOP cycle[] = {{0.0, {0.16, 0.10, 0.42}}, {0.25, {0.08, 0.52, 0.60}}, {0.5, {0.86, 0.46, 0.62}},
                                 {0.75, {0.96, 0.78, 0.40}}, {1.0, {0.16, 0.10, 0.42}}};
    double t = v * 0.22 + 0.5;
    // v lies within -4..4, so t can leave 0..1; dropping the whole part wraps it, as 1.16 becomes
    // 0.16. The cycle starts and ends on the same colour, which hides the seam.
    t -= std::floor(t);
    COLOUR c = get_gradient(cycle, 5, t);
    // fine silk-like ripples
    double ripple = 0.5 + 0.5 * std::sin(v * 9.0);
    return mix_colours(c, {1, 1, 1}, 0.06 * ripple);
  });
  return p;
}

// Tumbling blocks: a hexagon grid where each hexagon is a cube seen from a corner.
static PICTURE paint_cubes() {
  PICTURE p = make_canvas();
  const double r = 34;  // hexagon centre to corner
  paint_all(p, [&](int px, int py) {
    double x = px, y = py;
    double q = (std::sqrt(3.0) / 3 * x - y / 3.0) / r, s = (2.0 / 3 * y) / r;
    // round the axial position to the nearest hexagon
    double cx = q, cz = s, cy = -cx - cz;
    double rx = std::round(cx), ry = std::round(cy), rz = std::round(cz);
    double dx = std::fabs(rx - cx), dy = std::fabs(ry - cy), dz = std::fabs(rz - cz);
    // The three coordinates must add up to 0, which separate rounding can break. The one with the
    // largest rounding error is rebuilt from the other two: (0.4, -0.75, 0.35) rounds to (0, -1,
    // 0), and x, off by 0.4, becomes 1.
    if (dx > dy && dx > dz)
      rx = -ry - rz;
    else if (dy > dz)
      ry = -rx - rz;
    else
      rz = -rx - ry;
    double hx = r * std::sqrt(3.0) * (rx + rz / 2), hy = r * 1.5 * rz;
    // y is negated because rows grow downwards, so angles run anticlockwise from the right and 90
    // points up. Then 30..150 is the bright top face, 150..270 the left and the rest the right.
    double ang = std::atan2(-(y - hy), x - hx) * 180 / PI;
    if (ang < 0) ang += 360;
    double face = (ang >= 30 && ang < 150) ? 1.0 : ((ang >= 150 && ang < 270) ? 0.68 : 0.42);
    double along = (hx / W) * 0.6 + (hy / H) * 0.4;
    double jitter = get_hash01((int)rx, (int)rz, 11) * 0.12;
    COLOUR base = mix_colours({0.10, 0.62, 0.70}, {0.55, 0.25, 0.72}, clamp01(along + jitter - 0.06));
    COLOUR c = {base.r * face, base.g * face, base.b * face};
    // soft edges where the faces meet
    double within = std::fmod(ang + 360 - 30, 120.0);  // degrees into the face
    double edge = std::min(within, 120 - within);
    double dist = std::hypot(x - hx, y - hy);
    // Angle times radius gives the distance from the boundary in pixels, so the dark line keeps an
    // even width instead of widening away from the centre.
    c = mix_colours(c, {0.05, 0.05, 0.1}, smooth_step(2.5, 0, edge * dist * PI / 180) * 0.35);
    return mix_colours(c, {1, 1, 1}, face > 0.9 ? 0.08 : 0.0);
  });
  return p;
}

// Sparse stars: brightness at a pixel, 0 almost everywhere.
static double get_star(int x, int y, int seed, double density) {
  double h = get_hash01(x, y, seed);
  if (h > density) return 0;
  // The brightness needs a second seed, because h is at most density here and would make the stars
  // almost equally dim.
  return 0.35 + 0.65 * get_hash01(x, y, seed + 1);
}

static PICTURE paint_nebula() {
  PICTURE p = make_canvas();
  paint_all(p, [&](int x, int y) {
    double wx = x / 210.0, wy = y / 210.0;
    double warp = get_fractal_noise(wx * 1.3, wy * 1.3, 4, 21);
    // The warp value shifts the point at which the cloud noise is sampled, which bends the clouds
    // into swirls.
    double d = get_fractal_noise(wx + warp * 1.6, wy + warp * 1.2, 6, 5);
    double tint = get_fractal_noise(wx * 0.7 + 3, wy * 0.7, 3, 9);
    COLOUR c = {0.02, 0.02, 0.07};
    double cloud = smooth_step(0.38, 0.78, d);
    COLOUR gas = mix_colours({0.55, 0.12, 0.55}, {0.15, 0.35, 0.85}, smooth_step(0.35, 0.65, tint));
    gas = mix_colours(gas, {1.0, 0.55, 0.35}, smooth_step(0.62, 0.85, d) * 0.7);
    c = mix_colours(c, gas, cloud);
    // Halving the coordinates as integers makes 2 x 2 pixels share one star, at half strength.
    // Both kinds can fall on one pixel and add up past 1, hence the clamp.
    double st = get_star(x, y, 77, 0.0025) + 0.5 * get_star(x / 2, y / 2, 78, 0.0006);
    return mix_colours(c, {1, 1, 1}, clamp01(st));
  });
  return p;
}

static PICTURE paint_beach() {
  PICTURE p = make_canvas();
  static const STOP sky[] = {{0.0, {0.18, 0.45, 0.85}}, {0.5, {0.70, 0.86, 0.98}}};
  const double horizon = 0.50 * H;
  paint_all(p, [&](int x, int y) {
    // The two waves move the shore at most 16 pixels from row 384, so it stays below the horizon
    // at row 240 and the division for t further down is by a positive number.
    double shore = 0.80 * H + 10 * std::sin(x / 70.0) + 6 * std::sin(x / 23.0 + 1);
    if (y < horizon) {
      COLOUR c = get_gradient(sky, 2, y / H);
      double cl = get_fractal_noise(x / 160.0, y / 60.0, 5, 41);
      double amount = smooth_step(0.52, 0.75, cl) * (0.4 + 0.6 * (y / horizon));
      return mix_colours(c, {1, 1, 1}, amount * 0.9);
    }
    if (y < shore) {
      double t = (y - horizon) / (shore - horizon);
      COLOUR c = mix_colours({0.05, 0.28, 0.55}, {0.10, 0.65, 0.70}, t);
      double wave = std::sin(x / (9.0 + 20 * t) + y * (0.8 - 0.5 * t) + 4 * get_value_noise(x / 50.0, y / 8.0, 3));
      c = mix_colours(c, {0.85, 0.95, 1.0}, smooth_step(0.75, 1.0, wave) * (0.15 + 0.25 * t));
      double glitter = std::exp(-std::fabs(x - 420.0) / 60.0) * (1 - t) * smooth_step(0.9, 1.0, wave);
      c = mix_colours(c, {1, 1, 0.9}, clamp01(glitter));
      // white foam along the water's edge
      return mix_colours(c, {0.97, 0.98, 1.0}, smooth_step(8, 0, shore - y) * 0.85);
    }
    double grain = get_hash01(x, y, 5) * 0.06;
    double wet = smooth_step(30, 0, y - shore);
    COLOUR sand = mix_colours({0.93, 0.82, 0.60}, {0.70, 0.58, 0.42}, wet * 0.7);
    return COLOUR{sand.r - grain, sand.g - grain, sand.b - grain};
  });
  return p;
}

// Height of a small pine forest's silhouette at x, from the top: zero where no tree stands.
static double get_tree_top(int x, double ground) {
  const int spacing = 14;
  double best = ground;
  // A tree is at most 52 high, so it reaches 14.56 to each side, and its centre lies up to 8
  // pixels into its slot. Two slots either way therefore cover each tree that can reach x.
  for (int k = x / spacing - 2; k <= x / spacing + 2; k++) {
    if (get_hash01(k, 0, 61) < 0.35) continue;
    double cx = k * spacing + get_hash01(k, 1, 61) * 8;
    double h = 18 + 34 * get_hash01(k, 2, 61);
    double half = h * 0.28;
    double d = std::fabs(x - cx);
    // Each tree is a triangle, and the highest outline wins where trees overlap: a tree of height
    // 50 still rises 25 halfway out from its centre. With no tree over x, the result is ground
    // itself.
    if (d < half) best = std::min(best, ground - h * (1 - d / half));
  }
  return best;
}

static PICTURE paint_aurora() {
  PICTURE p = make_canvas();
  static const STOP sky[] = {{0.0, {0.01, 0.02, 0.07}}, {0.55, {0.03, 0.08, 0.17}}, {0.80, {0.07, 0.15, 0.24}}};
  paint_all(p, [&](int x, int y) {
    COLOUR c = get_gradient(sky, 3, y / H);
    c = mix_colours(c, {1, 1, 1}, get_star(x, y, 13, 0.0018) * smooth_step(0.8 * H, 0.3 * H, y));
    // two folded curtains of light, each brightest along its lower edge
    for (int band = 0; band < 2; band++) {
      double fold = 40 * std::sin(x / (110.0 - 30 * band) + band * 2.1) + 18 * std::sin(x / 31.0 + 1.3 + band);
      double line = (0.40 - 0.12 * band) * H + fold;
      double rays = 0.55 + 0.45 * std::sin(x / (5.0 + band * 2) + 3 * std::sin(x / 47.0 + band));
      rays *= 0.45 + 0.55 * get_fractal_noise(x / 55.0, band * 5.0, 3, 8 + band);
      double above = line - y;
      // Light fades slowly upwards, over 95 or 135 pixels, but dies within a few pixels below the
      // line, where above is negative.
      double glow = above > 0 ? std::exp(-above / (95.0 + 40 * band)) : std::exp(above / 7.0) * 0.8;
      double edge = above > 0 ? std::exp(-above / 10.0) * 0.5 : 0;
      double strength = clamp01((glow * rays + edge) * (0.85 - 0.3 * band));
      COLOUR light = mix_colours({0.35, 1.0, 0.60}, {0.62, 0.32, 0.92}, smooth_step(10, 170, above));
      c = mix_colours(c, light, strength);
    }
    // a faint green haze low over the hills
    c = mix_colours(c, {0.2, 0.6, 0.45}, 0.10 * smooth_step(0.45 * H, 0.78 * H, y));
    double far_hill = get_ridge(x, 0.80 * H, 70, 300, 23);
    if (y > far_hill) c = mix_colours({0.20, 0.28, 0.40}, {0.45, 0.55, 0.66}, smooth_step(far_hill, far_hill + 40, y) * 0.6);
    double hill = get_ridge(x, 0.92 * H, 80, 220, 17);
    // Trees stand on hill + 4, where the snow starts. Where none stands, the tree top equals that
    // height and the test fails.
    if (y > get_tree_top(x, hill + 4) && y <= hill + 4) c = {0.02, 0.05, 0.07};
    if (y > hill + 4) {
      double shade = smooth_step(hill + 4, hill + 50, y);
      c = mix_colours({0.85, 0.92, 0.97}, {0.55, 0.65, 0.78}, shade);
      c = mix_colours(c, {0.35, 0.95, 0.6}, 0.10 * (1 - shade));
    }
    return c;
  });
  return p;
}

// A Julia set filling the frame, coloured by its smoothed escape time.
static PICTURE paint_fractal() {
  PICTURE p = make_canvas();
  const double cr = -0.8, ci = 0.156, scale = 3.2 / W;
  paint_all(p, [&](int x, int y) {
    double zr = (x - W / 2) * scale, zi = (y - H / 2) * scale;
    int n = 0;
    const int limit = 220;
    while (n < limit && zr * zr + zi * zi < 256) {
      // The new real part waits in t because zi still needs the old zr.
      double t = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = t;
      n++;
    }
    if (n >= limit) return COLOUR{0.98, 0.90, 0.70};
    // Turns the whole step count into a continuous one, without bands: a squared size of 256 gives
    // n - 1, and one squaring later 65536 gives the same value from an n one higher. The loop
    // ended at 256 or more, so both logarithms are defined.
    double nu = n + 1 - std::log2(std::log2(zr * zr + zi * zi) / 2);
    double t = std::sqrt(nu / limit);
    return COLOUR{0.06 + 0.9 * std::pow(t, 1.2) + 0.1 * std::sin(nu * 0.35), 0.04 + 0.75 * std::pow(t, 1.5),
                  0.18 + 0.6 * std::sqrt(t) - 0.15 * std::pow(t, 2)};
  });
  return p;
}

PICTURE make_scene(int k) {
  switch (k) {
    case 0: return paint_sunset();
    case 1: return paint_plasma();
    case 2: return paint_cubes();
    case 3: return paint_nebula();
    case 4: return paint_beach();
    case 5: return paint_aurora();
    // 6 and any number outside 0..5 end up here.
    default: return paint_fractal();
  }
}
