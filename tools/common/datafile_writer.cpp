// Writes Allegro 4 datafiles: the "slh." magic, "ALL.", the object count, then each
// object as its NAME property, type, sizes and data, all numbers big-endian.
#include "datafile_writer.h"

#include <cstdio>
#include <cstring>

// Collects objects in a memory buffer and puts the file header in front only when the datafile is
// written. The bitmap, font and sample functions encode their content into a temporary buffer, and
// add_object wraps it with name, type and sizes and raises the count. The count is stored ahead of
// the objects, so write_datafile has to come after the last addition.
static void put_be16(BYTES &b, int v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}

static void put_be32(BYTES &b, uint32_t v) {
  b.push_back((uint8_t)(v >> 24));
  b.push_back((uint8_t)(v >> 16));
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}

static void put_id(BYTES &b, const char id[4]) { b.insert(b.end(), id, id + 4); }

static void add_object(DATAFILE_BUILDER &d, const std::string &name, const char type[4],
                       const BYTES &data) {
  BYTES &b = d.body;
  // An unnamed object gets no property block at all, rather than an empty name.
  if (!name.empty()) {
    put_id(b, "prop");
    put_id(b, "NAME");
    put_be32(b, (uint32_t)name.size());
    b.insert(b.end(), name.begin(), name.end());
  }
  put_id(b, type);
  // The stored and the unpacked length, equal because nothing is compressed.
  put_be32(b, (uint32_t)data.size());
  put_be32(b, (uint32_t)data.size());
  b.insert(b.end(), data.begin(), data.end());
  d.object_count++;
}

void add_bitmap_object(DATAFILE_BUILDER &d, const std::string &name, const PICTURE &p) {
  // Stored at 24 bits: three bytes r, g, b per pixel.
  BYTES data;
  put_be16(data, 24);
  put_be16(data, p.w);
  put_be16(data, p.h);
  for (uint32_t c : p.rgb) {
    data.push_back((uint8_t)(c >> 16));
    data.push_back((uint8_t)(c >> 8));
    data.push_back((uint8_t)c);
  }
  add_object(d, name, "BMP ", data);
}

void add_font_object(DATAFILE_BUILDER &d, const std::string &name, const MONO_FONT &f) {
  BYTES data;
  put_be16(data, 0);  // the range-based font format
  put_be16(data, 1);  // one range
  data.push_back(1);  // mono glyphs
  put_be32(data, (uint32_t)f.first);
  // The last character is inclusive: 96 glyphs from 32 on give 127.
  put_be32(data, (uint32_t)(f.first + (int)f.glyphs.size() - 1));
  for (const GLYPH &g : f.glyphs) {
    put_be16(data, g.w);
    put_be16(data, g.h);
    // Each row starts on a new byte, so a glyph 9 pixels wide takes two bytes a row.
    int stride = (g.w + 7) / 8;
    for (int y = 0; y < g.h; y++) {
      for (int bx = 0; bx < stride; bx++) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; bit++) {
          int x = bx * 8 + bit;
          // The leftmost pixel is the top bit. The width test keeps the padding bits clear and
          // stops the index from running into the next row.
          if (x < g.w && g.ink[y * g.w + x]) byte |= (uint8_t)(0x80 >> bit);
        }
        data.push_back(byte);
      }
    }
  }
  add_object(d, name, "FONT", data);
}

void add_sample_object(DATAFILE_BUILDER &d, const std::string &name, int frequency,
                       const std::vector<int16_t> &pcm) {
  BYTES data;
  put_be16(data, 16);
  put_be16(data, frequency);
  put_be32(data, (uint32_t)pcm.size());
  for (int16_t s : pcm) {
    // Shifts the range up: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535. The sample
    // words go out low byte first, unlike the numbers around them.
    uint16_t u = (uint16_t)(s + 32768);
    data.push_back((uint8_t)u);
    data.push_back((uint8_t)(u >> 8));
  }
  add_object(d, name, "SAMP", data);
}

void add_raw_object(DATAFILE_BUILDER &d, const std::string &name, const char type[4],
                    const BYTES &data) {
  add_object(d, name, type, data);
}

bool write_file(const std::string &path, const BYTES &data) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "Unable to create %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // The close comes first in the expression so that it also runs after a short write; it can
  // report a failed flush.
  ok = (fclose(f) == 0) && ok;
  if (!ok) fprintf(stderr, "Unable to write %s\n", path.c_str());
  return ok;
}

bool write_datafile(const DATAFILE_BUILDER &d, const std::string &path) {
  BYTES out;
  put_id(out, "slh.");
  put_id(out, "ALL.");
  put_be32(out, (uint32_t)d.object_count);
  out.insert(out.end(), d.body.begin(), d.body.end());
  return write_file(path, out);
}
