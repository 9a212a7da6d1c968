// S3M loader and Unreal package scan: files built byte by byte, checked field by field, and damaged files.
#include "fuzz_support.h"
#include "loader_fixture.h"
#include "s3m_builder.h"
#include "loaders.h"
#include "module_memory.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unsigned sample of n frames counting up from 0.
S3M_SAMPLE_RECIPE ramp_sample(int n)
{
    S3M_SAMPLE_RECIPE s;
    s.length = n;
    for (int i = 0; i < n; i++)
        s.data.push_back((uint8_t)i);
    return s;
}

TEST(S3mLoader, HeaderOrdersChannelsAndCells)
{
    S3M_RECIPE recipe;
    recipe.orders = {0, 254, 3, 255, 1};
    uint8_t settings[5] = {0, 8, 255, 9, 135};
    memcpy(recipe.settings, settings, 5);
    recipe.samples = {ramp_sample(4), ramp_sample(4)};
    recipe.samples[1].volume = 63;
    recipe.samples[1].rate = 65536 + 9001;
    S3M_PACKED p0;
    p0.all(0, 0x40, 1, 64, 1, 3)      // C-4, instrument 1, volume 64, A03
        .note(1, 0x0B, 2)             // B-0 with instrument 2 (= the count: kept)
        .note(2, 0x50, 1)             // channel 2 has no track: dropped
        .note(3, 0xFE, 3)             // note cut; instrument 3 is above the count
        .note(4, 0x40, 1)             // muted channel: dropped
        .end_rows()
        .note(0, 0xFF, 0).volume(1, 65).volume(3, 80).end_rows()   // row 1
        .note(0, 0x4C, 0).note(1, 0xC0, 1).note(3, 0xC9, 1).end_rows()  // row 2
        .end_rows(60)
        .note(0, 0x30, 1).end_rows();  // row 63, the last
    S3M_PACKED p1;
    p1.effect(1, 20, 0x80).end_rows(64).note(0, 0x40, 1);  // nothing behind the 64th row end is read
    recipe.patterns = {p0.bytes, p1.bytes};
    TEMP_FILE f(build_s3m(recipe).data);

    ASSERT_EQ(detect_s3m_module(f.path.c_str()), 1);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(std::string(m->name), "Twenty-eight byte song name!");
    EXPECT_EQ(m->song_length, 3);
    EXPECT_EQ(m->orders[0], 0);
    EXPECT_EQ(m->orders[1], 3);
    EXPECT_EQ(m->orders[2], 1);
    EXPECT_EQ(m->orders[3], 0);
    EXPECT_EQ(m->pattern_count, 4);
    EXPECT_EQ(m->sample_count, 2);
    EXPECT_EQ(m->instruments, nullptr);
    EXPECT_EQ(m->flags, 0);
    EXPECT_EQ(m->restart, 0);
    EXPECT_EQ(m->speed, 5);
    EXPECT_EQ(m->tempo, 140);
    EXPECT_EQ(m->global_volume, 48);
    EXPECT_EQ(m->channel_count, 3);
    EXPECT_EQ(m->channel_pan[0], 64);
    EXPECT_EQ(m->channel_pan[1], 192);
    EXPECT_EQ(m->channel_pan[2], 192);
    EXPECT_EQ(m->channel_pan[3], 0);

    EXPECT_EQ(m->sample_info[1].volume, 63);
    EXPECT_EQ(m->sample_info[1].c2spd, 9001);
    EXPECT_EQ(m->samples[1].freq, 9001);

    for (int p = 0; p < 4; p++)
        EXPECT_EQ(m->patterns[p].rows, 64);
    const NOTE_INFO &c0 = cell_at(m.module, 0, 0, 0);
    EXPECT_EQ(c0.note, 8363);
    EXPECT_EQ(c0.sample, 1);
    EXPECT_EQ(c0.volume_column, 80);
    EXPECT_EQ(c0.command, 16);
    EXPECT_EQ(c0.param, 3);
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).note, 986);
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).sample, 2);
    EXPECT_EQ(cell_at(m.module, 0, 0, 2).note, -1);
    EXPECT_EQ(cell_at(m.module, 0, 0, 2).sample, 0) << "instrument above the count";
    EXPECT_EQ(cell_at(m.module, 0, 1, 0).note, 0);
    EXPECT_EQ(cell_at(m.module, 0, 1, 1).volume_column, 81);
    EXPECT_EQ(cell_at(m.module, 0, 1, 2).volume_column, 96);
    EXPECT_EQ(cell_at(m.module, 0, 2, 0).note, 0) << "semitone 12";
    EXPECT_EQ(cell_at(m.module, 0, 2, 1).note, 3579546) << "octave 12, period 1";
    EXPECT_EQ(cell_at(m.module, 0, 2, 2).note, 0) << "octave 12, period 0";
    EXPECT_EQ(cell_at(m.module, 0, 63, 0).note, 3579546 / 856);
    EXPECT_EQ(cell_at(m.module, 1, 0, 1).command, 26);
    EXPECT_EQ(cell_at(m.module, 1, 0, 1).param, 0x80);
    EXPECT_EQ(cell_at(m.module, 1, 0, 0).note, 0);
    for (int p = 2; p < 4; p++)
        for (int r = 0; r < 64; r++)
            for (int t = 0; t < 3; t++)
                ASSERT_EQ(cell_at(m.module, p, r, t).note, 0) << "patterns the file lacks stay empty";

    MODULE_SUMMARY summary;
    memset(&summary, 'x', sizeof summary);
    ASSERT_EQ(describe_s3m_module(f.path.c_str(), 0, &summary), 1);
    EXPECT_EQ(summary.type, 3);
    EXPECT_STREQ(summary.type_name, "S3M");
    EXPECT_EQ(memcmp(summary.name, "Twenty-eight byte song name!", 28), 0);
    EXPECT_EQ(summary.name[28], 'x');

    // Through the dispatcher as well.
    LOADED again(load_music_module(f.path.c_str()));
    ASSERT_NE(again.module, nullptr);
    EXPECT_EQ(again->channel_count, 3);
}

