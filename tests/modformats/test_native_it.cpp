// The own module format read byte by byte, IT files recognised but refused, and the IT scan of Unreal packages.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "../loaders/fuzz_support.h"
#include "../loaders/module_memory.h"
#include "kaplo.h"
#include "loaders.h"
#include "native_builder.h"

// Loaders lock their samples through the library, which needs a system driver.
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { install_allegro(SYSTEM_NONE, &errno, atexit); }
};
static ::testing::Environment *const library_environment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

static std::string write_temp(const std::string &bytes, const char *suffix)
{
    static int counter = 0;
    std::string path = "/tmp/zelto-native-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + suffix;
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// Four channels, one order, two samples (one empty, one of four 8-bit frames),
// one pattern of one row.
static std::string small_native_module(int note_run = 0x84)
{
    std::string s = native_header(NATIVE_HEADER());
    s += std::string("\x00\x40\xC0\xFF", 4);   // channel pans
    s += (char)0;                              // order list: pattern 0
    put32(s, 0);                               // sample 1: empty, 4 bytes
    put32(s, 4);                               // sample 2: 4 frames
    put32(s, 1);
    put32(s, 3);
    s += std::string("\x00\x00\x00\x00", 4);   // auto vibrato
    s += (char)48;                             // volume
    s += (char)128;                            // pan
    s += (char)-3;                             // relative note
    put16(s, 8363);
    s += (char)8;                              // bits
    s += (char)1;                              // forward loop
    s += std::string("\x80\xff\x00\x7f", 4);   // data
    put16(s, 1);                               // pattern 0: one row
    s += (char)note_run;                       // note stream: four periods
    put16(s, 428);
    put16(s, 0);
    put16(s, 0xFFFF);
    put16(s, 856);
    s += (char)0x04;                           // sample stream: four empty cells
    s += (char)0x80;                           // volume stream: a no-op control byte,
    s += (char)0x00;                           // another, then one value and three empty
    s += (char)0x81;
    s += (char)0x50;
    s += (char)0x03;
    s += (char)0x82;                           // command stream
    s += (char)12;
    s += (char)15;
    s += (char)0x02;
    s += (char)0x84;                           // parameter stream
    for (int v : {1, 0x1234, 0, 0xFFFF})
        put16(s, v);
    return s;
}

TEST(NativeFormat, ReadsHeaderSamplesAndStreams)
{
    const std::string path = write_temp(small_native_module(), ".kpl");
    EXPECT_EQ(detect_native_module(path.c_str()), 1);
    KAPLO *m = load_music_module(path.c_str());
    ASSERT_NE(m, nullptr) << module_error_text;
    EXPECT_STREQ(m->name, "A native song with 28 chars.");
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->song_length, 1);
    EXPECT_EQ(m->speed, 6);
    EXPECT_EQ(m->tempo, 125);
    EXPECT_EQ(m->channel_pan[2], 0xC0);
    ASSERT_EQ(m->sample_count, 2);
    EXPECT_EQ(m->sample_info[0].length, 0);
    EXPECT_EQ(m->samples[0].len, 0u);
    EXPECT_EQ(m->samples[0].freq, 1000);
    EXPECT_EQ(m->sample_info[1].length, 4);
    EXPECT_EQ(m->sample_info[1].volume, 48);
    EXPECT_EQ(m->sample_info[1].relative_note, -3);
    EXPECT_EQ(m->sample_info[1].c2spd, 8363);
    EXPECT_EQ(m->samples[1].bits, 8);
    EXPECT_EQ(((unsigned char *)m->samples[1].data)[3], 0x7f);
    ASSERT_EQ(m->pattern_count, 1);
    ASSERT_EQ(m->patterns[0].rows, 1);
    const NOTE_INFO *c = m->patterns[0].notes;
    EXPECT_EQ(c[0].note, 8363);   // period 428 -> 3579546 / 428
    EXPECT_EQ(c[1].note, 0);
    EXPECT_EQ(c[2].note, -1);     // 0xFFFF: note cut
    EXPECT_EQ(c[3].note, 4181);
    EXPECT_EQ(c[0].volume_column, 0x50);
    EXPECT_EQ(c[1].volume_column, 0);
    EXPECT_EQ(c[0].command, 12);
    EXPECT_EQ(c[1].command, 15);
    EXPECT_EQ(c[1].param, 0x1234);
    EXPECT_EQ(c[3].param, 0xFFFF);
    free_music_module(m);

    MODULE_SUMMARY summary;
    memset(&summary, 0, sizeof summary);
    EXPECT_EQ(read_module_summary(path.c_str(), &summary), 1);
    EXPECT_EQ(summary.type, 6);
    EXPECT_STREQ(summary.type_name, "KPL");
    EXPECT_EQ(memcmp(summary.name, "A native song with 28 chars.\x5A", 29), 0);
    unlink(path.c_str());
}

