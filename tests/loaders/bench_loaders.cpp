// Benchmark: load_music_module and free_music_module on modules of every format at real songs' sizes, from files in the page cache.
#include "loaders.h"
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

void load_module_file(benchmark::State &state, const SIZED_MODULE &m)
{
    std::string path = write_module_file(m);
    for (auto _ : state) {
        KAPLO *module = load_music_module(path.c_str());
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

} // namespace

int main(int argc, char **argv)
{
    // Loaders lock their samples through the library, which runs here without a display.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    static std::vector<SIZED_MODULE> modules = make_sized_modules();
    for (const SIZED_MODULE &m : modules)
        benchmark::RegisterBenchmark(("load/" + m.name).c_str(), load_module_file, m)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
