// The mixer's copies of the samples: their frames at seams, K and the memory budget, what voices are handed, and the silent survey.
#include "testkit.h"

#include "commands.h"
#include "modfile.h"
#include "voice_mix.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An 8-bit sample of the given unsigned frames and loop.
SAMPLE make_sample(const std::vector<uint8_t> &frames, int loop_start, int loop_end)
{
    SAMPLE s = {};
    s.bits = 8;
    s.len = frames.size();
    s.loop_start = loop_start;
    s.loop_end = loop_end;
    s.data = (void *)frames.data();
    return s;
}

int copy_frame(const SAMPLE_COPY &c, long j)
{
    return ((const uint16_t *)c.sample.data)[j];
}

// Frames 0..5 rise by 16; the loop is frames 2..5.
const std::vector<uint8_t> RISING = {0x40, 0x50, 0x60, 0x70, 0x80, 0x90};

struct SEAM_CASE {
    const char *name;
    int loop_type;
    int next_after_last;   // the original frame the copy heads for after frame 5
};

class CopySeam : public ::testing::TestWithParam<SEAM_CASE> {};

// At K 4 every copy frame is the interpolation from its original frame to
// the next one the mixer reaches, the original frames themselves exact at
// 16 bits (the 8-bit value << 8): inside the sample the next frame, after
// the last one the loop's start, its mirror, or the frame itself.
TEST_P(CopySeam, FramesHeadForTheFrameTheMixerReachesNext)
{
    const SEAM_CASE &c = GetParam();
    SAMPLE original = make_sample(RISING, 2, 6);
    SAMPLE_COPY copy;
    ASSERT_EQ(build_sample_copy(&copy, &original, c.loop_type, 4, 1.0), 0);
    ASSERT_NE(copy.sample.data, nullptr);
    EXPECT_EQ(copy.k, 4);
    EXPECT_EQ(copy.sample.bits, 16);
    EXPECT_EQ(copy.sample.len, 24u);
    EXPECT_EQ(copy.sample.loop_start, 8u);
    EXPECT_EQ(copy.sample.loop_end, 24u);
    for (long p = 0; p < 6; p++) {
        int a = RISING[p] << 8;
        int b = (p < 5 ? RISING[p + 1] : RISING[c.next_after_last]) << 8;
        for (int r = 0; r < 4; r++)
            EXPECT_EQ(copy_frame(copy, p * 4 + r), a + (b - a) * r / 4) << "frame " << p << " + " << r << "/4";
    }
    free(copy.sample.data);
}

INSTANTIATE_TEST_SUITE_P(Loops, CopySeam,
                         ::testing::Values(SEAM_CASE{"Unlooped", 0, 5}, SEAM_CASE{"Forward", 1, 2},
                                           SEAM_CASE{"PingPong", 3, 4}),
                         [](const ::testing::TestParamInfo<SEAM_CASE> &info) { return std::string(info.param.name); });

// 16-bit frames keep their values; a gain scales around the middle and
// holds at the rails; a sample without frames gets no copy and plays its
// own silent block.
TEST(SampleCopy, SixteenBitGainAndEmptySamples)
{
    std::vector<uint16_t> wide = {0x0000, 0x8000, 0xFFFF, 0x9000};
    SAMPLE original = {};
    original.bits = 16;
    original.len = wide.size();
    original.data = wide.data();
    SAMPLE_COPY copy;
    ASSERT_EQ(build_sample_copy(&copy, &original, 0, 2, 1.0), 0);
    std::vector<int> expected = {0x0000, 0x4000, 0x8000, 0xC000, 0xFFFF, 0xC800, 0x9000, 0x9000};
    for (size_t j = 0; j < expected.size(); j++)
        EXPECT_EQ(copy_frame(copy, (long)j), expected[j]) << j;
    free(copy.sample.data);

    ASSERT_EQ(build_sample_copy(&copy, &original, 0, 1, 2.0), 0);
    EXPECT_EQ(copy_frame(copy, 0), 0x0000);  // held at the bottom rail
    EXPECT_EQ(copy_frame(copy, 1), 0x8000);
    EXPECT_EQ(copy_frame(copy, 2), 0xFFFF);  // held at the top rail
    EXPECT_EQ(copy_frame(copy, 3), 0xA000);
    free(copy.sample.data);

    SAMPLE empty = {};
    empty.bits = 8;
    ASSERT_EQ(build_sample_copy(&copy, &empty, 1, 16, 1.0), 0);
    EXPECT_EQ(copy.sample.data, nullptr);
    EXPECT_EQ(copy.k, 1);
}

