// The masked hall-of-fame file: round trips, tampering, damaged and hostile files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "chart.h"
#include "test_files.h"

namespace {

void fill_table()
{
    for (int i = 0; i < HALL_SIZE; i++) {
        snprintf(hall_of_fame[i].name, HALL_NAME_SIZE, "Player number %d", i);
        hall_of_fame[i].lines = 1000 - i;
        hall_of_fame[i].score = -5 + 100000 * i;   // any value, negative too
    }
}

std::string table_text()
{
    std::string s;
    for (const HALL_ENTRY &e : hall_of_fame)
        s += std::string(e.name) + "|" + std::to_string(e.lines) + "|" + std::to_string(e.score) + "\n";
    return s;
}

} // namespace

TEST(Chart, DefaultNamesBecomeReadableText)
{
    unscramble_default_names();
    const int lines[HALL_SIZE] = {104, 95, 90, 83, 79, 74, 67, 55, 48, 39};
    const int scores[HALL_SIZE] = {1400, 1300, 1200, 1000, 900, 800, 700, 600, 500, 400};
    for (int i = 0; i < HALL_SIZE; i++) {
        const HALL_ENTRY &e = hall_of_fame[i];
        EXPECT_EQ(e.lines, lines[i]);
        EXPECT_EQ(e.score, scores[i]);
        size_t length = strlen(e.name);
        EXPECT_GT(length, 0u);
        EXPECT_LT(length, 20u);
        for (size_t c = 0; c < length; c++)
            EXPECT_TRUE(e.name[c] == ' ' || isalpha((unsigned char)e.name[c])) << e.name;
        for (size_t c = length; c < HALL_NAME_SIZE; c++)
            EXPECT_EQ(e.name[c], 0);
    }
}

TEST(Chart, WrittenFileReadsBackAndEveryWriteDiffers)
{
    enter_fresh_folder();
    srandom(1);
    fill_table();
    std::string table = table_text();
    ASSERT_EQ(write_chart(), 0);
    BYTES first = read_whole("chart.cfg");
    ASSERT_EQ(write_chart(), 0);
    BYTES second = read_whole("chart.cfg");
    size_t names = 0;
    for (const HALL_ENTRY &e : hall_of_fame)
        names += strlen(e.name);
    EXPECT_EQ(first.size(), 488 + 4 * names);
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    memset(hall_of_fame, 0, sizeof hall_of_fame);
    EXPECT_EQ(read_chart(), 0);
    EXPECT_EQ(table_text(), table);
}

TEST(Chart, TwentyCharacterNameTakesSixtyFourBytesPerCopy)
{
    enter_fresh_folder();
    fill_table();
    strcpy(hall_of_fame[0].name, "ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(write_chart(), 0);
    BYTES file = read_whole("chart.cfg");
    // The second copy of record 1 starts 64 bytes after the first: its lines
    // decode to the same value from there.
    auto decode = [&](size_t at) { return (file[at + 1] - file[at]) & 255; };
    EXPECT_EQ(decode(8), decode(8 + 64));
    EXPECT_EQ(decode(8 + 16), 20);        // the length
    EXPECT_EQ(decode(8 + 64 + 16), 20);
    EXPECT_EQ(decode(8 + 24), 'A');
    EXPECT_EQ(decode(8 + 24 + 38), 'T');  // the last of the 40 name bytes
}

// What a change to one masked pair (mask byte, value byte) at offset does;
// record 1's first copy has its lines at 8, score at 16, length at 24, name at 32.
struct TAMPER_CASE {
    const char *what;
    size_t offset;
    int change_first, change_second;
    int result;
};

TEST(Chart, TamperedFilesAreNoticedAndTheTableStays)
{
    const TAMPER_CASE cases[] = {
        {"second byte of a score pair", 16, 0, 1, 2},
        {"both bytes of a score pair by the same amount", 16, 9, 9, 0},
        {"second byte of a lines pair", 8, 0, 200, 2},
        {"a name character", 32 + 8, 0, 1, 2},
        {"first signature byte", 0, 0, 1, 1},
        {"last signature byte", 6, 0, 1, 1},
    };
    enter_fresh_folder();
    for (const TAMPER_CASE &c : cases) {
        fill_table();
        ASSERT_EQ(write_chart(), 0);
        BYTES file = read_whole("chart.cfg");
        file[c.offset] = (unsigned char)(file[c.offset] + c.change_first);
        file[c.offset + 1] = (unsigned char)(file[c.offset + 1] + c.change_second);
        write_whole("chart.cfg", file);
        memset(hall_of_fame, 0, sizeof hall_of_fame);
        strcpy(hall_of_fame[3].name, "untouched");
        std::string before = table_text();
        int result = read_chart();
        EXPECT_EQ(result, c.result) << c.what;
        if (result != 0) {
            EXPECT_EQ(table_text(), before) << c.what;
        }
    }
}

TEST(Chart, FileEndingAfterTheSignatureLoadsEmptyRecords)
{
    enter_fresh_folder();
    MASKED_WRITER w;
    w.signature();
    write_whole("chart.cfg", w.bytes);
    fill_table();
    ASSERT_EQ(read_chart(), 0);
    for (const HALL_ENTRY &e : hall_of_fame) {
        EXPECT_STREQ(e.name, "");
        EXPECT_EQ(e.lines, 0);
        EXPECT_EQ(e.score, 0);
    }
}

TEST(Chart, FileCutBetweenRecordsKeepsWhatItHolds)
{
    enter_fresh_folder();
    MASKED_WRITER w;
    w.signature();
    for (int copy = 0; copy < 2; copy++)
        w.record(12, 345, "Only one");
    write_whole("chart.cfg", w.bytes);
    ASSERT_EQ(read_chart(), 0);
    EXPECT_STREQ(hall_of_fame[0].name, "Only one");
    EXPECT_EQ(hall_of_fame[0].lines, 12);
    EXPECT_EQ(hall_of_fame[0].score, 345);
    EXPECT_STREQ(hall_of_fame[1].name, "");
    EXPECT_EQ(hall_of_fame[9].score, 0);
}

// A stored name length the field cannot hold never comes from the game: the
// file counts as corrupted at once, without reading the text, and nothing is
// written past the name field.
TEST(Chart, NameLongerThanItsFieldMakesTheFileCorrupted)
{
    enter_fresh_folder();
    const uint32_t lengths[] = {24, 25, 1000, 0x7fffffff, 0xffffffff, 0x80000000};
    for (uint32_t length : lengths) {
        MASKED_WRITER w;
        w.signature();
        w.record(1, 2, "fine");
        w.record(1, 2, "fine");
        w.value(3);
        w.value(4);
        w.value(length);
        for (int i = 0; i < 40; i++)
            w.byte('x');
        write_whole("chart.cfg", w.bytes);
        fill_table();
        std::string before = table_text();
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_chart(), 1) << "length " << length;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "length " << length;
        EXPECT_EQ(table_text(), before) << "length " << length;
    }
}

