// Fuzz target for the MOD loader: every input is tried as a 31- and a 15-sample MOD and through the dispatcher.
#include "kaplo.h"
#include "loaders.h"

#include <allegro.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string input_path = "/tmp/zelto-fuzz-mod-" + std::to_string(getpid()) + ".mod";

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
        accept_15_sample_mods = -1;
        ready = true;
    }
    std::string path = write_input(data, size);
    MODULE_SUMMARY summary;
    detect_31_sample_mod(path.c_str());
    detect_15_sample_mod(path.c_str());
    describe_protracker_module(path.c_str(), 31, &summary);
    free_music_module(load_protracker_module(path.c_str(), 31));
    free_music_module(load_protracker_module(path.c_str(), 15));
    free_music_module(load_music_module(path.c_str()));
    return 0;
}
