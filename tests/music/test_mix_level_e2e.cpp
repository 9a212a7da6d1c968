// The mix through the game's music control and the real sound driver: full-scale tracks stay below the rails at the top music volume, as loud as the reference renderer within 8 dB; notes on empty samples stay silent; a module named .mp3 plays as the module.
#include "harness.h"
#include "music_test_files.h"
#include "playlist_hearing.h"

#include <gtest/gtest.h>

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

// Every track plays a full-scale square wave (127 and -128) from row 0 on, in
// step with the others, panned by 8xx to the centre or hard to the track's
// MOD side (left, right, right, left); 48 rows at speed 6 (5.76 s).
std::string build_full_scale_mod(int channels, bool centred)
{
    std::string square = std::string(SQUARE_FRAMES / 2, (char)127) + std::string(SQUARE_FRAMES / 2, (char)-128);
    return build_mod(channels, {{SQUARE_FRAMES / 2, SQUARE_FRAMES / 2, square}}, 48,
                     [&](char *cell, int row, int channel) {
                         int side = channel % 4 == 0 || channel % 4 == 3 ? 0x00 : 0xff;
                         if (row == 0)
                             put_note(cell, 1, 428, 8, centred ? 0x80 : side);
                     });
}

// RMS of both sides of a 32-bit float WAV file over [from_s, to_s), or -1.
double read_wav_rms(const std::string &path, double from_s, double to_s)
{
    std::string wav = read_whole_file(path);
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size;
        memcpy(&size, &wav[at + 4], 4);
        if (wav.compare(at, 4, "data") == 0) {
            size_t first = (size_t)(from_s * AUDIO_RATE) * 2, last = (size_t)(to_s * AUDIO_RATE) * 2;
            last = std::min(last, std::min((size_t)size, wav.size() - at - 8) / 4);
            double sum = 0;
            for (size_t i = first; i < last; i++) {
                float v;
                memcpy(&v, &wav[at + 8 + i * 4], 4);
                sum += (double)v * v;
            }
            return last > first ? sqrt(sum / (double)(last - first)) : -1;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

struct LEVEL_CASE {
    const char *name;
    int channels;
    bool centred;
};

void PrintTo(const LEVEL_CASE &c, std::ostream *out) { *out << c.name; }

class FullScaleTracksTest : public ::testing::TestWithParam<LEVEL_CASE> {};

TEST_P(FullScaleTracksTest, StayBelowTheRailsAndNearTheReferenceLoudness)
{
    const LEVEL_CASE &c = GetParam();
    std::string mod = build_full_scale_mod(c.channels, c.centred);
    AUDIO audio = hear_playlist({{"full.mod", mod}}, "full.mod\n", 6.5, FULL_VOLUME);
    double start = find_sound_start(audio, 0, 0.02);
    ASSERT_GE(start, 0) << "no sound";
    EXPECT_EQ(count_samples_at_rails(audio), 0);
    double rms = audio_rms(audio, start + 0.5, 4.0, -1);

    std::string folder = make_temporary_folder();
    write_file(folder + "/full.mod", mod);
    ASSERT_TRUE(run_command("openmpt123 --quiet --force --render --samplerate 44100 --float '" + folder +
                            "/full.mod' >/dev/null 2>&1"));
    double reference = read_wav_rms(folder + "/full.mod.wav", 0.5, 4.5);
    remove_folder(folder);
    ASSERT_GT(reference, 0);
    double difference_db = 20 * log10(rms / reference);
    printf("%s: rms %.4f, reference %.4f, %+.2f dB\n", c.name, rms, reference, difference_db);
    EXPECT_LE(fabs(difference_db), 8.0);
}

INSTANTIATE_TEST_SUITE_P(Mix, FullScaleTracksTest, ::testing::Values(
    LEVEL_CASE{ "FourTracksCentred", 4, true },
    LEVEL_CASE{ "FourTracksHardPanned", 4, false },
    LEVEL_CASE{ "EightTracksCentred", 8, true },
    LEVEL_CASE{ "EightTracksHardPanned", 8, false }),
    [](const ::testing::TestParamInfo<LEVEL_CASE> &info) { return std::string(info.param.name); });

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
