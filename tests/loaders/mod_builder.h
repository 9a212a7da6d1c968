// MOD files built for the tests and benchmarks, field by field.
#ifndef ZELTO_TESTS_MOD_BUILDER_H
#define ZELTO_TESTS_MOD_BUILDER_H

#include "byte_builder.h"

#include <vector>

struct MOD_SAMPLE_HEADER {
    int length_words;
    int finetune;
    int volume;
    int loop_start_words;
    int loop_length_words;
};

// The file up to its patterns: title, the sample headers (missing ones are
// empty), song length, restart, 128 order bytes and, for 31 samples, the tag.
BYTES mod_header(int samples, const std::vector<MOD_SAMPLE_HEADER> &headers, int song_length,
                 int restart, const std::vector<int> &orders, const char *tag = "M.K.",
                 const char *title = "ZELTO TEST TITLE 20!");
// One cell as stored: sample number split over b0 and b2, 12-bit period, effect, parameter.
uint32_t mod_cell(int sample, int period, int effect, int param);

#endif
