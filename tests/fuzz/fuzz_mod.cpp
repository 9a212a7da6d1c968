// Fuzz target for the MOD loader: every input is tried as a 31- or a 15-sample MOD and through the dispatcher.
#include "../loaders/fuzz_support.h"
#include "loaders.h"

// Kinds of the summary.
enum { OLD_MOD = 1, MOD = 2 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    accept_15_sample_mods = -1;
    const int kind = find_input_kind(path);
    // A file the dispatcher takes for a MOD of either kind is read as one;
    // any other by its length, which the fuzzer's mutations change all the
    // time. The loader builds every sample a header promises, whatever the
    // file holds, so a second reading of each input would double the run time.
    const int samples = kind == MOD || (kind != OLD_MOD && size % 2) ? 31 : 15;
    check_and_free_module(load_protracker_module(path, samples));
    load_through_dispatcher(path, kind, {OLD_MOD, MOD});
    remove_fuzz_input();
    return 0;
}