TEST(NativeFormat, InstrumentModeNotesAndSixteenBitData)
{
    NATIVE_HEADER h;
    h.instruments = 1;
    h.samples = 1;
    h.channels = 1;
    h.flags = KAPLO_INSTRUMENT_MODE;
    std::string s = native_header(h);
    s += (char)128;
    s += (char)0;
    std::string instrument(204, '\0');   // keymap all sample 0, no envelope points
    s += instrument;
    put32(s, 1000);                      // a 16-bit sample of 1000 frames: 2000 bytes
    put32(s, 0);
    put32(s, 0);
    s += std::string(4, '\0');
    s += (char)64;
    s += (char)128;
    s += (char)0;
    put16(s, 128);
    s += (char)16;
    s += (char)0;
    s += std::string(2000, '\x11');
    put16(s, 2);                          // pattern of two rows, one channel
    s += (char)0x82;
    s += (char)0xFE;                      // key off
    s += (char)49;
    s += (char)0x02;
    s += (char)0x02;
    s += (char)0x02;
    s += (char)0x02;
    const std::string path = write_temp(s, ".kpl");
    KAPLO *m = load_music_module(path.c_str());
    ASSERT_NE(m, nullptr) << module_error_text;
    EXPECT_EQ(m->samples[0].bits, 16);
    EXPECT_EQ(((unsigned char *)m->samples[0].data)[1999], 0x11);
    EXPECT_EQ(m->patterns[0].notes[0].note, -2);
    EXPECT_EQ(m->patterns[0].notes[1].note, 49);
    free_music_module(m);
    unlink(path.c_str());
}

// Files beyond the in-memory module's limits are refused with nothing leaked.
TEST(NativeFormat, DamagedFilesAreRefused)
{
    std::string too_many_channels;
    {
        NATIVE_HEADER h;
        h.channels = 65;
        too_many_channels = native_header(h);
    }
    // A note run of five values: one cell past the pattern.
    const std::string run_past_pattern = small_native_module(0x85);
    std::string order_without_pattern = small_native_module();
    order_without_pattern[native_header(NATIVE_HEADER()).size() + 4] = 3;
    const std::string full = small_native_module();
    const struct { const char *what; std::string bytes; } cases[] = {
        {"65 channels", too_many_channels},
        {"a run past the last cell", run_past_pattern},
        {"an order naming no pattern", order_without_pattern},
        {"cut inside the sample data", full.substr(0, full.size() - 40)},
        {"cut inside a stream", full.substr(0, full.size() - 3)},
    };
    for (const auto &c : cases) {
        const std::string path = write_temp(c.bytes, ".kpl");
        strcpy(module_error_text, "\n");
        KAPLO *m = load_music_module(path.c_str());
        EXPECT_EQ(m, nullptr) << c.what;
        free_music_module(m);
        EXPECT_STRNE(module_error_text, "\n") << c.what;
        unlink(path.c_str());
    }
}

