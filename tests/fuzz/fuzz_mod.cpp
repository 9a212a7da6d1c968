// Fuzz target for the MOD loader: every input is tried as a 31- and a 15-sample MOD and through the dispatcher.
#include "../loaders/fuzz_support.h"
#include "loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    accept_15_sample_mods = -1;
    MODULE_SUMMARY summary;
    detect_31_sample_mod(path);
    detect_15_sample_mod(path);
    describe_protracker_module(path, 31, &summary);
    check_and_free_module(load_protracker_module(path, 31));
    check_and_free_module(load_protracker_module(path, 15));
    free_music_module(load_music_module(path));
    remove_fuzz_input();
    return 0;
}
