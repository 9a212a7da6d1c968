// Fuzz target for the player's own module format and the IT recognition: every input is read through both and the dispatcher.
#include "../loaders/fuzz_support.h"
#include "loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    MODULE_SUMMARY summary;
    detect_native_module(path);
    PACKFILE *file = pack_fopen(path, "rb");
    if (file) {
        check_and_free_module(read_native_module(file));
        pack_fclose(file);
    }
    describe_it_module(path, 0, &summary);
    find_it_in_umx(path);
    load_through_dispatcher(path, {6});
    return 0;
}
