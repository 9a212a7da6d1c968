// Decode time of a 640 x 480 background: the loader against libjpeg's own decode to RGB.
#include "jpeg_fixtures.h"
#include "jpeg_loader.h"

#include <benchmark/benchmark.h>
#include <errno.h>
#include <filesystem>
#include <stdlib.h>

// Measures how long a JPEG takes to load into a bitmap, from a plain file and from an object in a
// datafile, and times the bare decode to RGB and the making of an empty bitmap beside it so the
// loader's own share can be judged. main starts Allegro, encodes one picture and keeps it twice,
// as bytes in memory and as a file in a temporary folder. The benchmarks read these shared
// variables, so main fills them before it runs them.
static std::string picture_path;
static BYTES picture;

static void load_with_loader(benchmark::State &state, int depth)
{
    // Allegro's colour depth is global and stays set after the run, so each bitmap benchmark sets
    // its own.
    set_color_depth(depth);
    for (auto _ : state) {
        BITMAP *bmp = load_jpeg(picture_path.c_str(), nullptr);
        if (!bmp) {
            state.SkipWithError("load_jpeg failed");
            break;
        }
        // Freeing inside the loop keeps memory flat over many passes, and its cost is part of the
        // measured time.
        destroy_bitmap(bmp);
    }
}

static void BM_load_jpeg_16(benchmark::State &state) { load_with_loader(state, 16); }
static void BM_load_jpeg_32(benchmark::State &state) { load_with_loader(state, 32); }

static void BM_libjpeg_to_rgb(benchmark::State &state)
{
    for (auto _ : state) {
        DECODED d = decode_reference(picture, false, 1, false);
        // Without this use of the samples the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(d.samples.data());
    }
}

// The game's own picture 3, when the data files are built.
static std::string game_picture = std::string(ZELTO_RUN_DIR) + "/pictures.dat#BACKGROUND_003";

static void BM_load_jpeg_32_game_picture(benchmark::State &state)
{
    set_color_depth(32);
    for (auto _ : state) {
        BITMAP *bmp = load_jpeg(game_picture.c_str(), nullptr);
        if (!bmp) {
            state.SkipWithError("pictures.dat is not built");
            break;
        }
        destroy_bitmap(bmp);
    }
}

// What the loader spends before decoding a row: a new 640 x 480 bitmap, each
// of whose pages the first write brings in.
static void BM_fresh_bitmap_32(benchmark::State &state)
{
    set_color_depth(32);
    for (auto _ : state) {
        BITMAP *bmp = create_bitmap(640, 480);
        clear_bitmap(bmp);
        destroy_bitmap(bmp);
    }
}

// libjpeg alone on the same picture, read once from the datafile into memory.
static void BM_libjpeg_to_rgb_game_picture(benchmark::State &state)
{
    // The picture is read before the timed loop, so neither file access nor the datafile search
    // counts.
    BYTES bytes;
    PACKFILE *f = pack_fopen(game_picture.c_str(), F_READ);
    if (f) {
        unsigned char block[4096];
        long n;
        while ((n = pack_fread(block, sizeof block, f)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        pack_fclose(f);
    }
    // A file that fails to open and an empty object both end here.
    if (bytes.empty()) {
        state.SkipWithError("pictures.dat is not built");
        return;
    }
    for (auto _ : state) {
        DECODED d = decode_reference(bytes, false, 1, false);
        benchmark::DoNotOptimize(d.samples.data());
    }
}

BENCHMARK(BM_libjpeg_to_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libjpeg_to_rgb_game_picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fresh_bitmap_32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_jpeg_32_game_picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_jpeg_16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_jpeg_32)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    std::string folder = make_temp_folder("bench");
    picture = encode_jpeg({640, 480, 3, false, 0, 85, false});
    picture_path = folder + "/background.jpg";
    write_file(picture_path, picture);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The folder must outlive the run, since each pass of the loader opens the file again.
    std::filesystem::remove_all(folder);
    return 0;
}
