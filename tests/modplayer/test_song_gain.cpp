// The song's gain as the loaders and the rule give it: the relations between formats, channel counts and S3M master volumes that the reference player was measured to keep, and sane figures for damaged headers.
#include "kaplo.h"
#include "voice_mix.h"

#include "mod_builder.h"
#include "s3m_builder.h"
#include "xm_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Loads the file image through the player's own loaders.
KAPLO *load_image(const std::vector<uint8_t> &bytes, const char *extension)
{
    char path[] = "/tmp/zelto-gain-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return nullptr;
    bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    close(fd);
    std::string named = std::string(path) + "." + extension;
    rename(path, named.c_str());
    KAPLO *module = written ? load_music_module(named.c_str()) : nullptr;
    remove(named.c_str());
    return module;
}

KAPLO *load_mod(int channels)
{
    std::string tag = channels == 4 ? "M.K." : std::to_string(channels) + (channels < 10 ? "CHN" : "CH");
    BYTES b = mod_header(31, {{2, 0, 64, 0, 0}}, 1, 127, {0}, tag.c_str());
    b.fill(0, 64 * 4 * channels).fill(0, 4);
    return load_image(b.data, "mod");
}

KAPLO *load_s3m(int master_volume)
{
    S3M_RECIPE recipe;
    recipe.master_volume = master_volume;
    S3M_SAMPLE_RECIPE sample;
    sample.length = 4;
    sample.data = {128, 128, 128, 128};
    recipe.samples = {sample};
    recipe.patterns = {S3M_PACKED().end_rows(64).bytes};
    return load_image(build_s3m(recipe).data, "s3m");
}

double gain_of(KAPLO *module)
{
    EXPECT_NE(module, nullptr);
    double gain = module ? pick_song_gain(module) : 0;
    free_music_module(module);
    return gain;
}

TEST(SongGain, LoadersRecordHowTheFileIsMixed)
{
    KAPLO *mod = load_mod(4);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->file_format, KAPLO_FILE_MOD);
    free_music_module(mod);
    KAPLO *s3m = load_s3m(0x30);
    ASSERT_NE(s3m, nullptr);
    EXPECT_EQ(s3m->file_format, KAPLO_FILE_S3M);
    EXPECT_EQ(s3m->mixing_level, 0x30);
    free_music_module(s3m);
    XM_RECIPE recipe;
    recipe.patterns = {XM_PATTERN_RECIPE()};
    recipe.patterns[0].packed = std::vector<uint8_t>(64 * 2, 0x80);
    std::vector<uint8_t> image = build_xm_file(recipe);
    KAPLO *xm = load_image(image, "xm");
    ASSERT_NE(xm, nullptr);
    EXPECT_EQ(xm->file_format, KAPLO_FILE_XM);
    free_music_module(xm);
}

// The reference mixes a MOD voice in inverse proportion to the channels from
// 2 to 8 and no lower past 8; an S3M voice in proportion to the master
// volume, 0 counting as 48 and anything below 16 as 16, at 8/11 in mono.
TEST(SongGain, FollowsTheReferencePlayersMixingLevels)
{
    double mod4 = gain_of(load_mod(4));
    EXPECT_NEAR(gain_of(load_mod(2)) / mod4, 2.0, 1e-9);
    EXPECT_NEAR(gain_of(load_mod(6)) / mod4, 4.0 / 6, 1e-9);
    EXPECT_NEAR(gain_of(load_mod(8)) / mod4, 0.5, 1e-9);
    EXPECT_NEAR(gain_of(load_mod(32)) / mod4, 0.5, 1e-9);
    double s3m48 = gain_of(load_s3m(0x80 | 48));
    EXPECT_NEAR(gain_of(load_s3m(0x80)) / s3m48, 1.0, 1e-9);
    EXPECT_NEAR(gain_of(load_s3m(0x80 | 8)) / s3m48, 16.0 / 48, 1e-9);
    EXPECT_NEAR(gain_of(load_s3m(0x80 | 127)) / s3m48, 127.0 / 48, 1e-9);
    EXPECT_NEAR(gain_of(load_s3m(48)) / s3m48, 8.0 / 11, 1e-9);
}

// A record from a damaged file or the player's own format still gets a
// finite gain that the copies' 16 bits can carry.
TEST(SongGain, StaysSaneForAnyHeader)
{
    KAPLO module = {};
    for (int format : {(int)KAPLO_FILE_NATIVE, (int)KAPLO_FILE_MOD, (int)KAPLO_FILE_S3M, (int)KAPLO_FILE_XM, -1, 99})
        for (int channels : {-5, 0, 1, 4, 64, 1000})
            for (int level : {-1, 0, 0x7F, 0xFF, 0x12345}) {
                module.file_format = format;
                module.channel_count = channels;
                module.mixing_level = level;
                double gain = pick_song_gain(&module);
                EXPECT_TRUE(std::isfinite(gain));
                EXPECT_GT(gain, 0.0);
                EXPECT_LE(gain, 1.0) << format << " " << channels << " " << level;
            }
}

}  // namespace
