// Benchmarks: one timer tick with 32 and 64 busy tracks, and loading a large MOD file.
#include "testkit.h"

#include "commands.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Every track starts a note on every even row and slides, vibrates and
// arpeggiates on the odd ones, so every tick has work on every track.
KAPLO *make_busy_module(int channels)
{
    KAPLO *m = make_test_module(channels, 4, 64, 8, 4096);
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < channels; c++) {
                // Periods run from 214 to 674 in steps of 20: row 2 of channel 1 gives (14 + 13) %
                // 24 = 3, so 274.
                int period = 214 + ((r * 7 + c * 13) % 24) * 20;
                if (r % 2 == 0)
                    set_cell(m, p, r, c, 1 + (c + r) % 8, mod_note(period), c % 2 ? CMD_VIBRATO : CMD_ARPEGGIO,
                             c % 2 ? 0x46 : 0x37, c % 3 ? 0 : 0x30);
                else
                    set_cell(m, p, r, c, 0, mod_note(period + 40), c % 2 ? CMD_TONE_PORTA_VOLSLIDE : CMD_TREMOLO,
                             c % 2 ? 0x01 : 0x58);
            }
    return m;
}

void tick_busy_tracks(benchmark::State &state)
{
    int tracks = (int)state.range(0);
    reopen_test_player(tracks);
    KAPLO *m = make_busy_module(tracks);
    // -1 makes the song loop, so it cannot end however many ticks the benchmark asks for.
    start_module_playback(m, -1);
    // At the starting speed of 6, row 0 takes six ticks; the seventh enters row 1, so both kinds
    // of row have run before the check.
    run_ticks(7);
    int sounding = 0;
    for (int i = 0; i < tracks; i++)
        sounding += voice_output[i].touched == -1 && voice_output[i].frequency > 0 && voice_output[i].volume > 0;
    // A run skipped here never enters the timed loop but still reaches the free at the end.
    if (sounding != tracks)
        state.SkipWithError("not every track sounds");
    for (auto _ : state)
        player_timer_tick();
    state.counters["tracks_sounding"] = sounding;
    free_music_module(m);
}
BENCHMARK(tick_busy_tracks)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// "64CH" MOD with 128 patterns and 31 samples of 128 KiB: about 6 MiB.
std::string write_large_mod()
{
    // 131070 bytes are 65535 words, the most a 16-bit length field can hold.
    const int channels = 64, patterns = 128, sample_bytes = 131070;
    size_t pattern_bytes = (size_t)patterns * 64 * channels * 4;
    std::string mod(1084 + pattern_bytes + (size_t)31 * sample_bytes, '\0');
    mod.replace(0, 10, "large mod ");
    for (int s = 0; s < 31; s++) {
        size_t h = 20 + (size_t)s * 30;
        put_be16(mod, h + 22, sample_bytes / 2);
        mod[h + 25] = 64;
        put_be16(mod, h + 28, 1);
    }
    mod[950] = (char)patterns;
    // Each order names its own pattern, because MOD loaders take the pattern count from the
    // highest number in this list.
    for (int i = 0; i < patterns; i++)
        mod[952 + i] = (char)i;
    mod.replace(1080, 4, "64CH");
    for (size_t k = 0; k < pattern_bytes; k += 4) {
        // The sample number is split over two high nibbles, 1 here and 1 in the third byte: sample
        // 17.
        mod[1084 + k] = 0x11;
        mod[1084 + k + 1] = (char)0xAC; // period 428
        mod[1084 + k + 2] = 0x10;
    }
    for (size_t k = 1084 + pattern_bytes; k < mod.size(); k++)
        mod[k] = (char)(k * 7);
    return write_test_file("large.mod", mod);
}

void load_large_mod(benchmark::State &state)
{
    reopen_test_player(8);
    std::string path = write_large_mod();
    for (auto _ : state) {
        KAPLO *m = load_music_module(path.c_str());
        if (!m) {
            state.SkipWithError(module_error_text);
            // SkipWithError does not leave a loop already running, so the break must; the file is
            // still removed below.
            break;
        }
        benchmark::DoNotOptimize(m);
        // Freeing inside the loop keeps memory flat, and the measured time covers load and free
        // together.
        free_music_module(m);
    }
    unlink(path.c_str());
}
BENCHMARK(load_large_mod)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
