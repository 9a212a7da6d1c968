// JPEG encoding and decoding of truecolour pictures in memory through libjpeg.
#pragma once
#include "datafile_writer.h"

struct JPEG_SETTINGS {
  int quality = 90;
  bool progressive = false;
  int restart_rows = 0;    // restart marker every this many MCU rows, 0 = none
  bool full_chroma = false;  // no colour subsampling
  bool optimise = false;     // optimised Huffman tables
};

BYTES encode_jpeg(const PICTURE &p, const JPEG_SETTINGS &settings);

// What the decoder found in a JPEG stream besides the pixels.
struct JPEG_FACTS {
  bool ok = false;
  bool progressive = false;
  int restart_interval = 0;  // in MCUs, 0 = no restart markers
  int components = 0;
};

// Decodes a JPEG held in memory into an RGB picture; facts.ok is false on a bad stream.
PICTURE decode_jpeg(const BYTES &data, JPEG_FACTS &facts);
