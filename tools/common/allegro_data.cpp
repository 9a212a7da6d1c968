// Reads packed-file bytes and turns pictures into Allegro bitmaps.
#include "allegro_data.h"

// Moves data towards Allegro's types and back: a packed file is drained in 4096-byte steps into a
// byte vector, and a picture is plotted pixel by pixel.
bool read_packfile_bytes(const char *name, BYTES &out) {
  out.clear();
  PACKFILE *f = pack_fopen(name, F_READ);
  if (!f) return false;
  unsigned char buffer[4096];
  long n;
  while ((n = pack_fread(buffer, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  pack_fclose(f);
  return true;
}

BITMAP *make_bitmap_from_picture(const PICTURE &p) {
  BITMAP *b = create_bitmap(p.w, p.h);
  if (!b) return nullptr;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      uint32_t c = p.rgb[(size_t)y * p.w + x];
      // makecol packs for the current colour depth, which create_bitmap also used.
      putpixel(b, x, y, makecol((c >> 16) & 255, (c >> 8) & 255, c & 255));
    }
  return b;
}