// Files the in-memory module can hold as they are load as stored: the
// player plays a pattern of 0 rows, a keymap entry past the samples (as the
// last sample), a speed or tempo of 0, and leaves off envelope sustains and
// loops it does not have the points for.
TEST(NativeFormat, LoadsWhatThePlayerCopesWith)
{
    NATIVE_HEADER h;
    h.song_length = 2;
    h.patterns = 2;
    h.channels = 2;
    h.instruments = 1;
    h.samples = 1;
    h.speed = 0;
    h.tempo = 0;
    h.flags = 5;
    std::string s = native_header(h);
    s += std::string("\x40\xC0", 2);     // pans
    s += std::string("\x00\x01", 2);     // orders
    std::string instrument(204, '\0');
    instrument[0] = 1;                     // keymap: sample 1 of 1, and 200
    instrument[1] = (char)200;
    instrument[144] = 13;                  // volume points: 13 of 12
    instrument[145] = 7;                   // on, sustain, loop
    instrument[146] = 20;                  // sustain and loop points past the twelve
    instrument[147] = 30;
    instrument[148] = 40;
    s += instrument;
    s += native_sample("\x80\x90\xA0\xB0", 0, 4, 1);
    s += empty_native_pattern(4, 2);
    s += empty_native_pattern(0, 2);
    const std::string path = write_temp(s, ".kpl");
    KAPLO *m = load_music_module(path.c_str());
    ASSERT_NE(m, nullptr) << module_error_text;
    EXPECT_EQ(m->speed, 0);
    EXPECT_EQ(m->tempo, 0);
    ASSERT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->patterns[0].rows, 4);
    EXPECT_EQ(m->patterns[1].rows, 0);
    EXPECT_NE(m->patterns[1].notes, nullptr);
    EXPECT_EQ(m->instruments[0].keymap[0], 1);
    EXPECT_EQ(m->instruments[0].keymap[1], 200);
    EXPECT_EQ(m->instruments[0].vol_env_points, 12);
    EXPECT_EQ(m->instruments[0].vol_env_sustain_start, 20);
    EXPECT_EQ(m->instruments[0].vol_env_loop_start, 30);
    EXPECT_EQ(m->instruments[0].vol_env_loop_end, 40);
    EXPECT_EQ(m->samples[0].len, 4u);
    // The rules the fuzz targets hold every loaded module to accept it too.
    const char *fault = find_module_fault(m);
    EXPECT_EQ(fault, nullptr) << fault;
    free_music_module(m);
    unlink(path.c_str());
}

// A pattern of 256 rows of 64 tracks whose five streams pass over every cell.
static std::string passing_native_pattern()
{
    std::string s;
    put16(s, 256);
    for (int stream = 0; stream < 5; stream++) {
        s += std::string(129, (char)127);
        s += (char)1;
    }
    return s;
}

// Broke: 2000 patterns of 256 rows of 64 tracks, 650 bytes of streams each,
// made a 1.3 MB file claim 655 MB of cells (65535 of them would claim
// 20 GB). Now the 256 patterns that order bytes can name load and the rest
// of the file is left unread, damaged or not.
TEST(NativeHostile, PatternsPastTheFirst256AreLeftUnread)
{
    NATIVE_HEADER h;
    h.patterns = 2000;
    h.channels = 64;
    h.samples = 0;
    std::string s = native_header(h);
    s += std::string(64, (char)128);   // pans
    s += (char)255;                     // orders: the last pattern kept
    for (int p = 0; p < 2000; p++)
        s += p == 300 ? small_native_module(0x85).substr(0, 3) : passing_native_pattern();
    const std::string path = write_temp(s, ".kpl");
    KAPLO *m = load_music_module(path.c_str());
    ASSERT_NE(m, nullptr) << module_error_text;
    EXPECT_EQ(m->pattern_count, 256);
    EXPECT_EQ(m->patterns[255].rows, 256);
    const char *fault = find_module_fault(m);
    EXPECT_EQ(fault, nullptr) << fault;
    MODULE_MEMORY held = measure_module_memory(m);
    EXPECT_LT(held.pattern_cells, 256LL * 256 * 64 * (long long)sizeof(NOTE_INFO) + 256 * 4096);
    RecordProperty("file_bytes", std::to_string(s.size()));
    RecordProperty("pattern_cell_bytes", std::to_string(held.pattern_cells));
    free_music_module(m);
    unlink(path.c_str());
}