// Every stored command number and S sub-command into the player's coding.
TEST(S3mLoader, EffectTranslation)
{
    struct CASE {
        int command, param, expect_command, expect_param;
    } cases[] = {
        {0, 0x12, 0, 0},     {1, 0x06, 16, 0x06},  {2, 0x07, 11, 0x07},  {3, 0x21, 13, 0x21},
        {4, 0x0F, 17, 0x0F}, {5, 0xF1, 18, 0xF1},  {6, 0xE2, 19, 0xE2},  {7, 0x20, 3, 0x20},
        {8, 0x48, 4, 0x48},  {9, 0x31, 20, 0x31},  {10, 0x47, 21, 0x47}, {11, 0x05, 22, 0x05},
        {12, 0x50, 23, 0x50}, {13, 0x40, 0, 0},    {14, 0x11, 0, 0},     {15, 0x80, 9, 0x80},
        {16, 0x11, 0, 0},    {17, 0x83, 24, 0x83}, {18, 0x44, 25, 0x44}, {20, 0x7D, 26, 0x7D},
        {21, 0x22, 27, 0x22}, {22, 0x30, 28, 0x30}, {23, 0x10, 0, 0},    {24, 0x80, 29, 0x80},
        {25, 0x10, 0, 0},    {26, 0x01, 0, 0},     {27, 0x01, 0, 0},     {200, 0x01, 0, 0},
        {19, 0x01, 0, 0},    {19, 0x13, 14, 0x33}, {19, 0x2F, 14, 0x5F}, {19, 0x32, 14, 0x42},
        {19, 0x41, 14, 0x71}, {19, 0x54, 0, 0},    {19, 0x60, 0, 0},     {19, 0x71, 0, 0},
        {19, 0x8C, 14, 0x8C}, {19, 0x90, 0, 0},    {19, 0xA3, 14, 0x103}, {19, 0xB2, 14, 0x62},
        {19, 0xC4, 14, 0xC4}, {19, 0xD1, 14, 0xD1}, {19, 0xE6, 14, 0xE6}, {19, 0xF0, 0, 0},
    };
    const int n = sizeof cases / sizeof cases[0];
    ASSERT_LE(n, 64);
    S3M_RECIPE recipe;
    S3M_PACKED p;
    for (const CASE &c : cases)
        p.effect(0, c.command, c.param).end_rows();
    recipe.patterns = {p.bytes};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr);
    for (int r = 0; r < n; r++) {
        EXPECT_EQ(cell_at(m.module, 0, r, 0).command, cases[r].expect_command) << "command " << cases[r].command;
        EXPECT_EQ(cell_at(m.module, 0, r, 0).param, cases[r].expect_param) << "command " << cases[r].command;
    }
}

