// MOD loader: 31- and 15-sample files built byte by byte, their tags, samples, loops, cells and failures.
#include "loader_fixture.h"
#include "loaders.h"
#include "mod_builder.h"
#include "module_memory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// n empty patterns of the given channel count.
void add_empty_patterns(BYTES &b, int n, int channels)
{
    b.fill(0, n * 64 * channels * 4);
}

TEST(ModLoader, ThirtyOneSampleFileFieldByField)
{
    std::vector<MOD_SAMPLE_HEADER> headers = {
        {4, 0x0F, 65, 100, 1},  // 8 bytes, fine tune +15 -> 8280, loop start 200 bytes, loop of 1 word = none
        {1, 0x08, 64, 0, 0},    // 1 word -> length 0, fine tune -8
        {3, 0x1F, 10, 1, 2},    // high bits of the fine-tune byte are ignored; loop 2..6
    };
    // Orders 0, 5, 2 played, 9 at entry 100 counts as well: 10 patterns.
    std::vector<int> orders(128, 0);
    orders[1] = 5;
    orders[2] = 2;
    orders[100] = 9;
    BYTES b = mod_header(31, headers, 3, 2, orders, "6CHN");
    for (int p = 0; p < 10; p++)
        for (int c = 0; c < 64 * 6; c++) {
            uint32_t v = 0;
            if (c == 0)
                v = mod_cell(0x1F, 428, 0xC, 0x40);
            else if (c == 1)
                v = mod_cell(2, 856, 0xF, p);
            else if (c == 64 * 6 - 1)
                v = mod_cell(0xF1, 0, 0xE, 0x61); // sample numbers above the count are kept
            b.be32(v);
        }
    b.u8(0x80).u8(0x00).u8(0x7F).u8(0x01).fill(0x10, 4);   // sample 1: 8 bytes
    b.u8(0x00).u8(0x81).fill(0x20, 4);                     // sample 3: 6 bytes
    TEMP_FILE f(b.data);

    ASSERT_EQ(detect_31_sample_mod(f.path.c_str()), 1);
    LOADED m(load_protracker_module(f.path.c_str(), 31));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(std::string(m->name), "ZELTO TEST TITLE 20!");
    EXPECT_EQ(m->name[20], 0);
    EXPECT_EQ(m->sample_count, 31);
    EXPECT_EQ(m->channel_count, 6);
    EXPECT_EQ(m->song_length, 3);
    EXPECT_EQ(m->restart, 2);
    EXPECT_EQ(m->pattern_count, 10);
    EXPECT_EQ(m->orders[1], 5);
    EXPECT_EQ(m->orders[100], 9);
    EXPECT_EQ(m->orders[200], 0);
    EXPECT_EQ(m->flags, 0);
    EXPECT_EQ(m->speed, 6);
    EXPECT_EQ(m->tempo, 125);
    EXPECT_EQ(m->global_volume, 64);
    EXPECT_EQ(m->instruments, nullptr);
    EXPECT_EQ(m->instrument_count, 0);
    int pans[8] = {0, 255, 255, 0, 0, 255, 255, 0};
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(m->channel_pan[i], pans[i % 8]) << "channel " << i;

    const SAMPLE_INFO &s1 = m->sample_info[0];
    EXPECT_EQ(s1.length, 8);
    EXPECT_EQ(s1.c2spd, 8280);
    EXPECT_EQ(s1.volume, 65);
    EXPECT_EQ(s1.loop_start, 200);
    EXPECT_EQ(s1.loop_end, 0);
    EXPECT_EQ(s1.loop_type, 0);
    EXPECT_EQ(m->sample_info[1].length, 0);
    EXPECT_EQ(m->sample_info[1].c2spd, 7895);
    EXPECT_EQ(m->sample_info[2].c2spd, 8280);
    EXPECT_EQ(m->sample_info[2].loop_start, 2);
    EXPECT_EQ(m->sample_info[2].loop_end, 4);
    EXPECT_EQ(m->sample_info[2].loop_type, 1);
    EXPECT_EQ(m->sample_info[3].c2spd, 8363);

    const SAMPLE &d1 = m->samples[0];
    EXPECT_EQ(d1.bits, 8);
    EXPECT_EQ(d1.stereo, 0);
    EXPECT_EQ(d1.freq, 1000);
    EXPECT_EQ(d1.priority, 192);
    EXPECT_EQ(d1.len, 8u);
    EXPECT_EQ(d1.param, (unsigned long)-1);
    EXPECT_EQ(d1.loop_start, 0u);
    EXPECT_EQ(d1.loop_end, 8u);
    EXPECT_EQ(sample_bytes(m.module, 0, 5), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x81, 0x90}));
    EXPECT_EQ(m->samples[1].len, 0u);
    EXPECT_NE(m->samples[1].data, nullptr);
    EXPECT_EQ(m->samples[2].loop_start, 2u);
    EXPECT_EQ(m->samples[2].loop_end, 6u);
    EXPECT_EQ(sample_bytes(m.module, 2, 3), (std::vector<uint8_t>{0x80, 0x01, 0xA0}));

    for (int p = 0; p < 10; p++) {
        EXPECT_EQ(m->patterns[p].rows, 64);
        const NOTE_INFO &a = cell_at(m.module, p, 0, 0);
        EXPECT_EQ(a.sample, 0x1F);
        EXPECT_EQ(a.note, 8363);
        EXPECT_EQ(a.volume_column, 0);
        EXPECT_EQ(a.command, 0xC);
        EXPECT_EQ(a.param, 0x40);
        const NOTE_INFO &b2 = cell_at(m.module, p, 0, 1);
        EXPECT_EQ(b2.sample, 2);
        EXPECT_EQ(b2.note, 4181);
        EXPECT_EQ(b2.command, 0xF);
        EXPECT_EQ(b2.param, p) << "pattern " << p << " read from its own place in the file";
        const NOTE_INFO &z = cell_at(m.module, p, 63, 5);
        EXPECT_EQ(z.sample, 0xF1);
        EXPECT_EQ(z.note, 0);
        EXPECT_EQ(z.command, 0xE);
        EXPECT_EQ(z.param, 0x61);
    }

    MODULE_SUMMARY summary;
    memset(&summary, 'x', sizeof summary);
    ASSERT_EQ(describe_protracker_module(f.path.c_str(), 31, &summary), 1);
    EXPECT_EQ(summary.type, 2);
    EXPECT_STREQ(summary.type_name, "MOD (31 Samples)");
    EXPECT_EQ(memcmp(summary.name, "ZELTO TEST TITLE 20!", 20), 0);
    EXPECT_EQ(summary.name[20], 'x') << "exactly 20 bytes, no terminator added";
}

