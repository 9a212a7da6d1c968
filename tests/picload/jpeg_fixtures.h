// Test pictures made with libjpeg's encoder, libjpeg's own decode for comparison, and a pictures datafile.
#ifndef ZELTO_TESTS_JPEG_FIXTURES_H
#define ZELTO_TESTS_JPEG_FIXTURES_H

#include <stdint.h>
#include <string>
#include <vector>

typedef std::vector<unsigned char> BYTES;

// How a test picture is encoded.
struct PICTURE_RECIPE {
    int width;
    int height;
    int components;          // 1 grey, 3 colour, 4 CMYK
    bool progressive;
    int restart_rows;        // restart marker every this many MCU rows, 0 none
    int quality;
    bool rgb_coded;          // three components stored as RGB, not YCbCr
};

// Samples of pixel (x, y), components values a pixel: a colourful pattern
// with smooth and sharp parts.
typedef void (*PIXEL_SOURCE)(int x, int y, int components, unsigned char *out);
void pattern_pixels(int x, int y, int components, unsigned char *out);

BYTES encode_jpeg(const PICTURE_RECIPE &recipe, PIXEL_SOURCE source = pattern_pixels);

// libjpeg's own decode of a JPEG in memory: samples row by row.
struct DECODED {
    int width = 0;
    int height = 0;
    int components = 0;
    BYTES samples;
};
DECODED decode_reference(const BYTES &jpeg, bool grey, int scale_denom, bool fast);

void write_file(const std::string &path, const BYTES &bytes);

// An uncompressed Allegro datafile whose objects, of type "JPEG", hold the
// given files under the given names.
BYTES make_datafile(const std::vector<std::string> &names, const std::vector<BYTES> &objects);

// A fresh folder under the build's temporary space, unique to this process.
std::string make_temp_folder(const char *tag);

#endif
