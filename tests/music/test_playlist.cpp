// Reading music.lst: line trimming, comments, the last line, CR LF ends, long lines, and the start-up check.
#include "music.h"
#include "music_test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

typedef FolderTest PlaylistTest;

// A playlist's text and what must be read from it.
struct TEXT_CASE {
    const char *what;
    std::string contents;
    std::vector<std::string> expected;
};

// Every read of a file, as read_trimmed_line gives it, into a buffer of
// exactly MUSIC_LINE_SIZE bytes on the heap (so that a write past it shows
// under the address sanitizer).
std::vector<std::string> read_all_lines(const std::string &contents)
{
    FILE *file = fmemopen((void *)contents.data(), contents.size(), "r");
    std::vector<std::string> lines;
    std::vector<char> line(MUSIC_LINE_SIZE);
    for (int guard = 0; guard < 100; guard++) {
        read_trimmed_line(line.data(), MUSIC_LINE_SIZE, file);
        if (line[0] == 0 && feof(file))
            break;
        lines.push_back(line.data());
    }
    fclose(file);
    return lines;
}

TEST_F(PlaylistTest, ReadTrimmedLineSkipsOnlyLeadingSpacesAndSplitsLongLines)
{
    const std::string long_line(600, 'x');
    TEXT_CASE cases[] = {
        { "leading spaces go", "   song.mod\n", { "song.mod\n" } },
        { "tabs and trailing spaces stay", "\tsong.mod  \n", { "\tsong.mod  \n" } },
        { "spaces only", "    \n", { "\n" } },
        { "a comment keeps its text", "  ; note\n", { "; note\n" } },
        { "CR LF reads as one line end", "a.mod\r\nb.mp3\r\n", { "a.mod\n", "b.mp3\n" } },
        { "a lone CR is text", "a\rb\n", { "a\rb\n" } },
        { "last line without line end", "a.mod\nlast", { "a.mod\n", "last" } },
        { "600 characters are read 499 at a time", long_line + "\n",
          { std::string(499, 'x'), std::string(101, 'x') + "\n" } },
        { "499 characters and CR LF", std::string(499, 'y') + "\r\n",
          { std::string(499, 'y'), "\n" } },
        { "an empty file", "", {} },
    };
    for (const TEXT_CASE &c : cases)
        EXPECT_EQ(read_all_lines(c.contents), c.expected) << c.what;
}

TEST_F(PlaylistTest, ReadTrimmedLineGivesEmptyTextAtTheEnd)
{
    FILE *file = fmemopen((void *)"a\n", 2, "r");
    char line[MUSIC_LINE_SIZE] = "stale";
    read_trimmed_line(line, MUSIC_LINE_SIZE, file);
    read_trimmed_line(line, MUSIC_LINE_SIZE, file);
    EXPECT_STREQ(line, "");
    fclose(file);
}

TEST_F(PlaylistTest, EntriesAreCountedAndReadLikeThePlayerSeesThem)
{
    const std::string long_line(600, 'z');
    TEXT_CASE cases[] = {
        { "comments between two songs", "a.mod\n; comment\n   ;spaced comment\nb.mp3\n", { "a.mod", "b.mp3" } },
        { "spaces before a name", "   spaced.s3m\n", { "spaced.s3m" } },
        { "trailing spaces are part of the name", "a.mp3 \n", { "a.mp3 " } },
        { "the only line has no line end", "only.mod", {} },
        { "a last line without line end is not an entry", "a.mod\nlast.mod", { "a.mod" } },
        { "a blank entry", "a.mod\n\nb.mod\n", { "a.mod", "", "b.mod" } },
        { "spaces only are a blank entry", "   \n", { "" } },
        { "CR LF line ends", "a.mod\r\n;c\r\nb.mod\r\n", { "a.mod", "b.mod" } },
        { "a 600-character line is two entries", long_line + "\n",
          { std::string(498, 'z'), std::string(101, 'z') } },
        { "an empty file", "", {} },
        // The text ends at a zero byte, and its last character goes as a line end would.
        { "a zero byte in a line", std::string("a.mod\0junk\nb.mod\n", 17), { "a.mo", "b.mod" } },
        { "binary bytes", std::string("\xff\xfe;\r\r\n\x1a\n", 8), { "\xff\xfe;\r", "\x1a" } },
    };
    for (const TEXT_CASE &c : cases) {
        write_file("music.lst", c.contents);
        ASSERT_EQ(count_music_entries(), (int32_t)c.expected.size()) << c.what;
        for (size_t k = 0; k < c.expected.size(); k++) {
            std::vector<char> entry(MUSIC_LINE_SIZE);
            EXPECT_EQ(get_music_entry(entry.data(), (int32_t)k), 1) << c.what;
            EXPECT_EQ(std::string(entry.data()), c.expected[k]) << c.what << ", entry " << k;
        }
    }
}

