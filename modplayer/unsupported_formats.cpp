// Formats recognised by the dispatcher whose readers are not built yet (XM): none matches.
#include "loaders.h"
#include "modfile.h"

static const char unsupported_message[] = "Unsupported MOD type or unable to open file";

int detect_xm_module(const char *path)
{
    return 0;
}

int find_xm_in_umx(const char *path)
{
    return 0;
}

KAPLO *load_xm_module(const char *path, int offset)
{
    write_module_error("%s", unsupported_message);
    return nullptr;
}

int describe_xm_module(const char *path, int offset, MODULE_SUMMARY *out)
{
    write_module_error("%s", unsupported_message);
    return -1;
}
