// Records of the player's own module format, written field by field for the tests and benchmarks.
#ifndef ZELTO_TESTS_NATIVE_BUILDER_H
#define ZELTO_TESTS_NATIVE_BUILDER_H

#include <string>
#include <vector>

void put16(std::string &s, int v);
void put32(std::string &s, int v);

struct NATIVE_HEADER {
    int song_length = 1, patterns = 1, channels = 4, instruments = 0, samples = 2;
    int speed = 6, tempo = 125, global_volume = 64, restart = 0, flags = 0;
};

// The signature, a name that fills its field and the ten header values.
std::string native_header(const NATIVE_HEADER &h);
// A sample record of 8-bit frames with the given loop.
std::string native_sample(const std::string &frames, int loop_start, int loop_end, int loop_type);
// An empty pattern record: the rows, then each of the five streams passing
// over every cell (a pattern of 0 rows has no stream bytes at all).
std::string empty_native_pattern(int rows, int channels);
// A pattern record of rows x channels cells from its five streams of values
// (note, sample, volume column, command, parameter), each one value per cell,
// 0 for an empty cell; notes and parameters are written as 2 bytes, and a
// note is an Amiga period outside instrument mode.
std::string native_pattern(int rows, const std::vector<int> streams[5], bool instrument_mode);

#endif
