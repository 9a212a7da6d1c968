// Builds Allegro 4 datafiles (uncompressed) object by object in memory and writes them out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> BYTES;

// One glyph of a mono font: w x h pixels, row by row, 1 = ink.
struct GLYPH {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> ink;
};

// A truecolour picture, 0xRRGGBB per pixel, row by row.
struct PICTURE {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> rgb;
};

// A mono font: one range of consecutive characters starting at `first`.
struct MONO_FONT {
  int first = 32;
  std::vector<GLYPH> glyphs;
};

struct DATAFILE_BUILDER {
  int object_count = 0;
  BYTES body;
};

void add_bitmap_object(DATAFILE_BUILDER &d, const std::string &name, const PICTURE &p);
void add_font_object(DATAFILE_BUILDER &d, const std::string &name, const MONO_FONT &f);
// Mono 16-bit sample; `pcm` holds signed values, stored unsigned as the library expects.
void add_sample_object(DATAFILE_BUILDER &d, const std::string &name, int frequency,
                       const std::vector<int16_t> &pcm);
// Any other object type: the bytes are stored as they are under the four-letter type.
void add_raw_object(DATAFILE_BUILDER &d, const std::string &name, const char type[4],
                    const BYTES &data);
// Writes the datafile; false (with a message on stderr) when the file cannot be written.
bool write_datafile(const DATAFILE_BUILDER &d, const std::string &path);

bool write_file(const std::string &path, const BYTES &data);
