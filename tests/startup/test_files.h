// Small file helpers shared by the start-up tests: a private working folder, whole-file reads and writes.
#ifndef ZELTO_TESTS_STARTUP_TEST_FILES_H
#define ZELTO_TESTS_STARTUP_TEST_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

typedef std::vector<unsigned char> BYTES;

// Each test runs in its own process (one per test case), so a chdir stays private.
inline void enter_fresh_folder()
{
    char path[] = "/tmp/zelto-startup-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    ASSERT_EQ(chdir(path), 0);
}

inline BYTES read_whole(const char *name)
{
    BYTES bytes;
    FILE *f = fopen(name, "rb");
    if (!f)
        return bytes;
    for (int c; (c = fgetc(f)) != EOF;)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

inline void write_whole(const char *name, const BYTES &bytes)
{
    FILE *f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A file built by hand, byte by byte, with masks of the test's choosing.
struct MASKED_WRITER {
    BYTES bytes;
    int mask = 0x3c;
    void byte(int b)
    {
        mask = (mask * 73 + 41) & 255;
        bytes.push_back((unsigned char)mask);
        bytes.push_back((unsigned char)((b + mask) & 255));
    }
    void value(uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            byte((v >> s) & 255);
    }
    void signature()
    {
        for (int b : {23, 34, 255, 2})
            byte(b);
    }
    void record(int lines, int score, const char *name)
    {
        value((uint32_t)lines);
        value((uint32_t)score);
        value((uint32_t)strlen(name));
        for (const char *c = name; *c; c++)
            byte((unsigned char)*c);
    }
};

#endif