// Every tag of the table with the channels it stands for; anything else is no 31-sample MOD.
TEST(ModLoader, EveryChannelTag)
{
    std::vector<std::pair<std::string, int>> tags = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4},
                                                     {"CD81", 8}, {"OKTA", 8}, {"16CN", 16}, {"32CN", 32}};
    for (int n = 1; n <= 9; n++)
        tags.push_back({std::to_string(n) + "CHN", n});
    for (int n = 10; n <= 64; n++)
        tags.push_back({std::to_string(n) + "CH", n});
    for (auto &t : tags) {
        BYTES b = mod_header(31, {}, 1, 0, {}, t.first.c_str());
        add_empty_patterns(b, 1, t.second);
        TEMP_FILE f(b.data);
        EXPECT_EQ(detect_31_sample_mod(f.path.c_str()), 1) << t.first;
        LOADED m(load_protracker_module(f.path.c_str(), 31));
        ASSERT_NE(m.module, nullptr) << t.first;
        EXPECT_EQ(m->channel_count, t.second) << t.first;
    }
    // Not in the table (the sentinel included): no MOD, and a direct load takes 4 channels.
    for (const char *tag : {"m.k.", "32QX", "65CH", "00CH", "0CHN", "8chn", "M.K "}) {
        BYTES b = mod_header(31, {}, 1, 0, {}, tag);
        add_empty_patterns(b, 1, 4);
        TEMP_FILE f(b.data);
        EXPECT_EQ(detect_31_sample_mod(f.path.c_str()), -1) << tag;
        LOADED m(load_protracker_module(f.path.c_str(), 31));
        ASSERT_NE(m.module, nullptr) << tag;
        EXPECT_EQ(m->channel_count, 4) << tag;
    }
    // Too short to hold the tag, or no file at all.
    TEMP_FILE shortfile(std::vector<uint8_t>(1082, 'M'));
    EXPECT_EQ(detect_31_sample_mod(shortfile.path.c_str()), -1);
    EXPECT_EQ(detect_31_sample_mod(missing_file_path().c_str()), -1);
}

