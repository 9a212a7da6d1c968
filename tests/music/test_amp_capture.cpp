// MP3s made from known tones play through a real Allegro sound driver: captured pitch, length, seeks and damaged files.
#include "harness.h"
#include "music_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What amp_probe printed and did, with the sound it made.
struct PROBE_RUN {
    int status = -1;
    int rate = 0, samples_per_frame = 0;
    long ended_ms = -1;
    std::string output;
    AUDIO sound;
    double start_s = -1, end_s = -1;  // where the sound starts and stops in the capture
};

// Plays file (made by make_file inside the test's folder) with amp_probe.
PROBE_RUN run_probe(const std::function<bool(const std::string &path)> &make_file,
                    const std::vector<std::string> &arguments, SOUND_MODE sound = SOUND_CAPTURE)
{
    PROBE_RUN run;
    GAME *game = prepare_game();
    std::string path = game->root + "/song.mp3";
    if (!make_file(path)) {
        ADD_FAILURE() << "cannot make the test file";
        stop_game(game);
        return run;
    }
    GAME_OPTIONS options;
    options.sound = sound;
    options.program = AMP_PROBE;
    options.arguments = { path };
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (!start_game(game, options)) {
        ADD_FAILURE() << "amp_probe does not start";
        stop_game(game);
        return run;
    }
    run.status = wait_for_exit(game, 60000);
    run.output = game->output;
    const std::string &out = game->output;
    size_t at = out.find("loaded ");
    if (at != std::string::npos)
        sscanf(out.c_str() + at, "loaded %d %d", &run.rate, &run.samples_per_frame);
    at = out.find("ended ");
    if (at != std::string::npos)
        sscanf(out.c_str() + at, "ended %ld", &run.ended_ms);
    run.sound = read_audio_capture(game);
    run.start_s = find_sound_start(run.sound, 0);
    if (run.start_s >= 0)
        run.end_s = find_sound_end(run.sound, run.start_s);
    stop_game(game);
    return run;
}

struct TONE_CASE {
    const char *name;
    int rate, channels;
    MP3_ENCODER encoder;
    double hz;
    int samples_per_frame;  // 1152 for MPEG-1 and Layer II, 576 for MPEG-2 and 2.5 Layer III
    int pump_ms;            // the sleep of the loop that feeds the player
};

const double TONE_SECONDS = 2.0;

// First and last frame (in seconds) where either side is louder than level.
void find_loud_edges(const AUDIO &audio, float level, double *first, double *last)
{
    *first = *last = -1;
    for (size_t i = 0; i < audio.left.size(); i++)
        if (fabs(audio.left[i]) > level || fabs(audio.right[i]) > level) {
            if (*first < 0)
                *first = (double)i / AUDIO_RATE;
            *last = (double)(i + 1) / AUDIO_RATE;
        }
}

class ToneTest : public ::testing::TestWithParam<TONE_CASE> {};

// Each tone plays at its pitch, for its length, with no gap or repeat: a
// stream that ran dry would play its old half again and make it longer. The
// mixer rounds its step through a sample down to 1/256 of a frame, so a
// stream at a rate that does not divide 44.1 kHz would play flat and long;
// the decoder's 44.1 kHz output keeps every rate within 0.1 %.
TEST_P(ToneTest, PlaysAtItsPitchForItsLength)
{
    const TONE_CASE &c = GetParam();
    char synth[32];
    snprintf(synth, sizeof synth, "sine %g", c.hz);
    PROBE_RUN run = run_probe([&](const std::string &path) {
        return make_tone_mp3(path, TONE_SECONDS, c.rate, c.channels, synth, c.encoder);
    }, { std::to_string(c.pump_ms) });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.rate, c.rate);
    EXPECT_EQ(run.samples_per_frame, c.samples_per_frame);
    ASSERT_GE(run.start_s, 0) << "no sound captured";
    ASSERT_GT(run.end_s, run.start_s) << "the sound never stops";
    // The end is reported once the sound has been heard, not cut off before.
    EXPECT_GE(run.ended_ms, 1900);
    EXPECT_LE(run.ended_ms, 2800);
    // The edges where the tone passes a third of its level, frame by frame.
    double level = audio_rms(run.sound, run.start_s + 0.5, 1.0) * sqrt(2.0);
    double first, last;
    find_loud_edges(run.sound, (float)(level / 3), &first, &last);
    double length = last - first;
    double pitch = measure_frequency(run.sound, run.start_s + 0.3, 1.4);
    printf("%s: %.3f Hz (%.4f of %g), %.4f s (%.4f)\n", c.name, pitch, pitch / c.hz, c.hz, length,
           length / TONE_SECONDS);
    EXPECT_NEAR(pitch / c.hz, 1.0, 0.001);
    EXPECT_NEAR(length / TONE_SECONDS, 1.0, 0.001);
    for (double t : { 0.2, 1.0, 1.7 })
        EXPECT_NEAR(estimate_pitch(run.sound, run.start_s + t, 0.1), c.hz, c.hz * 0.02) << "at " << t << " s";
    // Mono files sound on both sides alike.
    double left = audio_rms(run.sound, run.start_s + 0.5, 1.0, 0);
    double right = audio_rms(run.sound, run.start_s + 0.5, 1.0, 1);
    EXPECT_GT(left, 0.05);
    EXPECT_NEAR(left, right, left * 0.05);
}

