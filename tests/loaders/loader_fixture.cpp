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

BYTES &BYTES::u8(int v)
{
    data.push_back((uint8_t)v);
    return *this;
}

BYTES &BYTES::be16(int v)
{
    return u8(v >> 8).u8(v);
}

BYTES &BYTES::le16(int v)
{
    return u8(v).u8(v >> 8);
}

BYTES &BYTES::be32(uint32_t v)
{
    return be16(v >> 16).be16(v & 0xFFFF);
}

BYTES &BYTES::le32(uint32_t v)
{
    return le16(v & 0xFFFF).le16(v >> 16);
}

BYTES &BYTES::text(const char *s, int n)
{
    int len = (int)strlen(s);
    for (int i = 0; i < n; i++)
        u8(i < len ? s[i] : 0);
    return *this;
}

BYTES &BYTES::fill(int v, int n)
{
    data.insert(data.end(), n, (uint8_t)v);
    return *this;
}

BYTES &BYTES::append(const std::vector<uint8_t> &more)
{
    data.insert(data.end(), more.begin(), more.end());
    return *this;
}

BYTES &BYTES::align16()
{
    while (data.size() % 16)
        data.push_back(0);
    return *this;
}

BYTES &BYTES::put_le16(size_t at, int v)
{
    data.at(at) = (uint8_t)v;
    data.at(at + 1) = (uint8_t)(v >> 8);
    return *this;
}

TEMP_FILE::TEMP_FILE(const std::vector<uint8_t> &bytes)
{
    char name[] = "/tmp/zelto-loader-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        abort();
    size_t done = 0;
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
    return module->patterns[p].notes[r * module->channel_count + t];
}

std::vector<uint8_t> sample_bytes(const KAPLO *module, int i, int n)
{
    const uint8_t *d = (const uint8_t *)module->samples[i].data;
    return std::vector<uint8_t>(d, d + n);
}

void check_shipped_song(const char *name)
{
    std::string path = std::string(ZELTO_RUN_DIR) + "/" + name;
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