// Library loops held inside the data, in a table of cases (all in bytes).
TEST(ModLoader, LoopsAreHeldInsideTheSample)
{
    struct CASE {
        int length_words, loop_start_words, loop_length_words;
        int loop_type;
        unsigned long lib_start, lib_end;
    } cases[] = {
        {1000, 500, 1000, 1, 1000, 2000}, // loop start 1000, length 2000 on 2000 bytes: 1000..2000
        {1000, 1500, 10, 0, 0, 2000},     // loop start 3000 behind the end: plays unlooped
        {1000, 1000, 4, 0, 0, 2000},      // loop starting exactly at the end has no length left
        {1000, 100, 1, 0, 0, 2000},       // a loop length of 1 word is no loop
        {1000, 0, 1000, 1, 0, 2000},      // whole sample
        {0, 0, 4, 0, 0, 0},               // empty sample with a loop
    };
    for (const CASE &c : cases) {
        BYTES b = mod_header(31, {{c.length_words, 0, 64, c.loop_start_words, c.loop_length_words}}, 1, 0, {});
        add_empty_patterns(b, 1, 4);
        b.fill(0, c.length_words * 2);
        TEMP_FILE f(b.data);
        LOADED m(load_protracker_module(f.path.c_str(), 31));
        ASSERT_NE(m.module, nullptr);
        EXPECT_EQ(m->sample_info[0].loop_type, c.loop_type) << c.loop_start_words;
        EXPECT_EQ(m->sample_info[0].loop_start, c.loop_start_words * 2);
        EXPECT_EQ(m->samples[0].loop_start, c.lib_start) << c.loop_start_words;
        EXPECT_EQ(m->samples[0].loop_end, c.lib_end) << c.loop_start_words;
    }
}

TEST(ModLoader, SongLengthAndRestart)
{
    struct CASE {
        int song_length, restart, expect_restart;
    } cases[] = {{20, 127, 0}, {20, 20, 20}, {20, 19, 19}, {200, 150, 150}, {0, 1, 0}};
    for (const CASE &c : cases) {
        BYTES b = mod_header(31, {}, c.song_length, c.restart, {});
        add_empty_patterns(b, 1, 4);
        TEMP_FILE f(b.data);
        LOADED m(load_protracker_module(f.path.c_str(), 31));
        ASSERT_NE(m.module, nullptr);
        EXPECT_EQ(m->song_length, c.song_length) << "a length above 128 stays as stored";
        EXPECT_EQ(m->restart, c.expect_restart) << c.restart;
        EXPECT_EQ(m->orders[150], 0);
    }
    EXPECT_EQ(count_used_patterns(nullptr, 0), 1);
}

