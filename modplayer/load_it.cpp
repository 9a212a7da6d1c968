// Impulse Tracker files: recognised and described, also inside Unreal packages, but not played.
#include <stdio.h>
#include <string.h>

#include "loaders.h"
#include "modfile.h"

// Recognises an Impulse Tracker file by its four-byte tag and describes it from the name stored
// behind that tag, while a load ends in an error message and a null module.
static const char it_tag[] = "IMPM";
enum { IT_NAME_SIZE = 26 };

int detect_it_module(const char *path)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    char head[4];
    const int n = read_module_bytes(head, 4, file);
    close_module_file(file);
    // A file shorter than the tag gives -1 before the unfilled bytes are compared; 0 means only
    // that the file did not open.
    return (n == 4 && memcmp(head, it_tag, 4) == 0) ? 1 : -1;
}

int find_it_in_umx(const char *path)
{
    return find_tag_in_umx(path, it_tag, 4);
}

KAPLO *load_it_module(const char *path, int offset)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return nullptr;
    KAPLO *module = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    if (!module) {
        write_module_error("Unable to allocate enough memory for KAPLO structure");
        close_module_file(file);
        return nullptr;
    }
    skip_module_bytes(file, offset + 4);
    // At most 26 of the 32 zeroed bytes are filled, so the name stays terminated for the printf
    // below.
    read_module_bytes(module->name, IT_NAME_SIZE, file);
    skip_module_bytes(file, 2);
    printf("%s\n", module->name);
    write_module_error("IT support is not completed yet. Wait a few more versions");
    close_module_file(file);
    free_music_module(module);
    return nullptr;
}

int describe_it_module(const char *path, int offset, MODULE_SUMMARY *out)
{
    static const MODULE_KIND plain = {5, "IT"}, packaged = {9, "Unreal IT (UMX)"};
    return describe_module_name(path, offset, out, &plain, &packaged, 4, IT_NAME_SIZE);
}
