// Module file routines, zeroed allocation, the error text and freeing of half-built modules.
#include "testkit.h"

#include "modfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Packed files need the library installed.
class LibraryEnvironment : public ::testing::Environment {
    void SetUp() override { ASSERT_EQ(open_silent_player(1), 1); }
};
const ::testing::Environment *library_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

TEST(ModuleFile, ReadsBigAndLittleEndianAndReportsTheEnd)
{
    std::string path = write_test_file("endian", std::string("\x01\x02\x01\x02\xff\xff\xff\xff\x12\x34\x56\x78\x12\x34\x56\x78\x07", 17));
    PACKFILE *f = open_module_file(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_be_u16(f), 258);
    EXPECT_EQ(read_le_u16(f), 513);
    EXPECT_EQ(read_le_u32(f), -1); // FF FF FF FF reads as the end does
    EXPECT_EQ(read_be_u32(f), 0x12345678);
    EXPECT_EQ(read_le_u32(f), 0x78563412);
    // One byte left: the 16-bit read fails and has used it up.
    EXPECT_EQ(read_le_u16(f), -1);
    EXPECT_EQ(read_module_byte(f), -1);
    EXPECT_EQ(read_be_u32(f), -1);
    close_module_file(f);
    unlink(path.c_str());
}

TEST(ModuleFile, SkipsForwardOnlyAndReopensAtAnOffset)
{
    std::string path = write_test_file("skip", "abcdefghij");
    PACKFILE *f = open_module_file(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(skip_module_bytes(f, 3), 0);
    EXPECT_EQ(read_module_byte(f), 'd');
    EXPECT_NE(skip_module_bytes(f, -2), 0); // a damaged count never moves back
    EXPECT_EQ(read_module_byte(f), 'e');
    EXPECT_EQ(reopen_module_file_at(&f, path.c_str(), 1), 0);
    char buffer[4] = {};
    EXPECT_EQ(read_module_bytes(buffer, 3, f), 3);
    EXPECT_STREQ(buffer, "bcd");
    close_module_file(f);

    // A path that cannot be opened again leaves no handle, and nothing reads through it.
    f = open_module_file(path.c_str(), "rb");
    unlink(path.c_str());
    EXPECT_EQ(reopen_module_file_at(&f, path.c_str(), 2), -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(read_module_byte(f), -1);
    EXPECT_EQ(read_le_u32(f), -1);
    EXPECT_EQ(skip_module_bytes(f, 1), -1);
    EXPECT_EQ(read_module_bytes(buffer, 3, f), 0);
}

TEST(ModuleFile, MeasuresWhatTheFileHoldsFromAnOffset)
{
    std::string path = write_test_file("measure", std::string(40000, 'x'));
    EXPECT_EQ(measure_module_file(path.c_str(), 0), 40000);
    EXPECT_EQ(measure_module_file(path.c_str(), 39990), 10);
    EXPECT_EQ(measure_module_file(path.c_str(), 50000), 0);
    EXPECT_EQ(measure_module_file(path.c_str(), -1), 0);
    unlink(path.c_str());
    EXPECT_EQ(measure_module_file(path.c_str(), 0), 0);
}

// A datafile object tells no size of its own; it is counted through.
TEST(ModuleFile, MeasuresADatafileObject)
{
    std::string object(5000, 'o');
    std::string dat = std::string("slh.ALL.") + std::string("\0\0\0\1", 4) + "prop" + "NAME" +
                      std::string("\0\0\0\4", 4) + "SONG" + "DATA";
    for (int k = 0; k < 2; k++)
        dat += std::string("\0\0\x13\x88", 4); // 5000, stored and unpacked sizes
    std::string path = write_test_file("measure.dat", dat + object);
    EXPECT_EQ(measure_module_file((path + "#SONG").c_str(), 0), 5000);
    EXPECT_EQ(measure_module_file((path + "#SONG").c_str(), 4990), 10);
    unlink(path.c_str());
}

// A forward move skips within the open file: it needs no second open, so it
// works after the path is gone; only a move back opens the path again.
TEST(ModuleFile, ReaderSkipsForwardAndReopensOnlyToGoBack)
{
    std::string bytes(20000, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)(i * 7);
    std::string path = write_test_file("reader", std::string("head") + bytes);
    MODULE_READER r;
    ASSERT_EQ(open_module_reader(&r, path.c_str(), 4), 0);
    EXPECT_EQ(r.size, 20000);
    EXPECT_EQ(read_reader_byte(&r), 0);
    EXPECT_EQ(read_reader_le_u16(&r), 7 + 14 * 256);
    EXPECT_EQ(seek_module_reader(&r, 0), 0) << "back inside the buffer";
    EXPECT_EQ(read_reader_byte(&r), 0);
    unlink(path.c_str());
    for (int at : {100, 4095, 4096, 9000, 19999}) {
        ASSERT_EQ(seek_module_reader(&r, at), 0) << at;
        EXPECT_EQ(read_reader_byte(&r), (int)(unsigned char)(at * 7)) << at;
    }
    unsigned char block[8000];
    ASSERT_EQ(seek_module_reader(&r, 10000), -1) << "back past the buffer: the path is gone";
    EXPECT_EQ(r.file, nullptr);
    EXPECT_EQ(read_reader_byte(&r), -1);
    EXPECT_EQ(read_reader_block(&r, block, 10), 0);
    close_module_reader(&r);

    // Blocks larger than the buffer, across its end, and past the end of the file.
    path = write_test_file("reader", bytes);
    ASSERT_EQ(open_module_reader(&r, path.c_str(), 0), 0);
    EXPECT_EQ(read_reader_byte(&r), 0);
    EXPECT_EQ(read_reader_block(&r, block, 8000), 8000);
    EXPECT_EQ(block[7999], (unsigned char)(8000 * 7));
    ASSERT_EQ(seek_module_reader(&r, 19990), 0);
    memset(block, 0x55, sizeof block);
    EXPECT_EQ(read_reader_block(&r, block, 20), 10);
    EXPECT_EQ(block[9], (unsigned char)(19999 * 7));
    EXPECT_EQ(block[10], 0) << "what the file does not hold is zero";
    EXPECT_EQ(read_reader_le_u32(&r), -1);
    ASSERT_EQ(seek_module_reader(&r, 3), 0) << "back again: opened anew";
    EXPECT_EQ(read_reader_byte(&r), 21);
    close_module_reader(&r);
    unlink(path.c_str());
}

TEST(ModuleFile, WritersRoundTrip)
{
    std::string file = write_test_file("write.bin", "");
    const char *path = file.c_str();
    PACKFILE *f = open_module_file(path, "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(write_module_byte(0x41, f), 0x41);
    EXPECT_EQ(write_le_u16(0x1234, f), 0x1234);
    EXPECT_EQ(write_le_u32(0x01020304, f), 0x01020304);
    EXPECT_EQ(write_module_bytes("xy", 2, f), 2);
    close_module_file(f);
    f = open_module_file(path, "rb");
    EXPECT_EQ(read_module_byte(f), 0x41);
    EXPECT_EQ(read_le_u16(f), 0x1234);
    EXPECT_EQ(read_le_u32(f), 0x01020304);
    EXPECT_EQ(read_be_u16(f), ('x' << 8) | 'y');
    close_module_file(f);
    unlink(path);
}

TEST(ModuleMemory, ZeroedBlocksAndEmptyRequests)
{
    unsigned char *p = (unsigned char *)alloc_zeroed(64);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(p[i], 0);
    free(p);
    void *empty = alloc_zeroed(0);
    EXPECT_NE(empty, nullptr);
    free(empty);
    EXPECT_EQ(alloc_zeroed(-1), nullptr);
}

TEST(ModuleErrorText, NeverRunsPastItsEighty)
{
    std::string long_path(300, 'p');
    write_module_error("Unable to open %s", long_path.c_str());
    EXPECT_EQ(strlen(module_error_text), 79u);
    EXPECT_EQ(strncmp(module_error_text, "Unable to open ppp", 18), 0);
}

TEST(ModuleMemory, FreesHalfBuiltModules)
{
    // Sample array missing although the count was read: no data block is looked for.
    KAPLO *m = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    m->sample_count = 31;
    m->sample_info = (SAMPLE_INFO *)alloc_zeroed(31 * sizeof(SAMPLE_INFO));
    free_music_module(m);

    // Patterns behind a failed allocation are null; a pattern of 0 rows has an empty block.
    m = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    m->pattern_count = 4;
    m->patterns = (PATTERN_INFO *)alloc_zeroed(4 * sizeof(PATTERN_INFO));
    m->patterns[0].notes = (NOTE_INFO *)alloc_zeroed(0);
    m->patterns[1].notes = (NOTE_INFO *)alloc_zeroed(64 * sizeof(NOTE_INFO));
    m->sample_count = 3;
    m->samples = (SAMPLE *)alloc_zeroed(3 * sizeof(SAMPLE));
    m->samples[0].data = alloc_zeroed(10);
    free_music_module(m);
    free_music_module(nullptr);
}

} // namespace
