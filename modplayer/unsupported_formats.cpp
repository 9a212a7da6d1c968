// Formats recognised by the dispatcher whose readers are not built yet (the own format, IT, XM): none matches.
#include "loaders.h"
#include "modfile.h"

static const char unsupported_message[] = "Unsupported MOD type or unable to open file";

int detect_native_module(const char *path)
{
    return 0;
}

KAPLO *read_native_module(PACKFILE *file)
{
    write_module_error("%s", unsupported_message);
    return nullptr;
}

int describe_native_module(PACKFILE *file, MODULE_SUMMARY *out)
{
    write_module_error("%s", unsupported_message);
    return -1;
}

int detect_it_module(const char *path)
{
    return 0;
}

int find_it_in_umx(const char *path)
{
    return 0;
}

KAPLO *load_it_module(const char *path, int offset)
{
    write_module_error("%s", unsupported_message);
    return nullptr;
}

int describe_it_module(const char *path, int offset, MODULE_SUMMARY *out)
{
    write_module_error("%s", unsupported_message);
    return -1;
}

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