INSTANTIATE_TEST_SUITE_P(Mp3, ToneTest, ::testing::Values(
    TONE_CASE{ "Mono8000", 8000, 1, ENCODE_LAME, 440, 576, 1 },
    TONE_CASE{ "Stereo8000", 8000, 2, ENCODE_LAME, 440, 576, 1 },
    TONE_CASE{ "Mpeg2Mono16000", 16000, 1, ENCODE_LAME, 300, 576, 1 },
    TONE_CASE{ "Mpeg2Stereo16000", 16000, 2, ENCODE_LAME, 300, 576, 1 },
    TONE_CASE{ "Mpeg2Mono22050", 22050, 1, ENCODE_LAME, 440, 576, 1 },
    TONE_CASE{ "Mpeg2Mono24000", 24000, 1, ENCODE_LAME, 660, 576, 1 },
    TONE_CASE{ "Mpeg2Stereo24000", 24000, 2, ENCODE_LAME, 660, 576, 1 },
    TONE_CASE{ "Mono32000", 32000, 1, ENCODE_LAME, 330, 1152, 1 },
    TONE_CASE{ "Stereo32000", 32000, 2, ENCODE_LAME, 330, 1152, 1 },
    TONE_CASE{ "Mono44100", 44100, 1, ENCODE_LAME, 440, 1152, 1 },
    TONE_CASE{ "Stereo44100", 44100, 2, ENCODE_LAME, 440, 1152, 1 },
    TONE_CASE{ "Mono48000", 48000, 1, ENCODE_LAME, 523, 1152, 1 },
    TONE_CASE{ "Stereo48000", 48000, 2, ENCODE_LAME, 523, 1152, 1 },
    TONE_CASE{ "LayerTwo44100", 44100, 2, ENCODE_TWOLAME, 440, 1152, 1 },
    TONE_CASE{ "LayerTwo48000Mono", 48000, 1, ENCODE_TWOLAME, 600, 1152, 1 },
    // The slowest loop of the game sleeps 200 ms between two calls.
    TONE_CASE{ "FedEvery200ms", 44100, 2, ENCODE_LAME, 440, 1152, 200 }),
    [](const ::testing::TestParamInfo<TONE_CASE> &info) { return std::string(info.param.name); });

// A rising tone: its pitch tells where in the song the sound is. sox sweeps
// exponentially from the low to the high pitch.
const double SWEEP_LOW = 200, SWEEP_HIGH = 900;
double sweep_pitch(double t, double seconds) { return SWEEP_LOW * pow(SWEEP_HIGH / SWEEP_LOW, t / seconds); }

bool make_sweep(const std::string &path, double seconds)
{
    char synth[64];
    snprintf(synth, sizeof synth, "sine %g-%g", SWEEP_LOW, SWEEP_HIGH);
    return make_tone_mp3(path, seconds, 44100, 2, synth);
}

TEST(AmpSeekTest, ForwardTenSecondsLandsTenSecondsOn)
{
    const double seconds = 14;
    const int frames = 10 * 44100 / 1152;  // 382 frames, 9.98 s
    const double skipped = frames * 1152.0 / 44100;
    PROBE_RUN run = run_probe([&](const std::string &path) { return make_sweep(path, seconds); },
                              { "1", "500", std::to_string(frames) });
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.start_s, 0);
    ASSERT_GT(run.end_s, run.start_s);
    EXPECT_NEAR(run.end_s - run.start_s, seconds - skipped, 0.08);
    EXPECT_NEAR(estimate_pitch(run.sound, run.start_s + 0.1, 0.1), sweep_pitch(0.15, seconds), 8);
    EXPECT_NEAR(estimate_pitch(run.sound, run.end_s - 0.3, 0.1), sweep_pitch(seconds - 0.25, seconds), 15);
    // Just after the jump (the first half of the stream was heard before it).
    bool landed = false;
    for (double t = run.start_s + 0.4; t < run.start_s + 1.6 && !landed; t += 0.05)
        landed = fabs(estimate_pitch(run.sound, t, 0.05) / estimate_pitch(run.sound, t - 0.1, 0.05) -
                      sweep_pitch(skipped, seconds) / SWEEP_LOW) < 0.15;
    EXPECT_TRUE(landed) << "no leap of ten seconds' pitch";
}