TEST(S3mLoader, SampleDataAndLoops)
{
    S3M_RECIPE recipe;
    recipe.format = 1;
    S3M_SAMPLE_RECIPE s8;           // 0: signed 8-bit, looping 2..6 on 8 frames
    s8.length = 8;
    s8.loop_start = 2;
    s8.loop_end = 6;
    s8.flags = 1;
    s8.data = {0x80, 0x7F, 0x00, 0x01, 0xFF, 0x10, 0x20, 0x30};
    S3M_SAMPLE_RECIPE s16;          // 1: signed 16-bit, frames 0x1234, 0x8000, 0x7FFF
    s16.length = 3;
    s16.flags = 4;
    s16.data = {0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F};
    S3M_SAMPLE_RECIPE synth;        // 2: not a sampled instrument
    synth.type = 2;
    synth.length = 100;
    S3M_SAMPLE_RECIPE nosig = ramp_sample(16);  // 3: no "SCRS": keeps volume and rate only
    nosig.signature = false;
    nosig.volume = 33;
    nosig.rate = 12345;
    nosig.flags = 1;
    nosig.loop_end = 10;
    S3M_SAMPLE_RECIPE longloop = ramp_sample(5000);  // 4: loop end 6000 on 5000 frames
    longloop.flags = 1;
    longloop.loop_start = 100;
    longloop.loop_end = 6000;
    S3M_SAMPLE_RECIPE lateloop = ramp_sample(5000);  // 5: loop start 5500 on 5000 frames
    lateloop.flags = 1;
    lateloop.loop_start = 5500;
    lateloop.loop_end = 6000;
    S3M_SAMPLE_RECIPE emptyloop = ramp_sample(50);   // 6: loop that starts at the end
    emptyloop.flags = 1;
    emptyloop.loop_start = 50;
    emptyloop.loop_end = 60;
    recipe.samples = {s8, s16, synth, nosig, longloop, lateloop, emptyloop};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    ASSERT_EQ(m->sample_count, 7);

    EXPECT_EQ(sample_bytes(m.module, 0, 8), (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0x81, 0x7F, 0x90, 0xA0, 0xB0}));
    EXPECT_EQ(m->sample_info[0].length, 8);
    EXPECT_EQ(m->sample_info[0].loop_type, 1);
    EXPECT_EQ(m->samples[0].loop_start, 2u);
    EXPECT_EQ(m->samples[0].loop_end, 6u);
    EXPECT_EQ(m->samples[0].bits, 8);
    EXPECT_EQ(m->samples[0].priority, 192);
    EXPECT_EQ(m->samples[0].param, (unsigned long)-1);
    EXPECT_EQ(m->samples[0].freq, 8363);

    EXPECT_EQ(m->samples[1].len, 3u);
    EXPECT_EQ(sample_bytes(m.module, 1, 3), (std::vector<uint8_t>{0x92, 0x00, 0xFF}));

    SAMPLE_INFO zero_info = {};
    EXPECT_EQ(memcmp(&m->sample_info[2], &zero_info, sizeof zero_info), 0);
    EXPECT_EQ(m->samples[2].len, 0u);
    EXPECT_EQ(m->samples[2].bits, 0);
    EXPECT_NE(m->samples[2].data, nullptr);

    EXPECT_EQ(m->sample_info[3].volume, 33);
    EXPECT_EQ(m->sample_info[3].c2spd, 12345);
    EXPECT_EQ(m->sample_info[3].loop_type, 0);
    EXPECT_EQ(m->samples[3].len, 0u);
    EXPECT_NE(m->samples[3].data, nullptr);
    EXPECT_EQ(m->sample_info[3].loop_end, 10);
    EXPECT_EQ(m->samples[3].loop_start, 0u) << "the header's loop points, as stored";
    EXPECT_EQ(m->samples[3].loop_end, 10u);

    EXPECT_EQ(m->sample_info[4].loop_type, 1);
    EXPECT_EQ(m->sample_info[4].loop_end, 6000) << "kept as stored";
    EXPECT_EQ(m->samples[4].loop_start, 100u);
    EXPECT_EQ(m->samples[4].loop_end, 5000u);
    EXPECT_EQ(sample_bytes(m.module, 4, 3), (std::vector<uint8_t>{0x80, 0x81, 0x82}));

    EXPECT_EQ(m->sample_info[5].loop_type, 0);
    EXPECT_EQ(m->samples[5].loop_start, 0u);
    EXPECT_EQ(m->sample_info[6].loop_type, 0);
    EXPECT_EQ(m->samples[6].loop_start, 0u);

    // Unsigned data stays as stored.
    recipe.format = 2;
    TEMP_FILE g(build_s3m(recipe).data);
    LOADED u(load_s3m_module(g.path.c_str(), 0));
    ASSERT_NE(u.module, nullptr);
    EXPECT_EQ(sample_bytes(u.module, 0, 3), (std::vector<uint8_t>{0x80, 0x7F, 0x00}));
    EXPECT_EQ(sample_bytes(u.module, 1, 1), (std::vector<uint8_t>{0x12}));
}

