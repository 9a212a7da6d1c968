// Builds the benchmark's modules with the tests' own builders, filled the way trackers fill real songs.
#include "sized_modules.h"

#include "mod_builder.h"
#include "native_builder.h"
#include "s3m_builder.h"
#include "xm_builder.h"

namespace {

// The same noise for every run, so each build of a module is byte for byte alike.
struct NOISE {
    uint32_t state = 12345;
    int next(int n)
    {
        // The state wraps at 32 bits. The result comes from its upper half, because the low bits
        // of such a generator repeat after short periods. n must be above 0.
        state = state * 1103515245u + 12345u;
        return (int)((state >> 16) % (uint32_t)n);
    }
};

std::vector<uint8_t> noise_bytes(NOISE &noise, int n)
{
    std::vector<uint8_t> out((size_t)n);
    for (uint8_t &b : out)
        b = (uint8_t)noise.next(256);
    return out;
}

// Roughly what a tracker song holds: a note in one cell of three, a volume
// or an effect in some.
bool busy_cell(NOISE &noise)
{
    return noise.next(3) == 0;
}

std::vector<uint8_t> make_mod(int patterns, int sample_bytes)
{
    // Each maker starts its own noise, so a module's bytes do not depend on which modules were
    // built before it.
    NOISE noise;
    // MOD headers count 16-bit words: 8192 bytes give a length of 4096. An odd sample_bytes would
    // leave the data one byte longer than the header says.
    std::vector<MOD_SAMPLE_HEADER> headers(31, MOD_SAMPLE_HEADER{sample_bytes / 2, 0, 64, 0, 0});
    std::vector<int> orders;
    for (int p = 0; p < patterns; p++)
        orders.push_back(p);
    BYTES b = mod_header(31, headers, patterns, 0, orders);
    // A pattern is 64 rows of 4 cells of 4 bytes, 1024 bytes in all, so a cell without a note
    // still takes its four zeros. Periods run from 113 to 912 and fit the cell's 12 bits.
    for (int c = 0; c < patterns * 64 * 4; c++)
        b.be32(busy_cell(noise) ? mod_cell(1 + noise.next(31), 113 + noise.next(800), noise.next(16), noise.next(256))
                                : 0);
    for (int s = 0; s < 31; s++)
        b.append(noise_bytes(noise, sample_bytes));
    return b.data;
}

std::vector<uint8_t> make_s3m(int channels, int patterns, int samples, int frames, bool sixteen_bit)
{
    NOISE noise;
    S3M_RECIPE recipe;
    // The used channels get 0, 8, 1, 9 and so on, which for 16 channels gives each value from 0 to
    // 15 once; 255 marks a channel as unused.
    for (int c = 0; c < 32; c++)
        recipe.settings[c] = c < channels ? (uint8_t)((c % 2 ? 8 : 0) + c / 2) : 255;
    // A new recipe already lists pattern 0, which would otherwise play twice.
    recipe.orders.clear();
    for (int p = 0; p < patterns; p++) {
        recipe.orders.push_back(p);
        S3M_PACKED rows;
        for (int r = 0; r < 64; r++) {
            for (int c = 0; c < channels; c++)
                if (busy_cell(noise))
                    rows.all(c, 0x20 + noise.next(6) * 16 + noise.next(12), 1 + noise.next(samples), noise.next(65),
                             1 + noise.next(22), noise.next(256));
            // The closing zero is needed even for a row without entries, since it alone marks the
            // row's end.
            rows.end_rows();
        }
        recipe.patterns.push_back(rows.bytes);
    }
    for (int s = 0; s < samples; s++) {
        S3M_SAMPLE_RECIPE sample;
        sample.length = (uint32_t)frames;
        sample.flags = sixteen_bit ? 5 : 1;
        sample.loop_start = (uint32_t)frames / 2;
        sample.loop_end = (uint32_t)frames;
        // Length and loop points count frames, but the data is in bytes: 19000 frames of 16 bits
        // need 38000 bytes.
        sample.data = noise_bytes(noise, sixteen_bit ? 2 * frames : frames);
        recipe.samples.push_back(sample);
    }
    return build_s3m(recipe).data;
}

// An effect for a busy cell. A song that plays through uses none that jump,
// break, loop or set the speed, so that every order plays once, and no
// portamento up or down, which at random speeds drives every note to the
// top of the range.
int pick_effect(NOISE &noise, bool plays_through)
{
    static const char left_out[] = {0x1, 0x2, 0xB, 0xD, 0xE, 0xF};
    int effect = noise.next(16);
    if (plays_through)
        for (char e : left_out)
            if (effect == e)
                return 0;
    return effect;
}

std::vector<uint8_t> make_xm(int channels, int patterns, int instruments, int sample_bytes, bool sixteen_bit,
                             bool plays_through = false)
{
    NOISE noise;
    XM_RECIPE recipe;
    recipe.channels = channels;
    recipe.orders.clear();
    for (int p = 0; p < patterns; p++) {
        recipe.orders.push_back(p);
        XM_PATTERN_RECIPE pattern;
        for (int k = 0; k < 64 * channels; k++) {
            std::vector<uint8_t> cell = busy_cell(noise)
                                            ? packed_cell(1 + noise.next(plays_through ? 60 : 96), 1 + noise.next(instruments),
                                                          0x10 + noise.next(65), pick_effect(noise, plays_through),
                                                          noise.next(256))
                                            : packed_cell(0, 0, 0, 0, 0);
            pattern.packed.insert(pattern.packed.end(), cell.begin(), cell.end());
        }
        recipe.patterns.push_back(pattern);
    }
    for (int i = 0; i < instruments; i++) {
        XM_INSTRUMENT_RECIPE instrument;
        for (int n = 0; n < 96; n++)
            instrument.keymap[n] = (uint8_t)(n / 48);
        instrument.volume.points = {{0, 64}, {10, 48}, {40, 20}, {80, 0}};
        instrument.volume.type = 1;
        for (int s = 0; s < 2; s++) {
            XM_SAMPLE_RECIPE sample;
            sample.data = noise_bytes(noise, sample_bytes);
            sample.type = (sixteen_bit ? 0x10 : 0) | 1;
            sample.loop_start = (uint32_t)sample_bytes / 2;
            sample.loop_length = (uint32_t)sample_bytes / 4;
            instrument.samples.push_back(sample);
        }
        recipe.instruments.push_back(instrument);
    }
    return build_xm_file(recipe);
}

std::vector<uint8_t> make_native(int channels, int patterns, int samples, int frames)
{
    NOISE noise;
    NATIVE_HEADER h;
    h.song_length = patterns;
    h.patterns = patterns;
    h.channels = channels;
    h.samples = samples;
    std::string s = native_header(h);
    for (int c = 0; c < channels; c++)
        s += (char)(c % 2 ? 192 : 64);
    // Orders are single bytes here, so a song can have at most 256 patterns.
    for (int p = 0; p < patterns; p++)
        s += (char)p;
    for (int i = 0; i < samples; i++) {
        std::vector<uint8_t> data = noise_bytes(noise, frames);
        s += native_sample(std::string(data.begin(), data.end()), frames / 2, frames, 1);
    }
    for (int p = 0; p < patterns; p++) {
        // A pattern is five parallel streams with one value per cell. Idle cells push 0 into each,
        // which keeps all five equally long: 1024 values for 16 channels.
        std::vector<int> streams[5];
        for (int k = 0; k < 64 * channels; k++) {
            bool busy = busy_cell(noise);
            streams[0].push_back(busy ? 113 + noise.next(800) : 0);
            streams[1].push_back(busy ? 1 + noise.next(samples) : 0);
            streams[2].push_back(busy ? 0x10 + noise.next(65) : 0);
            streams[3].push_back(busy ? noise.next(16) : 0);
            streams[4].push_back(busy ? noise.next(256) : 0);
        }
        s += native_pattern(64, streams, false);
    }
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace

std::vector<uint8_t> make_large_xm()
{
    return make_xm(32, 60, 16, 36000, false, true);
}

std::vector<SIZED_MODULE> make_sized_modules()
{
    // These two are kept because each is also wrapped in a package below: the bare and the packed
    // benchmark then load the same module bytes.
    std::vector<uint8_t> s3m_1m = make_s3m(16, 40, 24, 19000, true);
    std::vector<uint8_t> xm_1m = make_xm(16, 40, 12, 36000, true);
    return {
        {"mod_300k", make_mod(24, 8192)},
        {"s3m_64k", make_s3m(8, 12, 8, 6000, false)},
        {"s3m_1m", s3m_1m},
        {"xm_64k", make_xm(8, 12, 4, 5600, false)},
        {"xm_1m", xm_1m},
        {"umx_s3m_1m", wrap_in_unreal_package(s3m_1m, 300)},
        {"umx_xm_1m", wrap_in_unreal_package(xm_1m, 300)},
        {"native_64k", make_native(8, 12, 8, 5000)},
        {"native_1m", make_native(16, 40, 24, 38000)},
    };
}
