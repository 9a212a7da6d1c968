// Test helpers for the loaders: byte builders, temporary files, and the library set up without a display.
#include "loader_fixture.h"
#include "loaders.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

TEMP_FILE::TEMP_FILE(const std::vector<uint8_t> &bytes)
{
    // mkstemp writes the unique name over the X's, so this must be a writable array, and path can
    // be set only afterwards.
    char name[] = "/tmp/zelto-loader-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        abort();
    size_t done = 0;
    // write may take fewer bytes than asked, so each pass goes on from done. No bytes at all leave
    // an empty file.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            abort();
        done += (size_t)n;
    }
    close(fd);
    path = name;
}

TEMP_FILE::~TEMP_FILE()
{
    unlink(path.c_str());
}

std::string missing_file_path()
{
    return "/tmp/zelto-loader-missing-" + std::to_string(getpid()) + ".mod";
}

const NOTE_INFO &cell_at(const KAPLO *module, int p, int r, int t)
{
    // Cells lie row by row: with 4 channels, track 1 of row 2 is cell 9. The indices are not
    // checked.
    return module->patterns[p].notes[r * module->channel_count + t];
}

std::vector<uint8_t> sample_bytes(const KAPLO *module, int i, int n)
{
    // n counts bytes, not frames, and must not exceed the sample's data block.
    const uint8_t *d = (const uint8_t *)module->samples[i].data;
    return std::vector<uint8_t>(d, d + n);
}

void check_shipped_song(const char *name)
{
    std::string path = std::string(ZELTO_RUN_DIR) + "/" + name;
    // The skip, like a failed ASSERT below, returns from this helper only; the calling test goes
    // on after the call.
    if (access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no " << path;
    LOADED m(load_music_module(path.c_str()));
    ASSERT_NE(m.module, nullptr) << module_error_text;
    EXPECT_GT(m->song_length, 0);
    EXPECT_GT(m->channel_count, 0);
    EXPECT_GT(m->sample_count, 0);
    for (int i = 0; i < m->song_length; i++)
        EXPECT_LT(m->orders[i], m->pattern_count);
    for (int i = 0; i < m->sample_count; i++)
        EXPECT_NE(m->samples[i].data, nullptr);
}

// Packed files need the library, which runs here without a display.
int main(int argc, char **argv)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