// Fifteen headers, orders at 472, patterns at 600, always 4 channels.
TEST(ModLoader, FifteenSampleFile)
{
    std::vector<MOD_SAMPLE_HEADER> headers(15, {2, 0, 64, 0, 0});
    BYTES b = mod_header(15, headers, 2, 0, {1, 0}, nullptr, "OLD SOUNDTRACKER");
    ASSERT_EQ(b.size(), 600u);
    add_empty_patterns(b, 1, 4);
    b.be32(mod_cell(3, 428, 0, 0));   // pattern 1, row 0, channel 0
    add_empty_patterns(b, 1, 4);
    b.data.resize(b.size() - 4);
    for (int i = 0; i < 15; i++)
        b.u8(i).u8(0).u8(0).u8(0);
    TEMP_FILE f(b.data);

    EXPECT_EQ(detect_15_sample_mod(f.path.c_str()), 1);
    EXPECT_EQ(detect_31_sample_mod(f.path.c_str()), -1);
    LOADED m(load_protracker_module(f.path.c_str(), 15));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(std::string(m->name), "OLD SOUNDTRACKER");
    EXPECT_EQ(m->sample_count, 15);
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->orders[0], 1);
    EXPECT_EQ(cell_at(m.module, 1, 0, 0).note, 8363);
    EXPECT_EQ(cell_at(m.module, 1, 0, 0).sample, 3);
    EXPECT_EQ(sample_bytes(m.module, 14, 4), (std::vector<uint8_t>{0x8E, 0x80, 0x80, 0x80}));

    MODULE_SUMMARY summary;
    ASSERT_EQ(describe_protracker_module(f.path.c_str(), 15, &summary), 1);
    EXPECT_EQ(summary.type, 1);
    EXPECT_STREQ(summary.type_name, "MOD (15 Samples)");

    // The dispatcher tries such a file only when the switch allows it.
    int saved = accept_15_sample_mods;
    accept_15_sample_mods = 0;
    EXPECT_EQ(load_music_module(f.path.c_str()), nullptr);
    EXPECT_STREQ(module_error_text, "Unsupported MOD type or unable to open file");
    accept_15_sample_mods = -1;
    LOADED again(load_music_module(f.path.c_str()));
    EXPECT_NE(again.module, nullptr);
    accept_15_sample_mods = saved;
}

TEST(ModLoader, FifteenSampleRule)
{
    struct CASE {
        int header, finetune, volume, expect;
    } cases[] = {{8, 0, 64, 1}, {8, 0, 65, 0}, {8, 1, 0, 0}, {0, 0x10, 0, 0}, {14, 0, 200, 0}};
    for (const CASE &c : cases) {
        std::vector<MOD_SAMPLE_HEADER> headers(15, {2, 0, 64, 0, 0});
        headers[c.header].finetune = c.finetune;
        headers[c.header].volume = c.volume;
        BYTES b = mod_header(15, headers, 1, 0, {});
        TEMP_FILE f(b.data);
        EXPECT_EQ(detect_15_sample_mod(f.path.c_str()), c.expect) << c.header << " " << c.volume;
    }
    // A file that ends inside the headers reads -1 fine tunes and fails.
    TEMP_FILE shortfile(std::vector<uint8_t>(200, 0));
    EXPECT_EQ(detect_15_sample_mod(shortfile.path.c_str()), 0);
    EXPECT_EQ(detect_15_sample_mod(missing_file_path().c_str()), 0);
}

TEST(ModLoader, Failures)
{
    strcpy(module_error_text, "\n");
    EXPECT_EQ(load_protracker_module("whatever", 16), nullptr);
    EXPECT_STREQ(module_error_text, "MOD must be 15 or 31 instruments");

    std::string missing = missing_file_path();
    EXPECT_EQ(load_protracker_module(missing.c_str(), 31), nullptr);
    EXPECT_EQ(std::string(module_error_text), "Unable to open " + missing);

    MODULE_SUMMARY summary;
    memset(&summary, 'x', sizeof summary);
    EXPECT_EQ(describe_protracker_module(missing.c_str(), 30, &summary), -1);
    EXPECT_STREQ(module_error_text, "MOD must have 15 or 31 samples");
    EXPECT_EQ(summary.type_name[0], 'x') << "summary untouched";
    EXPECT_EQ(describe_protracker_module(missing.c_str(), 31, &summary), -1);
    EXPECT_EQ(std::string(module_error_text), "Unable to open " + missing);
    EXPECT_EQ(summary.type, 2) << "type set before the file is opened";

    // A long path is cut to fit the 80-byte text.
    std::string longpath = "/tmp/" + std::string(200, 'q') + ".mod";
    EXPECT_EQ(load_protracker_module(longpath.c_str(), 31), nullptr);
    EXPECT_EQ(strlen(module_error_text), 79u);

    // Cut inside the sample headers: the missing lengths read as -1 words.
    BYTES b = mod_header(31, {{4, 0, 64, 0, 0}}, 1, 0, {});
    b.data.resize(400);
    TEMP_FILE f(b.data);
    EXPECT_EQ(load_protracker_module(f.path.c_str(), 31), nullptr);
    EXPECT_STREQ(module_error_text, "Unable to allocate enough memory for SAMPLE DATA");
}

