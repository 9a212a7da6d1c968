// Fuzz target for the S3M loader: every input is tried as a plain S3M, as an Unreal package and through the dispatcher.
#include "kaplo.h"
#include "loaders.h"

#include <allegro.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string input_path = "/tmp/zelto-fuzz-s3m-" + std::to_string(getpid()) + ".s3m";

static void remove_input()
{
    unlink(input_path.c_str());
}

// The input goes into a file of this process's own, since the loaders read files.
static std::string write_input(const uint8_t *data, size_t size)
{
    const std::string &path = input_path;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        atexit(remove_input);
        ready = true;
    }
    std::string path = write_input(data, size);
    MODULE_SUMMARY summary;
    detect_s3m_module(path.c_str());
    describe_s3m_module(path.c_str(), 0, &summary);
    // Both ways of mapping channels: every enabled one, or those the patterns use.
    s3m_map_all_channels = -1;
    free_music_module(load_s3m_module(path.c_str(), 0));
    s3m_map_all_channels = 0;
    free_music_module(load_s3m_module(path.c_str(), 0));
    s3m_map_all_channels = -1;
    int offset = find_s3m_in_umx(path.c_str());
    if (offset > 0)
        free_music_module(load_s3m_module(path.c_str(), offset));
    free_music_module(load_music_module(path.c_str()));
    return 0;
}
