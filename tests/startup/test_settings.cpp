// The settings file: every byte repaired as it is read, and the repaired values written back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "playfield.h"
#include "settings.h"
#include "settings_values.h"
#include "test_files.h"

namespace {

std::vector<unsigned char> defaults()
{
    return std::vector<unsigned char>(default_config, default_config + CONFIG_FILE_SIZE);
}

} // namespace

TEST(ConfigRepair, EmptyFileGivesEveryReplacementValue)
{
    apply_config_bytes(nullptr, 0);
    std::vector<int> expected(15, 0);
    for (int v : {-1, -1, 0, 32, 0, 0, 5, 2, 10, 5, 2, 10})
        expected.push_back(v);
    EXPECT_EQ(current_settings(), expected);
}

TEST(ConfigRepair, DefaultFileLoadsAsWrittenAndWritesBackTheSame)
{
    apply_config_bytes(default_config, CONFIG_FILE_SIZE);
    std::vector<int> expected(default_config, default_config + CONFIG_FILE_SIZE);
    expected[15] = expected[16] = -1;
    EXPECT_EQ(current_settings(), expected);
    unsigned char written[CONFIG_FILE_SIZE];
    make_config_bytes(written);
    EXPECT_EQ(std::vector<unsigned char>(written, written + CONFIG_FILE_SIZE), defaults());
}

// One byte of an otherwise default file: what it loads as, and what the next
// save writes there.
struct BYTE_CASE {
    int offset, byte, loaded, saved;
};

TEST(ConfigRepair, EachByteIsKeptOrReplacedByItsRule)
{
    const BYTE_CASE cases[] = {
        {0, 107, 107, 107},  // highest key code kept
        {0, 108, 0, 0},      // beyond the key table: undefined
        {4, 200, 0, 0},
        {14, 0, 0, 0},       // undefined key stays undefined
        {15, 0, 0, 0},       // background changes off
        {15, 1, -1, 255},    // any other byte switches them on
        {15, 128, -1, 255},
        {16, 200, -1, 255},
        {17, 100, 85, 85},   // rounded down to a step of 17
        {17, 255, 255, 255},
        {17, 16, 0, 0},
        {19, 33, 17, 17},
        {20, 254, 238, 238},
        {18, 48, 32, 32},    // not a voice count
        {18, 8, 8, 8},
        {18, 16, 16, 16},
        {18, 0, 32, 32},
        {21, 0, 5, 5},       // sideways speed 1..20
        {21, 20, 20, 20},
        {21, 21, 5, 5},
        {22, 0, 0, 0},       // soft drop may be 0
        {22, 21, 2, 2},
        {23, 0, 10, 10},     // rotation 1..20
        {26, 255, 10, 10},   // player 2's rotation
        {24, 1, 1, 1},
    };
    for (const BYTE_CASE &c : cases) {
        std::vector<unsigned char> bytes = defaults();
        bytes[c.offset] = (unsigned char)c.byte;
        apply_config_bytes(bytes.data(), CONFIG_FILE_SIZE);
        EXPECT_EQ(current_settings()[c.offset], c.loaded) << "offset " << c.offset << " byte " << c.byte;
        unsigned char written[CONFIG_FILE_SIZE];
        make_config_bytes(written);
        EXPECT_EQ(written[c.offset], c.saved) << "offset " << c.offset << " byte " << c.byte;
    }
}

TEST(ConfigRepair, ShortFileReadsTheMissingBytesAsEndOfFile)
{
    // Nineteen bytes: the keys, the switches, translucency, voices and the
    // effect volume come from the file; the rest take their replacements.
    apply_config_bytes(default_config, 20);
    std::vector<int> got = current_settings();
    EXPECT_EQ(got[18], 64);
    EXPECT_EQ(got[19], 255);
    EXPECT_EQ(got[20], 0);
    EXPECT_EQ(std::vector<int>(got.begin() + 21, got.end()), (std::vector<int>{5, 2, 10, 5, 2, 10}));
}

TEST(ConfigFile, LoadThenSaveWritesTheRepairedValues)
{
    enter_fresh_folder();
    std::vector<unsigned char> bytes = defaults();
    bytes[3] = 150;   // key out of range
    bytes[16] = 7;    // switch
    bytes[17] = 50;   // translucency
    bytes[18] = 12;   // voices
    bytes[25] = 99;   // player 2's soft drop
    bytes.push_back(42);  // bytes past the 27th are never read
    write_whole("config.cfg", bytes);
    load_config();
    EXPECT_EQ(voice_count, 32);
    save_config();
    std::vector<unsigned char> expected = defaults();
    expected[3] = 0;
    expected[16] = 255;
    expected[17] = 34;
    expected[18] = 32;
    expected[25] = 2;
    EXPECT_EQ(read_whole("config.cfg"), expected);
}

TEST(ConfigFile, MissingFileIsFatal)
{
    enter_fresh_folder();
    EXPECT_EXIT(load_config(), testing::ExitedWithCode(1), "");
}
