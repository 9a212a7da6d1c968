// XM files built byte by byte for the tests: a description of each part, written out in the file's layout.
#ifndef ZELTO_TESTS_XM_BUILDER_H
#define ZELTO_TESTS_XM_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct XM_SAMPLE_RECIPE {
    std::vector<uint8_t> data;   // stored (delta-coded) bytes
    int64_t length = -1;         // stored length in bytes; -1 takes the data's size
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;
    int volume = 64;
    int fine_tune = 0;           // signed
    int type = 0;                // bits 0-1 loop, bit 4 16-bit
    int pan = 128;
    int relative_note = 0;       // signed
};

struct XM_ENVELOPE_RECIPE {
    std::vector<std::pair<int, int>> points;  // (position, value), at most 12 written
    int count = -1;              // stored point count; -1 takes the points' number
    int sustain = 0;
    int loop_start = 0;
    int loop_end = 0;
    int type = 0;                // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XM_INSTRUMENT_RECIPE {
    std::vector<XM_SAMPLE_RECIPE> samples;
    int sample_count = -1;       // stored number of samples; -1 takes the samples' number
    int64_t size = -1;           // stored header size; -1: 263 with samples, 29 without
    uint8_t keymap[96] = {};
    XM_ENVELOPE_RECIPE volume, panning;
    uint8_t vibrato[4] = {};     // type, sweep, depth, rate
    int fadeout = 0;
};

struct XM_PATTERN_RECIPE {
    int rows = 64;
    std::vector<uint8_t> packed;
    int packed_size = -1;        // -1 takes the packed bytes' number
    uint32_t header_length = 9;
};

struct XM_RECIPE {
    std::string name = "Twenty byte XM name!";
    uint32_t header_size = 276;
    std::vector<int> orders = {0};
    int song_length = -1;        // -1 takes the orders' number
    int restart = 0;
    int channels = 2;
    int pattern_count = -1;      // -1 takes the patterns' number
    int instrument_count = -1;   // -1 takes the instruments' number
    int flags = 1;
    int speed = 6;
    int tempo = 125;
    std::vector<XM_PATTERN_RECIPE> patterns;
    std::vector<XM_INSTRUMENT_RECIPE> instruments;
};

// The file image of a specified module.
std::vector<uint8_t> build_xm_file(const XM_RECIPE &recipe);

// Delta-codes sample values as XM stores them.
std::vector<uint8_t> encode_delta8(const std::vector<int> &values);
std::vector<uint8_t> encode_delta16(const std::vector<int> &values);

// Packed-cell writers.
std::vector<uint8_t> packed_cell(int note, int instrument, int volume, int type, int param);
std::vector<uint8_t> plain_cell(int note, int instrument, int volume, int type, int param);

// An Unreal package holding the given module at the given file offset (at least 4).
std::vector<uint8_t> wrap_in_unreal_package(const std::vector<uint8_t> &module, int offset);

#endif
