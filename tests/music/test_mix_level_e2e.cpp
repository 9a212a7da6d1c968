// The mix through the game's music control and the real sound driver: songs loud enough to clip the reference renderer stay below the rails at the top music volume; notes on empty samples stay silent; a module named .mp3 plays as the module.
#include "harness.h"
#include "level_songs.h"
#include "music_test_files.h"
#include "playlist_hearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

const int FULL_VOLUME = 255;
const int SQUARE_FRAMES = 32;

void put_be16(std::string &bytes, size_t at, int value)
{
    bytes[at] = (char)(value >> 8);
    bytes[at + 1] = (char)value;
}

// A 31-sample MOD of one pattern whose cells are given by fill (row, channel,
// and the four bytes to write), ending after rows rows. samples gives each
// sample's length in words, its loop length in words and its data.
struct MOD_SAMPLE_RECIPE {
    int words;
    int loop_words;
    std::string data;
};

std::string build_mod(int channels, const std::vector<MOD_SAMPLE_RECIPE> &samples, int rows,
                      const std::function<void(char *cell, int row, int channel)> &fill)
{
    std::string mod(1084, '\0');
    mod.replace(0, 10, "level test");
    for (size_t s = 0; s < samples.size(); s++) {
        size_t header = 20 + 30 * s;
        put_be16(mod, header + 22, samples[s].words);
        mod[header + 25] = 64;
        put_be16(mod, header + 28, samples[s].loop_words);
    }
    mod[950] = 1;
    mod.replace(1080, 4, channels == 4 ? "M.K." : std::to_string(channels) + "CHN");
    std::string pattern((size_t)64 * channels * 4, '\0');
    for (int row = 0; row < 64; row++)
        for (int channel = 0; channel < channels; channel++)
            fill(&pattern[(size_t)(row * channels + channel) * 4], row, channel);
    // A pattern break on the last row: the song's only order ends.
    pattern[(size_t)((rows - 1) * channels) * 4 + 2] |= 0x0d;
    mod += pattern;
    for (const MOD_SAMPLE_RECIPE &sample : samples)
        mod += sample.data;
    return mod;
}

void put_note(char *cell, int sample, int period, int effect, int param)
{
    cell[0] = (char)((sample & 0xf0) | (period >> 8));
    cell[1] = (char)(period & 0xff);
    cell[2] = (char)(((sample & 15) << 4) | effect);
    cell[3] = (char)param;
}

// Loud songs at the top music volume: every track plays a full-scale square
// wave, each at a pitch of its own, so loud together that the reference
// renderer's output goes past full scale. The game's mix stays below the rails, at the
// level every song has against its reference there (3 dB under it).
const double TOP_VOLUME_LEVEL_DB = -3.0;
const double LEVEL_TOLERANCE_DB = 2.0;

struct LOUD_CASE {
    const char *name;
    LEVEL_SONG song;
};

void PrintTo(const LOUD_CASE &c, std::ostream *out) { *out << c.name; }

class LoudSongTest : public ::testing::TestWithParam<LOUD_CASE> {};

TEST_P(LoudSongTest, StaysBelowTheRailsWhereTheReferenceClips)
{
    const LOUD_CASE &c = GetParam();
    std::string name = name_level_song(c.song);
    std::string module = make_level_song(c.song);
    AUDIO audio = hear_playlist({{name, module}}, name + "\n", 5.0, FULL_VOLUME);
    double start = find_sound_start(audio, 0, 0.02);
    ASSERT_GE(start, 0) << "no sound";
    EXPECT_EQ(count_samples_at_rails(audio), 0);
    double rms = audio_rms(audio, start + 0.3, 2.0);

    std::string folder = make_temporary_folder();
    write_file(folder + "/" + name, module);
    AUDIO reference = render_reference(folder + "/" + name);
    remove_folder(folder);
    double reference_start = find_sound_start(reference, 0, 0.02);
    ASSERT_GE(reference_start, 0) << "no reference";
    double reference_peak = 0;
    for (size_t i = 0; i < reference.left.size(); i++)
        reference_peak = std::max(reference_peak, (double)std::max(fabs(reference.left[i]), fabs(reference.right[i])));
    EXPECT_GT(reference_peak, 1.0) << "the reference should clip";
    double difference_db = compare_levels_db(rms, audio_rms(reference, reference_start + 0.3, 2.0));
    printf("%s: rms %.4f, reference peak %.3f, %+.2f dB against the reference\n", c.name, rms, reference_peak,
           difference_db);
    EXPECT_NEAR(difference_db, TOP_VOLUME_LEVEL_DB, LEVEL_TOLERANCE_DB);
}

