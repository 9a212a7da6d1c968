// Benchmark: loading and freeing modules of every format at real songs' sizes from files in the page cache; the survey, copies and start of the largest.
#include "loaders.h"
#include "voice_mix.h"
#include "sized_modules.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string write_module_file(const SIZED_MODULE &m)
{
    std::string path = "/tmp/zelto-bench-" + std::to_string(getpid()) + "-" + m.name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(m.bytes.data(), 1, m.bytes.size(), f) != m.bytes.size())
        abort();
    fclose(f);
    return path;
}

// The loaders alone, without the mixer's copies.
void load_module_file(benchmark::State &state, const SIZED_MODULE &m)
{
    std::string path = write_module_file(m);
    for (auto _ : state) {
        KAPLO *module = read_music_module(path.c_str());
        if (!module) {
            state.SkipWithError(module_error_text);
            break;
        }
        benchmark::DoNotOptimize(module);
        free_music_module(module);
    }
    state.counters["kbytes"] = (double)m.bytes.size() / 1024;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)m.bytes.size());
    unlink(path.c_str());
}

// One step after an untimed read of the module, timed alone: what loading
// adds to the loaders (the survey of the song and the mixer's copies), or
// the start of the song once loaded.
void prepare_read_module(KAPLO *module) { prepare_module_mix(module); }
void start_loaded_module(KAPLO *module) { start_module_playback(module, 0); }

void time_step_after_read(benchmark::State &state, const SIZED_MODULE &m, void (*step)(KAPLO *))
{
    std::string path = write_module_file(m);
    long long copy_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        KAPLO *module = read_music_module(path.c_str());
        if (!module) {
            state.SkipWithError(module_error_text);
            break;
        }
        if (step == start_loaded_module)
            prepare_module_mix(module);
        state.ResumeTiming();
        step(module);
        state.PauseTiming();
        copy_bytes = module->mix ? module->mix->bytes : 0;
        halt_module_playback();
        free_music_module(module);
        state.ResumeTiming();
    }
    state.counters["copy_mbytes"] = (double)copy_bytes / (1 << 20);
    unlink(path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    // Loaders lock their samples through the library, which runs here without a display.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    static std::vector<SIZED_MODULE> modules = make_sized_modules();
    for (const SIZED_MODULE &m : modules)
        benchmark::RegisterBenchmark(("load/" + m.name).c_str(), load_module_file, m)
            ->Unit(benchmark::kMicrosecond);
    if (install_sound(DIGI_NONE, MIDI_NONE, nullptr) == 0 && open_music_player(32) == 1) {
        static SIZED_MODULE large = {"xm_1450k_32ch", make_large_xm()};
        // Each run loads the module untimed: a fixed number of runs keeps
        // the benchmark short however fast the timed part is.
        benchmark::RegisterBenchmark(("prepare/" + large.name).c_str(), time_step_after_read, large,
                                     prepare_read_module)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("start/" + large.name).c_str(), time_step_after_read, large,
                                     start_loaded_module)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