// A file cut inside its patterns still loads: the missing cells decode from
// the end-of-file value and the missing sample data is silence.
TEST(ModLoader, CutShortInsidePatterns)
{
    BYTES b = mod_header(31, {{100, 0, 64, 0, 0}}, 2, 0, {0, 1});
    add_empty_patterns(b, 1, 4);
    b.be32(mod_cell(1, 428, 0, 0));
    TEMP_FILE f(b.data);
    LOADED m(load_protracker_module(f.path.c_str(), 31));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(cell_at(m.module, 1, 0, 0).note, 8363);
    const NOTE_INFO &gone = cell_at(m.module, 1, 0, 1);
    EXPECT_EQ(gone.sample, 255);
    EXPECT_EQ(gone.note, 874);
    EXPECT_EQ(gone.command, 15);
    EXPECT_EQ(gone.param, 255);
    EXPECT_EQ(m->samples[0].len, 200u);
    EXPECT_EQ(sample_bytes(m.module, 0, 200), std::vector<uint8_t>(200, 0x80));
}

// Broke: a file ending right behind its sample headers read its song length,
// restart and order entries as -1, and an order of -1 names no pattern. Now
// the missing bytes count as 0: an empty song over one empty pattern.
TEST(ModLoader, HostileEndsBehindSampleHeaders)
{
    BYTES b = mod_header(31, {}, 1, 0, {});
    b.data.resize(950);
    TEMP_FILE f(b.data);
    LOADED m(load_protracker_module(f.path.c_str(), 31));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->song_length, 0);
    EXPECT_EQ(m->restart, 0);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(m->orders[i], 0);
    EXPECT_EQ(m->pattern_count, 1);
}

// Pattern numbers up to 255 with 64 channels and 31 samples of 65535 words,
// in a file that ends behind its header: the largest a MOD can ask for. The
// file holds no byte that is claimed twice; what it lacks is built (cells
// from the end-of-file value, silent samples), at most 21 MB of cells and
// 4 MB of samples whatever the file.
TEST(ModLoader, HostilePatternNumber255On64Channels)
{
    std::vector<int> orders(128, 255);
    std::vector<MOD_SAMPLE_HEADER> headers(31, {0xFFFF, 0, 64, 0xFFFF, 0xFFFF});
    BYTES b = mod_header(31, headers, 255, 255, orders, "64CH");
    TEMP_FILE f(b.data);
    LOADED m(load_protracker_module(f.path.c_str(), 31));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->pattern_count, 256);
    EXPECT_EQ(m->channel_count, 64);
    EXPECT_EQ(cell_at(m.module, 255, 63, 63).note, 874);
    EXPECT_EQ(m->samples[30].len, 131070u);
    EXPECT_EQ(m->samples[30].loop_end, 131070u);
    EXPECT_EQ(m->sample_info[30].loop_type, 0);
    EXPECT_EQ(sample_bytes(m.module, 30, 131070)[131069], 0x80);

    MODULE_MEMORY held = measure_module_memory(m.module);
    EXPECT_LE(held.sample_data, 31 * (131070 + 4096));
    EXPECT_LE(held.pattern_cells, 256 * (64 * 64 * (long long)sizeof(NOTE_INFO) + 4096));
    long long peak = measure_load_peak_growth(f.path.c_str());
    ASSERT_GE(peak, 0);
    EXPECT_LT(peak, 40LL << 20) << "peak resident growth " << peak;
    RecordProperty("file_bytes", std::to_string(b.size()));
    RecordProperty("sample_bytes", std::to_string(held.sample_data));
    RecordProperty("pattern_cell_bytes", std::to_string(held.pattern_cells));
    RecordProperty("peak_growth", std::to_string(peak));
}

// The credits song the game ships, once it is built.
TEST(ModLoader, ShippedCreditsSong)
{
    std::string path = std::string(ZELTO_RUN_DIR) + "/starwars.mod";
    if (access(path.c_str(), R_OK) == 0) {
        EXPECT_EQ(detect_31_sample_mod(path.c_str()), 1);
    }
    check_shipped_song("starwars.mod");
}

} // namespace
