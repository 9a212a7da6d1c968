// Small file helpers shared by the start-up tests: a private working folder, whole-file reads and writes.
#ifndef ZELTO_TESTS_STARTUP_TEST_FILES_H
#define ZELTO_TESTS_STARTUP_TEST_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "file_writers.h"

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
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

#endif