LEVEL_SONG make_loud_song(LEVEL_FORMAT format, int channels, int sounding)
{
    LEVEL_SONG song = {format, channels, sounding};
    song.square = true;
    return song;
}

INSTANTIATE_TEST_SUITE_P(Mix, LoudSongTest, ::testing::Values(
    LOUD_CASE{ "FourTrackMod", make_loud_song(LEVEL_MOD, 4, 4) },
    LOUD_CASE{ "EightTrackMod", make_loud_song(LEVEL_MOD, 8, 8) },
    LOUD_CASE{ "SixTrackS3m", make_loud_song(LEVEL_S3M, 6, 6) },
    LOUD_CASE{ "FiveTrackXm", make_loud_song(LEVEL_XM, 8, 5) }),
    [](const ::testing::TestParamInfo<LOUD_CASE> &info) { return std::string(info.param.name); });

// Notes on a sample of no frames and on a ProTracker "empty" sample of one
// word, on every track and every row, then a quiet tone from row 16 on to
// mark where they end: until then the mixer must give nothing but silence.
TEST(EmptySamples, NotesOnThemMakeNoClick)
{
    std::string sine;
    for (int k = 0; k < SQUARE_FRAMES; k++)
        sine += (char)(signed char)lround(40 * sin(2 * M_PI * k / SQUARE_FRAMES));
    std::string mod = build_mod(4, {{SQUARE_FRAMES / 2, SQUARE_FRAMES / 2, sine}, {0, 0, ""}, {1, 0, ""}}, 24,
                                [](char *cell, int row, int channel) {
                                    if (row < 16)
                                        put_note(cell, 2 + (row + channel) % 2, 428 >> (channel % 2), 0, 0);
                                    else if (row == 16 && channel == 0)
                                        put_note(cell, 1, 428, 0, 0);
                                });
    AUDIO audio = hear_playlist({{"empty.mod", mod}}, "empty.mod\n", 4.0, FULL_VOLUME);
    // The tone starts 16 rows (1.92 s) after the empty notes.
    double tone = find_sound_start(audio, 0, 0.01);
    ASSERT_GT(tone, 1.9) << "the tone is missing or something sounded before it";
    long clicks = 0;
    size_t end = (size_t)((tone - 0.05) * AUDIO_RATE);
    for (size_t i = 0; i < end; i++)
        clicks += fabs(audio.left[i]) > 0.01 || fabs(audio.right[i]) > 0.01;
    EXPECT_EQ(clicks, 0) << "frames away from silence before the tone";
}

// A module whose bytes hold frame headers of a free-format Layer I stream,
// as many real modules do by chance, named .mp3: the MP3 player must refuse
// it so that the module player plays it.
TEST(ModuleNamedMp3, PlaysAsTheModule)
{
    std::string mod = make_tone_mod(32);
    std::string stray;
    for (int k = 0; k < 6; k++)
        stray += std::string("\xff\xff\x00\x00", 4) + std::string(363, '\0');
    put_be16(mod, 20 + 30 + 22, (int)stray.size() / 2);   // sample 2, never played
    mod += stray;
    std::string output;
    AUDIO audio = hear_playlist({{"tone.mp3", mod}}, "tone.mp3\n", 2.5, FULL_VOLUME, &output);
    EXPECT_NE(output.find("playing a module"), std::string::npos) << output;
    double start = find_sound_start(audio, 0, 0.02);
    ASSERT_GE(start, 0) << "no sound";
    // The tone module's 32-frame sine at 8363 Hz.
    EXPECT_NEAR(estimate_pitch(audio, start + 0.2, 1.0), 8363.0 / 32, 8363.0 / 32 * 0.02);
}

}  // namespace