TEST(AmpSeekTest, RewindInTheFirstTenSecondsRestartsTheSong)
{
    const double seconds = 4;
    PROBE_RUN run = run_probe([&](const std::string &path) { return make_sweep(path, seconds); },
                              { "1", "1500", "-382" });
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.start_s, 0);
    ASSERT_GT(run.end_s, run.start_s);
    // The song was 1.5 s in (plus what the stream held) when it went back.
    double length = run.end_s - run.start_s;
    EXPECT_GT(length, seconds + 1.45);
    EXPECT_LT(length, seconds + 2.3);
    // After the jump it starts again from the lowest pitch.
    double lowest = 1e9;
    for (double t = run.start_s + 1.6; t < run.start_s + 2.4; t += 0.05)
        lowest = std::min(lowest, estimate_pitch(run.sound, t, 0.05));
    EXPECT_NEAR(lowest, SWEEP_LOW, 15);
    EXPECT_NEAR(estimate_pitch(run.sound, run.end_s - 0.3, 0.1), sweep_pitch(seconds - 0.25, seconds), 15);
}

// A file cut in the middle of a frame, or with garbage written over its middle,
// plays what can be decoded and then ends like any song.
TEST(AmpDamageTest, TruncatedAndDamagedFilesPlayWhatTheyCanAndEnd)
{
    struct CASE {
        const char *what;
        double keep;        // part of the file kept
        bool overwrite;     // fill the second quarter with noise
        double min_s, max_s;
    } cases[] = {
        { "cut at 55%", 0.55, false, 0.95, 1.2 },
        { "noise over the second quarter", 1.0, true, 0.3, 2.05 },
    };
    for (const CASE &c : cases) {
        PROBE_RUN run = run_probe([&](const std::string &path) {
            if (!make_tone_mp3(path, TONE_SECONDS, 44100, 2, "sine 440"))
                return false;
            std::string bytes = read_whole_file(path);
            bytes.resize((size_t)(bytes.size() * c.keep));
            if (c.overwrite) {
                unsigned state = 12345;
                for (size_t i = bytes.size() / 4; i < bytes.size() / 2; i++) {
                    state = state * 1103515245 + 12345;
                    bytes[i] = (char)(state >> 16);
                }
            }
            write_file(path, bytes);
            return true;
        }, { "1" });
        EXPECT_EQ(run.status, 0) << c.what;
        ASSERT_GE(run.start_s, 0) << c.what;
        ASSERT_GT(run.end_s, run.start_s) << c.what;
        EXPECT_GE(run.end_s - run.start_s, c.min_s) << c.what;
        EXPECT_LE(run.end_s - run.start_s, c.max_s) << c.what;
    }
}

// Files that only claim the extension are refused, so that the module player
// is asked next.
TEST(AmpDamageTest, FilesThatAreNoMp3AreRefused)
{
    std::string tiny_module(1084, '\0');
    tiny_module.replace(1080, 4, "M.K.");
    struct CASE {
        const char *what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "text", "a.mod\nb.mp3\n" },
        { "a module", tiny_module },
        { "a tag and nothing else", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10) },
    };
    for (const CASE &c : cases) {
        PROBE_RUN run = run_probe([&](const std::string &path) {
            write_file(path, c.bytes);
            return true;
        }, { "1" }, SOUND_DISCARD);
        EXPECT_EQ(run.status, 2) << c.what;
    }
}

// The options menu removes and installs the sound system again for a new
// number of voices: the song goes on in a new stream and ends as before, and
// the voices that the module player takes meanwhile stay its own.
TEST(AmpReinstallTest, SongGoesOnAfterTheSoundSystemIsInstalledAgain)
{
    PROBE_RUN run = run_probe([&](const std::string &path) {
        return make_tone_mp3(path, TONE_SECONDS, 44100, 2, "sine 440");
    }, { "1", "-1", "0", "700" });
    ASSERT_EQ(run.status, 0) << "the song never ended";
    EXPECT_NE(run.output.find("voices kept"), std::string::npos) << run.output;
    EXPECT_LE(run.ended_ms, 2500);
    // The capture starts again with the new sound system.
    ASSERT_GE(run.start_s, 0);
    ASSERT_GT(run.end_s, run.start_s);
    EXPECT_GT(run.end_s - run.start_s, 0.5);
    EXPECT_NEAR(estimate_pitch(run.sound, run.start_s + 0.2, 0.1), 440, 9);
}

// With no sound card the clock paces the decoder: the song ends on time.
TEST(AmpNoSoundTest, SongsEndOnTimeWithoutASoundCard)
{
    PROBE_RUN run = run_probe([&](const std::string &path) {
        return make_tone_mp3(path, TONE_SECONDS, 44100, 2, "sine 440");
    }, { "1" }, SOUND_NONE);
    ASSERT_EQ(run.status, 0);
    EXPECT_GE(run.ended_ms, 1900);
    EXPECT_LE(run.ended_ms, 2800);
}

}  // namespace