// Found by the S3M fuzz target: a sample without "SCRS" keeps its header's
// loop on no data. It never loops, so the module passes the rules the fuzz
// targets hold every loaded module to.
TEST(S3mLoader, SampleWithoutDataKeepsItsLoopAndIsSafeToPlay)
{
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE nosig = ramp_sample(16);
    nosig.signature = false;
    nosig.flags = 1;
    nosig.loop_start = 4;
    nosig.loop_end = 4000;
    recipe.samples = {nosig};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(m->samples[0].len, 0u);
    EXPECT_EQ(m->samples[0].loop_end, 4000u);
    EXPECT_EQ(m->sample_info[0].loop_type & 3, 0);
    const char *fault = find_module_fault(m.module);
    EXPECT_EQ(fault, nullptr) << fault;
}

TEST(S3mLoader, DefaultPansAndChannelSettings)
{
    S3M_RECIPE recipe;
    uint8_t settings[6] = {0, 9, 3, 12, 16, 31};
    memcpy(recipe.settings, settings, 6);
    recipe.pan_flag = 252;
    recipe.default_pans[0] = 0x2F;  // 255
    recipe.default_pans[1] = 0x20;  // 0
    recipe.default_pans[2] = 0x0F;  // bit 0x20 clear: keeps 64
    recipe.default_pans[3] = 0x0F;  // keeps 192
    recipe.default_pans[4] = 0x2F;  // synthesiser channel keeps 0
    recipe.samples = {ramp_sample(2)};
    recipe.patterns = {S3M_PACKED().note(5, 0x40, 1).end_rows(64).bytes};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->channel_count, 6);
    int expect[6] = {255, 0, 64, 192, 0, 0};
    for (int t = 0; t < 6; t++)
        EXPECT_EQ(m->channel_pan[t], expect[t]) << "track " << t;
    EXPECT_EQ(cell_at(m.module, 0, 0, 5).note, 8363);
    // The pan table must be skipped correctly for the sample to be found.
    EXPECT_EQ(m->samples[0].len, 2u);
}

// With the switch off, only the enabled channels the stored patterns use get tracks.
TEST(S3mLoader, ChannelsMappedByUse)
{
    S3M_RECIPE recipe;
    for (int c = 0; c < 8; c++)
        recipe.settings[c] = (uint8_t)c;
    recipe.settings[9] = 255;
    recipe.orders = {0};
    // Channel 3 used in pattern 0, channel 6 only in pattern 1 (which no order
    // names), channel 9 is not enabled.
    recipe.patterns = {S3M_PACKED().note(3, 0x40, 0).note(9, 0x40, 0).end_rows(64).bytes,
                     S3M_PACKED().effect(6, 1, 1).end_rows(64).bytes};
    TEMP_FILE f(build_s3m(recipe).data);
    int saved = s3m_map_all_channels;
    s3m_map_all_channels = 0;
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    s3m_map_all_channels = saved;
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->channel_count, 2);
    EXPECT_EQ(cell_at(m.module, 0, 0, 0).note, 8363) << "channel 3 on track 0";
    EXPECT_EQ(m->pattern_count, 1);

    LOADED all(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(all.module, nullptr);
    EXPECT_EQ(all->channel_count, 8);
    EXPECT_EQ(cell_at(all.module, 0, 0, 3).note, 8363);
}

TEST(S3mLoader, HeaderDefaultsAndMarkerOnlyOrders)
{
    S3M_RECIPE recipe;
    recipe.speed = 0;
    recipe.tempo = 0;
    recipe.global_volume = 200;
    recipe.orders = {254, 255, 255};
    recipe.patterns = {S3M_PACKED().note(0, 0x40, 0).end_rows(64).bytes};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->speed, 6);
    EXPECT_EQ(m->tempo, 125);
    EXPECT_EQ(m->global_volume, 200) << "taken as stored";
    EXPECT_EQ(m->song_length, 0);
    EXPECT_EQ(m->pattern_count, 1);
    EXPECT_EQ(cell_at(m.module, 0, 0, 0).note, 8363) << "pattern 0 read from the file";
}