// K is the largest power of two up to 16 that keeps the highest frequency
// sent at or below the ceiling; what a voice is handed never reaches the
// limit, and its step is the nearest to the one asked for.
TEST(MixerFrequency, FactorAndHandedFrequencyNearTheLimit)
{
    struct {
        long long top;
        int k;
    } factors[] = {{0, 16}, {8363, 16}, {MIXER_FREQUENCY_CEILING / 16, 16}, {MIXER_FREQUENCY_CEILING / 16 + 1, 8},
                   {40000, 8}, {MIXER_FREQUENCY_CEILING / 2 + 1, 1}, {516253, 1}, {2000000, 1}};
    for (const auto &f : factors)
        EXPECT_EQ(choose_copy_factor(f.top), f.k) << f.top;

    for (int64_t f : {516253LL, 524287LL, 524288LL, 3000000LL})
        EXPECT_LT(choose_mixer_frequency(f, 44100), MIXER_FREQUENCY_LIMIT) << f;
    EXPECT_EQ(choose_mixer_frequency(0, 44100), 0);
    for (int64_t f = 1000; f < 520000; f += 997) {
        int64_t handed = choose_mixer_frequency(f, 44100);
        double step = floor(handed * 256.0 / 44100);
        EXPECT_LE(fabs(step - f * 256.0 / 44100), 0.5) << f;
    }
    EXPECT_EQ(choose_mixer_frequency(8363, 0), 8363);  // rate unknown: as asked
}

class VoiceMix : public ::testing::Test {
protected:
    KAPLO *m = nullptr;
    void SetUp() override { reopen_test_player(8); }
    void TearDown() override { free_music_module(m); }
};

// A sample offset is handed in the copy's frames, where the copy holds the
// original frame it names; past a looped end it starts the loop.
TEST_F(VoiceMix, SampleOffsetsAreHandedInTheCopysFrames)
{
    m = make_test_module(2, 1, 2, 2, 1000);
    m->sample_info[1].loop_type = 1;
    m->samples[1].loop_start = 100;
    set_cell(m, 0, 0, 0, 1, mod_note(428), CMD_SAMPLE_OFFSET, 2);  // frame 512
    set_cell(m, 0, 0, 1, 2, mod_note(428), CMD_SAMPLE_OFFSET, 40); // past the end: loop start
    start_module_playback(m, 0);
    run_ticks(1);
    ASSERT_NE(m->mix, nullptr);
    int k = m->mix->copies[0].k;
    EXPECT_EQ(k, 16);
    EXPECT_EQ(mixed_tracks[0].k, k);
    EXPECT_EQ(mixed_tracks[0].handed_position, 512 * k);
    // The copy holds that frame at the song's gain, around the middle.
    int original = (((const uint8_t *)m->samples[0].data)[512] << 8) - 32768;
    EXPECT_NEAR(copy_frame(m->mix->copies[0], 512 * k) - 32768, original * m->mix->gain, 1.0);
    EXPECT_EQ(mixed_tracks[1].handed_position, 100 * m->mix->copies[1].k);
    // The sequencer's own records keep the original frames and frequency.
    EXPECT_EQ(voice_output[0].position, 512);
    EXPECT_EQ(voice_output[0].frequency, 8363);
}

// A note sent near the limit gets a sample of its own a small K, and a
// frequency the survey never saw (the pitch raised after loading) is held
// below the limit.
TEST_F(VoiceMix, HighNotesGetSmallerCopiesAndStayBelowTheLimit)
{
    m = make_test_module(2, 1, 2, 2, 1000);
    m->sample_info[1].c2spd = 8363;
    set_cell(m, 0, 0, 0, 1, mod_note(428));  // 8363 Hz
    set_cell(m, 0, 0, 1, 2, mod_note(113));  // about 31.7 kHz
    prepare_module_mix(m);
    EXPECT_EQ(m->mix->copies[0].k, 16);
    EXPECT_EQ(m->mix->copies[1].k, 8);
    start_module_playback(m, 0);
    run_ticks(1);
    EXPECT_EQ(m->mix->survey.samples[1].top_frequency, voice_output[1].frequency);
    EXPECT_GT(voice_output[1].frequency, 31000);
    set_pitch_percent(400);
    run_ticks(1);
    set_pitch_percent(100);
    EXPECT_LT(mixed_tracks[1].handed_frequency, MIXER_FREQUENCY_LIMIT);
    EXPECT_GE(mixed_tracks[1].handed_frequency, MIXER_FREQUENCY_LIMIT - 200);
}

// Copies take at most 32 times the module's sample bytes and 64 MB in all:
// a module that would go over gets smaller copies, the largest first.
TEST_F(VoiceMix, CopiesKeepToTheMemoryBudget)
{
    m = make_test_module(1, 1, 1, 3, 1);
    const unsigned long lengths[] = {1500000, 700000, 1000};
    long long data_bytes = 0;
    for (int i = 0; i < 3; i++) {
        free(m->samples[i].data);
        m->samples[i].data = alloc_zeroed((int)lengths[i]);
        m->samples[i].len = m->samples[i].loop_end = lengths[i];
        data_bytes += (long long)lengths[i];
    }
    prepare_module_mix(m);
    EXPECT_LE(m->mix->bytes, MIX_BYTES_LIMIT);
    EXPECT_LE(m->mix->bytes, 32 * data_bytes);
    EXPECT_EQ(m->mix->copies[0].k, 8);
    EXPECT_EQ(m->mix->copies[1].k, 16);
    EXPECT_EQ(m->mix->copies[2].k, 16);
}

