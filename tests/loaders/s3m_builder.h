// S3M files built for the tests and benchmarks: a description of each part, written out in the file's layout.
#ifndef ZELTO_TESTS_S3M_BUILDER_H
#define ZELTO_TESTS_S3M_BUILDER_H

#include "byte_builder.h"

#include <cstring>

struct S3M_SAMPLE_RECIPE {
    int type = 1;
    uint32_t length = 0;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    int volume = 64;
    int flags = 0;          // bit 0 loop, bit 2 16-bit
    uint32_t rate = 8363;
    bool signature = true;  // "SCRS"
    std::vector<uint8_t> data;
    int data_pointer = -1;  // paragraph of the data; -1 places it behind the header
};

struct S3M_RECIPE {
    const char *name = "Twenty-eight byte song name!";
    std::vector<int> orders = {0};
    uint8_t settings[32];
    int global_volume = 48;
    int speed = 5;
    int tempo = 140;
    int master_volume = 0xB0;  // bit 7 stereo, bits 0-6 the mixing level
    int format = 2;         // 1 signed, 2 unsigned
    int pan_flag = 0;
    uint8_t default_pans[32] = {};
    std::vector<S3M_SAMPLE_RECIPE> samples;
    std::vector<std::vector<uint8_t>> patterns;  // packed rows without the length word
    int instrument_count = -1;  // header counts; -1 takes the sizes above
    int pattern_count = -1;

    S3M_RECIPE()
    {
        memset(settings, 255, sizeof settings);
        settings[0] = 0;
        settings[1] = 8;
    }
};

// Packed rows written entry by entry.
struct S3M_PACKED {
    std::vector<uint8_t> bytes;
    S3M_PACKED &note(int channel, int note, int instrument)
    {
        bytes.insert(bytes.end(), {(uint8_t)(0x20 | channel), (uint8_t)note, (uint8_t)instrument});
        return *this;
    }
    S3M_PACKED &volume(int channel, int v)
    {
        bytes.insert(bytes.end(), {(uint8_t)(0x40 | channel), (uint8_t)v});
        return *this;
    }
    S3M_PACKED &effect(int channel, int command, int param)
    {
        bytes.insert(bytes.end(), {(uint8_t)(0x80 | channel), (uint8_t)command, (uint8_t)param});
        return *this;
    }
    S3M_PACKED &all(int channel, int note, int instrument, int v, int command, int param)
    {
        bytes.insert(bytes.end(), {(uint8_t)(0xE0 | channel), (uint8_t)note, (uint8_t)instrument, (uint8_t)v,
                                   (uint8_t)command, (uint8_t)param});
        return *this;
    }
    S3M_PACKED &end_rows(int n = 1)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
};

// The S3M image: header, orders, parapointers, default pans, then each
// sample header with its data, then each pattern, all on paragraphs.
BYTES build_s3m(const S3M_RECIPE &recipe);

// Copies sample from's data pointer into the headers of the samples to, in
// an image built from recipe.
void share_s3m_data_pointer(BYTES &b, const S3M_RECIPE &recipe, int from, const std::vector<int> &to);

// A song of the given number of instruments that all play one block of
// frames 8-bit frames (each claims that length), behind every header, since
// parapointers reach only the first megabyte.
BYTES build_s3m_on_one_block(int instruments, int frames);

#endif