TEST(Chart, LongestNameThatFitsIsRead)
{
    enter_fresh_folder();
    MASKED_WRITER w;
    w.signature();
    const char *name = "ABCDEFGHIJKLMNOPQRSTUVW";   // 23 characters
    w.record(7, 8, name);
    w.record(7, 8, name);
    write_whole("chart.cfg", w.bytes);
    ASSERT_EQ(read_chart(), 0);
    EXPECT_STREQ(hall_of_fame[0].name, name);
}

TEST(Chart, UnwritablePlaceGivesOne)
{
    enter_fresh_folder();
    ASSERT_EQ(mkdir("chart.cfg", 0755), 0);   // not even root can open a folder for writing
    EXPECT_EQ(write_chart(), 1);
}

// A chart.cfg that is there but cannot be opened (here: no file handle is
// left) is no damaged file: start-up says so and leaves it, and its records,
// never read, are not written over while they stay unread.
TEST(Chart, FileThatCannotBeOpenedIsKept)
{
    enter_fresh_folder();
    fill_table();
    ASSERT_EQ(write_chart(), 0);
    const BYTES file = read_whole("chart.cfg");
    unscramble_default_names();

    testing::internal::CaptureStdout();
    rlimit before;
    getrlimit(RLIMIT_NOFILE, &before);
    int lowest_free = open("/dev/null", O_RDONLY);
    close(lowest_free);
    rlimit none = before;
    none.rlim_cur = (rlim_t)lowest_free;
    setrlimit(RLIMIT_NOFILE, &none);
    load_chart();
    setrlimit(RLIMIT_NOFILE, &before);
    std::string shown = testing::internal::GetCapturedStdout();

    EXPECT_EQ(shown, "Loading Chart.cfg...\t\t\t Unable to open\n");
    EXPECT_EQ(read_whole("chart.cfg"), file);
    EXPECT_EQ(write_chart(), 1);
    EXPECT_EQ(read_whole("chart.cfg"), file);
    EXPECT_EQ(read_chart(), 0);
    EXPECT_EQ(write_chart(), 0);
}

TEST(Chart, MaskedValuesRoundTrip)
{
    enter_fresh_folder();
    FILE *f = fopen("values", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(write_masked_int(-123456789, f), -123456789);
    EXPECT_EQ(write_masked_short(0xbeef, f), 0xbeef);
    EXPECT_EQ(write_masked_string("hello", f), 5);
    fclose(f);
    f = fopen("values", "rb");
    char text[HALL_NAME_SIZE];
    EXPECT_EQ(read_masked_int(f), -123456789);
    EXPECT_EQ(read_masked_short(f), 0xbeef);
    EXPECT_EQ(read_masked_string(text, sizeof text, f), 5);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(read_masked_byte(f), 0);   // past the end
    fclose(f);
}