TEST_F(PlaylistTest, EntryPastTheEndIsEmptyAndMissingListFails)
{
    write_file("music.lst", "a.mod\n");
    char entry[MUSIC_LINE_SIZE];
    EXPECT_EQ(get_music_entry(entry, 5), 1);
    EXPECT_STREQ(entry, "");
    remove("music.lst");
    EXPECT_EQ(count_music_entries(), -1);
    EXPECT_EQ(get_music_entry(entry, 0), -1);
}

// An entry far past the end took as many reads as its index (minutes for
// 183891445) and never ended for the largest index, whose count overflowed;
// it must be the empty text at once.
TEST_F(PlaylistTest, EntryOfAnyIndexIsFetchedAtOnce)
{
    write_file("music.lst", "a.mod\n;x\nb.mod\n");
    char entry[MUSIC_LINE_SIZE];
    for (int32_t k : {2, 183891445, 2147483647}) {
        strcpy(entry, "untouched");
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(get_music_entry(entry, k), 1) << k;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << k;
        EXPECT_STREQ(entry, "") << k;
    }
    EXPECT_EQ(get_music_entry(entry, 1), 1);
    EXPECT_STREQ(entry, "b.mod");
}

// A folder opens for reading but every read fails without reaching the end
// of the file: counting never ended. A read error must end the list.
TEST_F(PlaylistTest, UnreadableListEndsAsIfEmpty)
{
    remove("music.lst");
    ASSERT_EQ(mkdir("music.lst", 0755), 0);
    EXPECT_EQ(count_music_entries(), 0);
    char entry[MUSIC_LINE_SIZE];
    EXPECT_EQ(get_music_entry(entry, 3), 1);
    EXPECT_STREQ(entry, "");
    rmdir("music.lst");
}

TEST_F(PlaylistTest, StartUpCheckPrintsItsMessagesAndEnds)
{
    write_file("a.mod", "x");
    write_file("b.mp3", "x");
    struct CASE {
        const char *what;
        const char *contents;  // null: no music.lst
        int status;
        std::string output;
    } cases[] = {
        { "no playlist", nullptr, 1, "Checking Music.lst...\n\n\nError : Unable to open music.lst\n\n" },
        { "no entry", "only.mod", 1, "Checking Music.lst...\n\n\nError : music.lst must contain at least 1 music\n\n" },
        { "only comments", ";a\n  ;b\n", 1, "Checking Music.lst...\n\n\nError : music.lst must contain at least 1 music\n\n" },
        { "a blank entry", "a.mod\n\nb.mp3\n", 1, "Checking Music.lst...\n\n\nError : Unable to find \"\"\n\n" },
        { "a missing song", "a.mod\nmissing.mod\n", 1, "Checking Music.lst...\n\n\nError : Unable to find \"missing.mod\"\n\n" },
        { "a folder is no song", "a.mod\n.\n", 1, "Checking Music.lst...\n\n\nError : Unable to find \".\"\n\n" },
        { "two songs", "a.mod\n;x\n  b.mp3\r\n", 0, "Checking Music.lst...  2 music(s)\t OK\n" },
    };
    for (const CASE &c : cases) {
        remove("music.lst");
        if (c.contents)
            write_file("music.lst", c.contents);
        CHILD_RESULT result = run_in_child([] { check_music_list(); });
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.output, c.output) << c.what;
    }
}

TEST_F(PlaylistTest, StartUpCheckPicksAnEntryAtRandom)
{
    write_file("a.mod", "x");
    write_file("music.lst", "a.mod\na.mod\na.mod\na.mod\n");
    bool seen[4] = {};
    for (int run = 0; run < 40; run++) {
        srandom((unsigned)run);
        check_music_list();
        ASSERT_EQ(music_count, 4);
        ASSERT_GE(music_index, 0);
        ASSERT_LT(music_index, 4);
        seen[music_index] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

}  // namespace