// A loop without length, forward or back and forth, plays the sample
// unlooped, as an XM's does.
TEST(NativeFormat, EmptyLoopsPlayUnlooped)
{
    NATIVE_HEADER h;
    h.channels = 1;
    h.samples = 4;
    std::string s = native_header(h);
    s += (char)128;
    s += (char)0;
    s += native_sample("\x80\x90\xA0\xB0", 2, 2, 2);   // back and forth, empty
    s += native_sample("\x80\x90\xA0\xB0", 4, 4, 3);   // both bits, at the end
    s += native_sample("\x80\x90\xA0\xB0", 3, 1, 2);   // end before start: held to the length
    s += native_sample("\x80\x90\xA0\xB0", 1, 3, 2);   // a real loop stays
    s += empty_native_pattern(1, 1);
    const std::string path = write_temp(s, ".kpl");
    KAPLO *m = load_music_module(path.c_str());
    ASSERT_NE(m, nullptr) << module_error_text;
    const struct { int loop_type; unsigned long start, end; } expect[] = {
        {0, 0, 2}, {0, 0, 4}, {2, 3, 4}, {2, 1, 3}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m->sample_info[i].loop_type, expect[i].loop_type) << i;
        EXPECT_EQ(m->samples[i].loop_start, expect[i].start) << i;
        EXPECT_EQ(m->samples[i].loop_end, expect[i].end) << i;
    }
    free_music_module(m);
    unlink(path.c_str());
}

TEST(ItFiles, RecognisedDescribedAndRefused)
{
    std::string it = "IMPM";
    std::string name = "An Impulse song";
    name.resize(26, '\0');
    it += name;
    it += std::string(200, '\0');
    const std::string path = write_temp(it, ".it");
    EXPECT_EQ(detect_it_module(path.c_str()), 1);
    EXPECT_EQ(load_music_module(path.c_str()), nullptr);
    EXPECT_STREQ(module_error_text, "IT support is not completed yet. Wait a few more versions");
    MODULE_SUMMARY summary;
    memset(&summary, 0, sizeof summary);
    EXPECT_EQ(read_module_summary(path.c_str(), &summary), 1);
    EXPECT_EQ(summary.type, 5);
    EXPECT_STREQ(summary.type_name, "IT");
    EXPECT_STREQ(summary.name, "An Impulse song");
    unlink(path.c_str());
    EXPECT_EQ(detect_it_module("/nonexistent/file.it"), 0);
}

TEST(ItFiles, FoundInsideUnrealPackagesUpToOffset503)
{
    for (int offset : {4, 503, 504}) {
        std::string umx("\xC1\x83\x2A\x9E", 4);
        umx.resize(offset, 'u');
        umx += "IMPM";
        std::string name = "Packed";
        name.resize(26, '\0');
        umx += name;
        umx += std::string(64, '\0');
        const std::string path = write_temp(umx, ".umx");
        EXPECT_EQ(find_it_in_umx(path.c_str()), offset <= 503 ? offset : -1) << offset;
        MODULE_SUMMARY summary;
        memset(&summary, 0, sizeof summary);
        if (offset <= 503) {
            EXPECT_EQ(read_module_summary(path.c_str(), &summary), 1);
            EXPECT_EQ(summary.type, 9);
            EXPECT_STREQ(summary.type_name, "Unreal IT (UMX)");
            EXPECT_STREQ(summary.name, "Packed");
        }
        unlink(path.c_str());
    }
    const std::string short_file = write_temp("\xC1\x83", ".umx");
    EXPECT_EQ(find_it_in_umx(short_file.c_str()), -1);
    unlink(short_file.c_str());
}

// A module of the own format inside a datafile, as an object of the type "KPL ".
static void put_be32(std::string &s, int v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += (char)((v >> shift) & 255);
}

TEST(NativeFormat, LoadsFromADatafileObject)
{
    const std::string module = small_native_module();
    std::string dat = "slh.ALL.";
    put_be32(dat, 1);
    dat += "prop";
    dat += "NAME";
    put_be32(dat, 4);
    dat += "SONG";
    dat += "KPL ";
    put_be32(dat, (int)module.size());
    put_be32(dat, (int)module.size());
    dat += module;
    const std::string path = write_temp(dat, ".dat");

    register_module_datafile_type();
    DATAFILE *data = load_datafile(path.c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0].type, DAT_ID('K', 'P', 'L', ' '));
    KAPLO *m = (KAPLO *)data[0].dat;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "A native song with 28 chars.");
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->patterns[0].notes[0].note, 8363);
    unload_datafile(data);   // the type's destroyer frees the module
    unlink(path.c_str());
}
