// The harness's sound helpers on synthetic captures: RMS, pitch, where sound starts and stops.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "harness.h"

// Raw capture bytes: silence, then a sine of the given frequency, then silence.
static std::string make_capture(double silence_s, double tone_s, double frequency, double amplitude)
{
    std::string raw;
    // The length covers both silences: 0.5 s around a 1.0 s tone makes 2.0 s of frames.
    int total = (int)((2 * silence_s + tone_s) * AUDIO_RATE);
    for (int i = 0; i < total; i++) {
        double t = (double)i / AUDIO_RATE;
        double v = t >= silence_s && t < silence_s + tone_s ? amplitude * sin(2 * M_PI * frequency * t) : 0;
        // Zero maps to 32768 and full scale stays within 1..65535, so nothing wraps in 16 bits. An
        // amplitude of 0.5 swings between 16384 and 49152.
        int sample = 32768 + (int)lround(v * 32767);
        for (int channel = 0; channel < 2; channel++) {
            raw += (char)(sample & 0xff);
            raw += (char)(sample >> 8);
        }
    }
    return raw;
}

TEST(AudioAnalysis, SilenceIsTheMidpointOfUnsignedSamples)
{
    // The explicit length keeps the zero bytes, which would otherwise end the string at once. The
    // eight bytes are two frames, left before right, low byte first.
    AUDIO audio = parse_audio(std::string("\x00\x80\x00\x80\xff\xff\x00\x00", 8));
    ASSERT_EQ(audio.left.size(), 2u);
    EXPECT_FLOAT_EQ(audio.left[0], 0.0f);
    EXPECT_FLOAT_EQ(audio.right[0], 0.0f);
    // 0xffff lies 32767 steps above the midpoint, while 0 lies 32768 below it, hence a tolerance
    // here and an exact -1 below.
    EXPECT_NEAR(audio.left[1], 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(audio.right[1], -1.0f);
}

TEST(AudioAnalysis, PitchOfSines)
{
    for (double frequency : { 55.0, 220.0, 440.0, 1000.0, 3000.0 }) {
        AUDIO audio = parse_audio(make_capture(0.0, 0.5, frequency, 0.5));
        EXPECT_NEAR(estimate_pitch(audio, 0.1, 0.2), frequency, frequency * 0.01) << frequency;
    }
    // With a tone length of 0 the whole second is silence, for which the pitch is reported as 0.
    EXPECT_EQ(estimate_pitch(parse_audio(make_capture(0.5, 0.0, 440, 0)), 0.1, 0.2), 0);
}

TEST(AudioAnalysis, RmsStartAndEnd)
{
    // The tone fills 0.5 s to 1.5 s, so the window from 0.6 s lies inside it.
    AUDIO audio = parse_audio(make_capture(0.5, 1.0, 440, 0.5));
    EXPECT_NEAR(audio_seconds(audio), 2.0, 1e-3);
    EXPECT_NEAR(audio_rms(audio, 0.6, 0.5), 0.5 / sqrt(2.0), 0.01);
    EXPECT_NEAR(audio_rms(audio, 0.6, 0.5, 0), 0.5 / sqrt(2.0), 0.01);
    EXPECT_EQ(audio_rms(audio, 0.0, 0.4), 0);
    EXPECT_NEAR(find_sound_start(audio, 0), 0.5, 0.011);
    EXPECT_NEAR(find_sound_end(audio, 0.6), 1.5, 0.011);
    EXPECT_EQ(find_sound_start(audio, 1.6), -1);
    // A window past the end is empty, not out of bounds.
    EXPECT_EQ(audio_rms(audio, 5.0, 1.0), 0);
}
