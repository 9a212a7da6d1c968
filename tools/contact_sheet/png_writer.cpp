// A minimal PNG writer: 8-bit RGB, no filtering, the image data in stored deflate blocks.
#include "png_writer.h"

// Builds the whole PNG in memory, then writes it in one call. write_png turns the picture into
// rows, wraps them in a zlib stream and hands the header, data and end chunks to put_chunk, which
// checksums each through get_crc. The table below must be filled before the first chunk.
static uint32_t crc_table[256];

static void build_crc_table() {
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc_table[n] = c;
  }
}

static uint32_t get_crc(const uint8_t *p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) c = crc_table[(c ^ p[i]) & 255] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

static void put_be32(BYTES &b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(v >> s));
}

static void put_chunk(BYTES &out, const char type[4], const BYTES &data) {
  put_be32(out, (uint32_t)data.size());
  // Taken after the length is written, because the CRC covers the type and data but not the length
  // field.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, get_crc(&out[start], out.size() - start));
}

bool write_png(const std::string &path, const PICTURE &p) {
  build_crc_table();
  BYTES raw;
  for (int y = 0; y < p.h; y++) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < p.w; x++) {
      uint32_t c = p.rgb[(size_t)y * p.w + x];
      raw.push_back((uint8_t)(c >> 16));
      raw.push_back((uint8_t)(c >> 8));
      raw.push_back((uint8_t)c);
    }
  }
  BYTES z = {0x78, 0x01};
  // A stored block holds at most 65535 bytes, so 70000 raw bytes become blocks of 65535 and 4465.
  // The at == 0 test still gives one empty final block when there are no rows.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back((uint8_t)n);
    z.push_back((uint8_t)(n >> 8));
    z.push_back((uint8_t)~n);
    z.push_back((uint8_t)(~n >> 8));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    if (n == 0) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
    // checksum.
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(z, (b << 16) | a);
  BYTES out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  BYTES ihdr;
  put_be32(ihdr, (uint32_t)p.w);
  put_be32(ihdr, (uint32_t)p.h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", z);
  put_chunk(out, "IEND", BYTES());
  return write_file(path, out);
}
