// Fuzz target for the MOD loader: every input is tried as a 31- or a 15-sample MOD and through the dispatcher.
#include "../loaders/fuzz_support.h"
#include "loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    accept_15_sample_mods = -1;
    MODULE_SUMMARY summary;
    detect_15_sample_mod(path);
    describe_protracker_module(path, 31, &summary);
    // A file with a tag is read as a 31-sample MOD, one without it as either
    // kind by its length, which the fuzzer's mutations change all the time:
    // the loader builds every sample a header promises, whatever the file
    // holds, so a second reading of each input would double the run time.
    const int samples = detect_31_sample_mod(path) == 1 || size % 2 ? 31 : 15;
    check_and_free_module(load_protracker_module(path, samples));
    load_through_dispatcher(path, {1, 2});
    return 0;
}