// An S3M at byte 256 of an Unreal package: "SCRM" at 300.
TEST(S3mLoader, InsideUnrealPackage)
{
    S3M_RECIPE recipe;
    recipe.samples = {ramp_sample(20)};
    recipe.patterns = {S3M_PACKED().note(1, 0x40, 1).end_rows(64).bytes};
    BYTES package;
    package.u8(0xC1).u8(0x83).u8(0x2A).u8(0x9E).fill(0x11, 252).append(build_s3m(recipe).data);
    TEMP_FILE f(package.data);

    EXPECT_EQ(detect_s3m_module(f.path.c_str()), -1);
    EXPECT_EQ(find_s3m_in_umx(f.path.c_str()), 256);
    LOADED m(load_s3m_module(f.path.c_str(), 256));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(std::string(m->name), "Twenty-eight byte song name!");
    EXPECT_EQ(m->samples[0].len, 20u);
    EXPECT_EQ(sample_bytes(m.module, 0, 3), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).note, 8363);
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).sample, 1);

    MODULE_SUMMARY summary;
    ASSERT_EQ(describe_s3m_module(f.path.c_str(), 256, &summary), 1);
    EXPECT_EQ(summary.type, 7);
    EXPECT_STREQ(summary.type_name, "Unreal S3M (UMX)");
    EXPECT_EQ(memcmp(summary.name, "Twenty-eight byte song name!", 28), 0);

    LOADED via(load_music_module(f.path.c_str()));
    ASSERT_NE(via.module, nullptr) << module_error_text;
    EXPECT_EQ(via->samples[0].len, 20u);
}

// A song stored as an object of a datafile, named "file#object".
TEST(S3mLoader, InsideADatafileObject)
{
    S3M_RECIPE recipe;
    recipe.samples = {ramp_sample(300)};
    recipe.patterns = {S3M_PACKED().note(1, 0x40, 1).end_rows(64).bytes};
    BYTES song = build_s3m(recipe);
    BYTES dat;
    dat.text("slh.", 4).text("ALL.", 4).be32(1);
    dat.text("prop", 4).text("NAME", 4).be32(4).text("SONG", 4);
    dat.text("DATA", 4).be32((uint32_t)song.size()).be32((uint32_t)song.size()).append(song.data);
    TEMP_FILE f(dat.data);
    std::string object = f.path + "#SONG";
    EXPECT_EQ(detect_s3m_module(object.c_str()), 1);
    LOADED m(load_music_module(object.c_str()));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(m->samples[0].len, 300u);
    EXPECT_EQ(sample_bytes(m.module, 0, 3), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).note, 8363);
}

// Where the scan looks: tags starting at offsets 4 to 503 only.
TEST(S3mLoader, UnrealPackageScanRule)
{
    struct CASE {
        int tag_at;
        bool package;
        int expect;
    } cases[] = {{300, true, 256}, {503, true, 459}, {504, true, -1}, {44, true, 0},
                 {4, true, -40}, {300, false, -1}};
    for (const CASE &c : cases) {
        BYTES b;
        if (c.package)
            b.u8(0xC1).u8(0x83).u8(0x2A).u8(0x9E);
        else
            b.u8(0xC1).u8(0x83).u8(0x2A).u8(0x9F);
        b.fill(0, c.tag_at - 4).text("SCRM", 4).fill(0, 100);
        TEMP_FILE f(b.data);
        EXPECT_EQ(find_s3m_in_umx(f.path.c_str()), c.expect) << c.tag_at;
    }
    TEMP_FILE tiny(std::vector<uint8_t>{0xC1, 0x83, 0x2A});
    EXPECT_EQ(find_s3m_in_umx(tiny.path.c_str()), -1);
    TEMP_FILE bare(std::vector<uint8_t>{0xC1, 0x83, 0x2A, 0x9E, 'S', 'C', 'R'});
    EXPECT_EQ(find_s3m_in_umx(bare.path.c_str()), -1);
    EXPECT_EQ(find_s3m_in_umx(missing_file_path().c_str()), 0);
    EXPECT_EQ(find_tag_in_umx(bare.path.c_str(), "\xC1", 0), -1);
}

TEST(S3mLoader, DetectionAndFailures)
{
    S3M_RECIPE recipe;
    BYTES b = build_s3m(recipe);
    b.data[47] = 'N';
    TEMP_FILE wrong(b.data);
    EXPECT_EQ(detect_s3m_module(wrong.path.c_str()), -1);
    std::string missing = missing_file_path();
    EXPECT_EQ(detect_s3m_module(missing.c_str()), 0);

    EXPECT_EQ(load_s3m_module(missing.c_str(), 0), nullptr);
    EXPECT_EQ(std::string(module_error_text), "Unable to open " + missing);
    strcpy(module_error_text, "\n");
    MODULE_SUMMARY summary;
    memset(&summary, 'x', sizeof summary);
    EXPECT_EQ(describe_s3m_module(missing.c_str(), 0, &summary), -1);
    EXPECT_EQ(std::string(module_error_text), "Unable to open " + missing);
    EXPECT_EQ(summary.type_name[0], 'x') << "summary untouched";
    EXPECT_EQ(load_s3m_module(wrong.path.c_str(), -1), nullptr);
}

