// Writes records of the player's own module format for the tests and benchmarks.
#include "native_builder.h"

void put16(std::string &s, int v)
{
    s += (char)(v & 255);
    s += (char)((v >> 8) & 255);
}

void put32(std::string &s, int v)
{
    put16(s, v & 0xffff);
    put16(s, (v >> 16) & 0xffff);
}


std::string native_header(const NATIVE_HEADER &h)
{
    std::string s = "KAPLO 01 module : ";
    std::string name = "A native song with 28 chars.";   // fills the field
    s += name.substr(0, 28);
    s += (char)0x5A;   // the byte at offset 46 that the describer also copies
    s += (char)0;
    for (int v : {h.song_length, h.patterns, h.channels, h.instruments, h.samples, h.speed, h.tempo,
                  h.global_volume, h.restart, h.flags})
        put16(s, v);
    return s;
}

// A sample record of 8-bit frames with the given loop.
std::string native_sample(const std::string &frames, int loop_start, int loop_end, int loop_type)
{
    std::string s;
    put32(s, (int)frames.size());
    put32(s, loop_start);
    put32(s, loop_end);
    s += std::string(4, '\0');   // auto vibrato
    s += (char)64;               // volume
    s += (char)128;              // pan
    s += (char)0;                // relative note
    put16(s, 8363);
    s += (char)8;
    s += (char)loop_type;
    return s + frames;
}

// An empty pattern record: the rows, then each of the five streams passing
// over every cell (a pattern of 0 rows has no stream bytes at all).
std::string empty_native_pattern(int rows, int channels)
{
    std::string s;
    put16(s, rows);
    for (int stream = 0; rows * channels > 0 && stream < 5; stream++)
        s += (char)(rows * channels);
    return s;
}

std::string native_pattern(int rows, const std::vector<int> streams[5], bool instrument_mode)
{
    std::string s;
    put16(s, rows);
    for (int k = 0; k < 5; k++) {
        const std::vector<int> &values = streams[k];
        bool wide = k == 4 || (k == 0 && !instrument_mode);
        size_t i = 0;
        while (i < values.size()) {
            // A run of empty cells is passed over; a run of values is written out.
            bool empty = values[i] == 0;
            size_t n = 0;
            while (i + n < values.size() && n < 127 && (values[i + n] == 0) == empty)
                n++;
            s += (char)(empty ? n : (0x80 | n));
            for (size_t j = 0; !empty && j < n; j++) {
                if (wide)
                    put16(s, values[i + j]);
                else
                    s += (char)values[i + j];
            }
            i += n;
        }
    }
    return s;
}