// Samples that play one block of the file (a loader shares it between
// them) count it once against the budget, and those that play it alike
// share one copy: 255 instruments on one 8 MB block once took 255 copies.
TEST_F(VoiceMix, SamplesOnOneBlockShareTheirCopy)
{
    m = make_test_module(1, 1, 1, 4, 1);
    const unsigned long length = 3000000;
    void *block = alloc_zeroed((int)length);
    for (int i = 0; i < 4; i++) {
        free(m->samples[i].data);
        m->samples[i].data = block;
        m->samples[i].len = m->samples[i].loop_end = i == 3 ? length / 2 : length;
    }
    prepare_module_mix(m);
    ASSERT_NE(m->mix->copies[0].sample.data, nullptr);
    EXPECT_EQ(m->mix->copies[1].sample.data, m->mix->copies[0].sample.data);
    EXPECT_EQ(m->mix->copies[2].sample.data, m->mix->copies[0].sample.data);
    EXPECT_NE(m->mix->copies[3].sample.data, m->mix->copies[0].sample.data) << "a shorter sample has its own copy";
    EXPECT_LE(m->mix->bytes, 32LL * (long long)length);
    EXPECT_EQ(m->mix->bytes, (long long)m->mix->copies[0].sample.len * 2 + (long long)m->mix->copies[3].sample.len * 2);
    // Freeing the module frees the block and each copy once.
}

// The survey ends on a song that jumps back to its start for ever, plays
// a pattern loop's repeats, and leaves a song that is playing as it was.
TEST_F(VoiceMix, SurveyEndsOnEndlessSongsAndLeavesThePlayingSongAlone)
{
    KAPLO *endless = make_test_module(1, 2, 4, 1);
    set_cell(endless, 1, 3, 0, 0, 0, CMD_POSITION_JUMP, 0);
    KAPLO *looping = make_test_module(1, 1, 4, 1);
    set_cell(looping, 0, 0, 0, 0, 0, CMD_EXTENDED, 0x60);
    set_cell(looping, 0, 3, 0, 0, 0, CMD_EXTENDED, 0x63);  // rows 0..3 four times
    m = make_test_module(2, 2, 8, 2);
    set_cell(m, 0, 0, 0, 1, mod_note(428), CMD_VIBRATO, 0x46);
    set_cell(m, 0, 2, 1, 2, mod_note(320), CMD_PORTA_UP, 0x02);

    start_module_playback(m, -1);
    run_ticks(9);
    PLAYBACK_STATE before_state;
    memcpy((void *)&before_state, (const void *)&playback_state, sizeof before_state);
    std::vector<VOICE_OUTPUT> before(voice_output, voice_output + 8);
    std::vector<MIXED_TRACK> mixed_before(mixed_tracks, mixed_tracks + 8);
    std::vector<int> voices_before(owned_voices, owned_voices + 8);
    prepare_module_mix(endless);
    prepare_module_mix(looping);
    EXPECT_EQ(current_module, m);
    EXPECT_EQ(playback_state.order, before_state.order);
    EXPECT_EQ(playback_state.row, before_state.row);
    EXPECT_EQ(playback_state.tick, before_state.tick);
    EXPECT_EQ(playback_state.playing, -1);
    EXPECT_EQ(playback_state.max_voices, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(memcmp(&before[i], &voice_output[i], sizeof(VOICE_OUTPUT)), 0) << i;
        EXPECT_EQ(memcmp(&mixed_before[i], &mixed_tracks[i], sizeof(MIXED_TRACK)), 0) << i;
        EXPECT_EQ(voices_before[i], owned_voices[i]) << i;
    }

    // Two patterns of 4 rows at speed 6, then the first row again.
    EXPECT_EQ(endless->mix->survey.ended, 0);
    EXPECT_EQ(endless->mix->survey.ticks, 8 * 6 + 1);
    // 16 rows, and the song's end.
    EXPECT_EQ(looping->mix->survey.ended, -1);
    EXPECT_EQ(looping->mix->survey.ticks, 16 * 6 + 1);
    free_music_module(endless);
    free_music_module(looping);
}

// A song that neither ends nor comes back to a row it played (256 orders
// of one 256-row pattern, 64 busy tracks, longer than the bound) is surveyed
// up to the bound and no further.
TEST_F(VoiceMix, SurveyOfASongLongerThanTheBoundStopsThere)
{
    m = make_test_module(64, 1, 256, 2);
    m->song_length = 256;
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 64; c++)
            set_cell(m, 0, r, c, 1 + (r + c) % 2, mod_note(214 + (r * 7 + c) % 300), CMD_VIBRATO, 0x46);
    auto begin = std::chrono::steady_clock::now();
    prepare_module_mix(m);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    printf("survey of %ld ticks on 64 tracks: %.0f ms\n", m->mix->survey.ticks, ms);
    EXPECT_EQ(m->mix->survey.ticks, find_survey_tick_limit(64));
    EXPECT_EQ(find_survey_tick_limit(64), 65536);
    EXPECT_EQ(find_survey_tick_limit(4), 262144);
    EXPECT_EQ(m->mix->survey.ended, 0);
    EXPECT_GT(m->mix->survey.samples[0].top_frequency, 0);
}

} // namespace
