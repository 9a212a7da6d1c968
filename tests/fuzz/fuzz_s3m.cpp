// Fuzz target for the S3M loader: every input is tried as a plain S3M, as an Unreal package and through the dispatcher.
#include "../loaders/fuzz_support.h"
#include "loaders.h"

// Kinds of the summary.
enum { S3M = 3, PACKAGED_S3M = 7 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    const int kind = find_input_kind(path);
    // One of the two ways of mapping channels, every enabled one or those
    // the patterns use, by the input's length: the fuzzer's mutations change
    // it all the time, so both ways meet every kind of file without each
    // input being loaded twice.
    s3m_map_all_channels = size % 2 ? -1 : 0;
    check_and_free_module(load_s3m_module(path, 0));
    int offset = find_s3m_in_umx(path);
    if (offset > 0)
        check_and_free_module(load_s3m_module(path, offset));
    load_through_dispatcher(path, kind, {S3M, PACKAGED_S3M});
    remove_fuzz_input();
    return 0;
}
