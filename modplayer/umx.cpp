// Finds where a module's tag lies inside an Unreal package (the format's own loader reads the module from there), and describes a module plain or packaged.
#include "loaders.h"
#include "modfile.h"

#include <cstring>

// The first four bytes of every Unreal package.
static const unsigned char unreal_package_signature[4] = {0xC1, 0x83, 0x2A, 0x9E};

// How many window positions are compared: tags starting at offsets 4 to 503.
static const int UMX_SCAN_COMPARISONS = 500;

// A byte behind the end of the file enters the window as 0xFF, which no tag holds.
static unsigned char read_window_byte(PACKFILE *file)
{
    int c = read_module_byte(file);
    return c < 0 ? 0xFF : (unsigned char)c;
}

int find_tag_in_umx(const char *path, const char *tag, int length)
{
    unsigned char window[32];
    if (length < 1 || length > (int)sizeof window)
        return -1;
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    unsigned char head[4];
    for (int i = 0; i < 4; i++)
        head[i] = read_window_byte(file);
    if (memcmp(head, unreal_package_signature, 4) != 0) {
        close_module_file(file);
        return -1;
    }
    for (int i = 0; i < length; i++)
        window[i] = read_window_byte(file);
    int result = -1;
    for (int position = 4; position < 4 + UMX_SCAN_COMPARISONS; position++) {
        if (memcmp(window, tag, length) == 0) {
            result = position;
            break;
        }
        memmove(window, window + 1, length - 1);
        window[length - 1] = read_window_byte(file);
    }
    close_module_file(file);
    return result;
}

int describe_module_name(const char *path, int offset, MODULE_SUMMARY *out, const MODULE_KIND *plain,
                         const MODULE_KIND *packaged, int name_skip, int name_size)
{
    if (!out)
        return -1;
    PACKFILE *file = open_module_file(path, "rb");
    if (!file) {
        write_module_error("Unable to open %s", path);
        return -1;
    }
    const MODULE_KIND *kind = offset == 0 ? plain : packaged;
    out->type = kind->type;
    strcpy(out->type_name, kind->type_name);
    skip_module_bytes(file, offset + name_skip);
    read_module_bytes(out->name, name_size, file);
    close_module_file(file);
    return 1;
}