// Damaged files that once broke or could break the loader, each with what
// must happen now.
TEST(S3mLoader, HostileOrderCountAbove256)
{
    // 300 orders: all read so the parapointers behind them are found, the
    // first 256 entries kept.
    S3M_RECIPE recipe;
    recipe.orders.assign(300, 0);
    recipe.orders[255] = 1;
    recipe.orders[256] = 2;
    recipe.samples = {ramp_sample(7)};
    recipe.patterns = {S3M_PACKED().end_rows(64).bytes, S3M_PACKED().note(0, 0x40, 1).end_rows(64).bytes};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->song_length, 256);
    EXPECT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->samples[0].len, 7u);
    EXPECT_EQ(cell_at(m.module, 1, 0, 0).note, 8363);
}

TEST(S3mLoader, HostilePointersPastTheEnd)
{
    // Sample header, sample data and pattern all pointing behind the file's end.
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE s = ramp_sample(10);
    s.data_pointer = 0xFFFFFF;
    recipe.samples = {s, ramp_sample(3)};
    recipe.orders = {0, 1};
    recipe.patterns = {S3M_PACKED().note(0, 0x40, 2).end_rows(64).bytes};
    BYTES b = build_s3m(recipe);
    size_t pointers = 96 + recipe.orders.size();
    b.put_le16(pointers + 2, 0xFFFF);  // sample 2's header
    b.put_le16(pointers + 4, 0xFFF0);  // pattern 0
    TEMP_FILE f(b.data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(m->samples[0].len, 0u) << "no data behind the end";
    EXPECT_EQ(m->sample_info[0].loop_type, 0);
    EXPECT_EQ(m->samples[1].len, 0u);
    EXPECT_NE(m->samples[1].data, nullptr);
    EXPECT_EQ(cell_at(m.module, 0, 0, 0).note, 0);
}

TEST(S3mLoader, HostileSampleLengthPastTheFile)
{
    // A length of 4 G frames with 10 bytes of data at the end of the file:
    // the sample holds the 10.
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE s = ramp_sample(10);
    s.length = 0xFFFFFFFF;
    s.flags = 1;
    s.loop_start = 0xFFFFFFF0;  // a "negative" loop start
    s.loop_end = 0xFFFFFFFF;
    recipe.samples = {s};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(m->samples[0].len, 10u);
    EXPECT_EQ(m->sample_info[0].length, 10);
    EXPECT_EQ(m->sample_info[0].loop_type, 0);
    EXPECT_EQ(m->samples[0].loop_start, 0u);

    // 16-bit: 4 whole frames in the last 9 bytes.
    S3M_SAMPLE_RECIPE w = ramp_sample(9);
    w.length = 1000;
    w.flags = 4;
    recipe.samples = {w};
    TEMP_FILE g(build_s3m(recipe).data);
    LOADED n(load_s3m_module(g.path.c_str(), 0));
    ASSERT_NE(n.module, nullptr) << module_error_text;
    EXPECT_EQ(n->samples[0].len, 4u);
    EXPECT_EQ(sample_bytes(n.module, 0, 4), (std::vector<uint8_t>{1, 3, 5, 7}));

    // Headers that promise far more than the file holds, all pointing at one
    // block: each is held to the bytes behind its own pointer, on its own.
    S3M_SAMPLE_RECIPE big = ramp_sample(4000);
    big.data_pointer = 0;
    big.length = 0x7FFFFFFF;
    recipe.samples.assign(200, big);
    TEMP_FILE h(build_s3m(recipe).data);
    struct stat st;
    ASSERT_EQ(stat(h.path.c_str(), &st), 0);
    LOADED many(load_s3m_module(h.path.c_str(), 0));
    ASSERT_NE(many.module, nullptr) << module_error_text;
    ASSERT_EQ(many->sample_count, 200);
    for (int i = 0; i < many->sample_count; i++)
        ASSERT_EQ(many->samples[i].len, (unsigned long)st.st_size) << i;
}

// Two instruments that play one block of data (the second a part of it)
// both load it whole, however much the samples before them took.
TEST(S3mLoader, InstrumentsSharingOneBlockLoadWhole)
{
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE first = ramp_sample(3000);
    S3M_SAMPLE_RECIPE second;
    second.length = 3000;
    second.data_pointer = 0;  // set below: the first sample's paragraph
    recipe.samples = {first, second};
    BYTES b = build_s3m(recipe);
    share_s3m_data_pointer(b, recipe, 0, {1});
    TEMP_FILE f(b.data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(m->samples[i].len, 3000u) << i;
        EXPECT_EQ(m->sample_info[i].length, 3000) << i;
        EXPECT_EQ(sample_bytes(m.module, i, 3000), sample_bytes(m.module, 0, 3000)) << i;
    }
    EXPECT_EQ(sample_bytes(m.module, 1, 3), (std::vector<uint8_t>{0, 1, 2}));
}

// Samples that start at one place share one block as long as the longest
// of them, each at its own length and loop; the same bytes read as 16-bit
// frames are another block.
TEST(S3mLoader, SamplesStartingAtOnePlaceShareOneBlock)
{
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE shorter;
    shorter.length = 1000;
    shorter.flags = 1;
    shorter.loop_start = 100;
    shorter.loop_end = 900;
    S3M_SAMPLE_RECIPE longer = ramp_sample(3000);
    S3M_SAMPLE_RECIPE wide;
    wide.length = 200;
    wide.flags = 4;
    recipe.samples = {shorter, longer, wide, shorter};
    BYTES b = build_s3m(recipe);
    share_s3m_data_pointer(b, recipe, 1, {0, 2, 3});
    TEMP_FILE f(b.data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_EQ(m->samples[0].data, m->samples[1].data);
    EXPECT_EQ(m->samples[3].data, m->samples[1].data);
    EXPECT_NE(m->samples[2].data, m->samples[1].data);
    EXPECT_EQ(m->samples[0].len, 1000u);
    EXPECT_EQ(m->samples[0].loop_start, 100u);
    EXPECT_EQ(m->samples[0].loop_end, 900u);
    EXPECT_EQ(m->sample_info[0].loop_type, 1);
    EXPECT_EQ(m->samples[1].len, 3000u);
    EXPECT_EQ(m->sample_info[1].loop_type, 0);
    EXPECT_EQ(sample_bytes(m.module, 1, 3000)[2999], (uint8_t)(2999 & 255));
    EXPECT_EQ(m->samples[2].len, 200u);
    EXPECT_EQ(sample_bytes(m.module, 2, 3), (std::vector<uint8_t>{1, 3, 5}));
    MODULE_MEMORY held = measure_module_memory(m.module);
    EXPECT_LT(held.sample_data, 3000 + 200 + 64);
}

// Broke: each of 255 instruments pointing at one 8 MB block loaded the block
// whole, 2,040,000,000 frames (1.95 GB at peak). Now the block is loaded
// once and all 255 play it whole, plain or inside an Unreal package.
TEST(S3mHostile, InstrumentsOnOneBlockLoadItOnce)
{
    const int frames = 8000000;
    BYTES b = build_s3m_on_one_block(255, frames);
    BYTES package;
    package.u8(0xC1).u8(0x83).u8(0x2A).u8(0x9E).fill(0x11, 252).append(b.data);

    for (const std::vector<uint8_t> *image : {&b.data, &package.data}) {
        TEMP_FILE f(*image);
        SCOPED_TRACE(image == &b.data ? "plain" : "packaged");
        LOADED m(load_music_module(f.path.c_str()));
        ASSERT_NE(m.module, nullptr) << module_error_text;
        ASSERT_EQ(m->sample_count, 255);
        for (int i = 0; i < 255; i++) {
            ASSERT_EQ(m->samples[i].len, (unsigned long)frames) << i;
            ASSERT_EQ(m->samples[i].data, m->samples[0].data) << i;
        }
        EXPECT_EQ(sample_bytes(m.module, 0, frames)[frames - 1], 0x40);
        MODULE_MEMORY held = measure_module_memory(m.module);
        EXPECT_LE(held.sample_data, (long long)image->size());
        long long peak = measure_load_peak_growth(f.path.c_str());
        ASSERT_GE(peak, 0);
        RecordProperty(image == &b.data ? "plain_peak_growth" : "packaged_peak_growth", std::to_string(peak));
        RecordProperty(image == &b.data ? "plain_sample_bytes" : "packaged_sample_bytes", std::to_string(held.sample_data));
        EXPECT_LT(peak, 3LL * (long long)image->size()) << "peak resident growth " << peak;
    }
}

// Broke: 255 instruments whose data pointers step one paragraph at a time
// into one 4 MB stretch, each claiming the rest of the file, loaded about
// 1 GB. Now the distinct blocks together hold no more than the file: the
// first plays whole, the rest hold what the file's size leaves them.
TEST(S3mHostile, OverlappingBlocksTogetherHoldNoMoreThanTheFile)
{
    const int frames = 4000000;
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE block;
    block.length = 0xFFFFFFFF;
    block.data.assign(frames, 0x40);
    S3M_SAMPLE_RECIPE pointing;
    pointing.length = 0xFFFFFFFF;
    recipe.samples.assign(255, pointing);
    recipe.samples[254] = block;
    BYTES b = build_s3m(recipe);
    size_t pointers = 96 + recipe.orders.size();
    auto header = [&](int i) { return 16 * (size_t)(b.data[pointers + 2 * i] | b.data[pointers + 2 * i + 1] << 8); };
    int start = b.data[header(254) + 13] << 16 | b.data[header(254) + 14] | b.data[header(254) + 15] << 8;
    for (int i = 0; i < 254; i++) {
        b.data[header(i) + 13] = (uint8_t)((start + 1 + i) >> 16);
        b.put_le16(header(i) + 14, (start + 1 + i) & 0xFFFF);
    }
    TEMP_FILE f(b.data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    long long whole = (long long)b.size() - 16LL * (start + 1);
    EXPECT_EQ((long long)m->samples[0].len, whole);
    long long frames_held = 0;
    for (int i = 0; i < m->sample_count; i++)
        frames_held += (long long)m->samples[i].len;
    EXPECT_LE(frames_held, (long long)b.size());
    EXPECT_LE(measure_module_memory(m.module).sample_data, (long long)b.size() + 255 * 64);
    const char *fault = find_module_fault(m.module);
    EXPECT_EQ(fault, nullptr) << fault;
}

TEST(S3mLoader, HostilePackedRowsOverrun)
{
    // 80 row ends (only 64 count), entries for all 32 channels in one row, a
    // channel repeated, and a stream with no row end at all.
    S3M_RECIPE recipe;
    for (int c = 0; c < 32; c++)
        recipe.settings[c] = (uint8_t)(c % 16);
    S3M_PACKED p0;
    for (int c = 0; c < 32; c++)
        p0.note(c, 0x40, 0);
    p0.note(31, 0x50, 0).end_rows(80);
    S3M_PACKED p1;
    for (int i = 0; i < 3000; i++)
        p1.effect(7, 1, 1);
    recipe.orders = {0, 1};
    recipe.patterns = {p0.bytes, p1.bytes};
    TEMP_FILE f(build_s3m(recipe).data);
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    ASSERT_NE(m.module, nullptr);
    EXPECT_EQ(m->channel_count, 32);
    EXPECT_EQ(cell_at(m.module, 0, 0, 31).note, 3579546 / 214);
    EXPECT_EQ(cell_at(m.module, 1, 0, 7).command, 16);
}

TEST(S3mLoader, HostileCountsOnATinyFile)
{
    // 65535 instruments, patterns and orders promised by a 112-byte file: it
    // loads at once as an empty song, within the table limits.
    S3M_RECIPE recipe;
    BYTES b = build_s3m(recipe);
    b.put_le16(32, 0xFFFF).put_le16(34, 0xFFFF).put_le16(36, 0xFFFF);
    TEMP_FILE f(b.data);
    auto start = std::chrono::steady_clock::now();
    LOADED m(load_s3m_module(f.path.c_str(), 0));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(m.module, nullptr);
    EXPECT_LT(seconds, 2.0);
    EXPECT_LE(m->sample_count, 255);
    EXPECT_LE(m->song_length, 256);
    for (int i = 0; i < m->song_length; i++)
        ASSERT_LT(m->orders[i], m->pattern_count);
    for (int i = 0; i < m->sample_count; i++)
        ASSERT_NE(m->samples[i].data, nullptr);

    // Cut inside the header: nothing to play, nothing out of bounds.
    for (size_t cut : {0, 20, 40, 60, 95, 97}) {
        BYTES c = build_s3m(recipe);
        c.data.resize(cut);
        TEMP_FILE g(c.data);
        LOADED n(load_s3m_module(g.path.c_str(), 0));
        ASSERT_NE(n.module, nullptr) << cut;
        EXPECT_EQ(n->pattern_count, 1);
        EXPECT_GT(n->speed, 0);
        EXPECT_GT(n->tempo, 0);
    }
}

// The menu song the game ships, once it is built.
TEST(S3mLoader, ShippedMenuSong)
{
    std::string path = std::string(ZELTO_RUN_DIR) + "/letsdanc.s3m";
    if (access(path.c_str(), R_OK) == 0) {
        EXPECT_EQ(detect_s3m_module(path.c_str()), 1);
    }
    check_shipped_song("letsdanc.s3m");
}

} // namespace
