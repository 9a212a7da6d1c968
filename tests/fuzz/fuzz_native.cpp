// Fuzz target for the player's own module format and the IT recognition: every input is read through both and the dispatcher.
#include "../loaders/fuzz_support.h"
#include "loaders.h"

// Kind of the summary.
enum { NATIVE = 6 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    const int kind = find_input_kind(path);
    PACKFILE *file = pack_fopen(path, "rb");
    if (file) {
        check_and_free_module(read_native_module(file));
        pack_fclose(file);
    }
    MODULE_SUMMARY summary;
    describe_it_module(path, 0, &summary);
    load_through_dispatcher(path, kind, {NATIVE});
    remove_fuzz_input();
    return 0;
}
