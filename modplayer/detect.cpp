// Format detection: which loader or describer a module file goes to, and the datafile object type of the own format.
#include "kaplo.h"
#include "loaders.h"
#include "modfile.h"
#include "voice_mix.h"

static int datafile_type_registered = 0;

void *load_datafile_module(PACKFILE *file, long size)
{
    KAPLO *module = read_native_module(file);
    if (module) {
        prepare_module_mix(module);
        return module;
    }
    // Allegro frees an object twice when its loader gives null, which would
    // end the program over one damaged object: a module that cannot be read
    // becomes an empty one instead, which plays nothing and ends at once.
    // The reader's message stays in module_error_text.
    return alloc_zeroed(sizeof(KAPLO));
}

void destroy_datafile_module(void *data)
{
    free_music_module((KAPLO *)data);
}

void register_module_datafile_type()
{
    if (datafile_type_registered == -1)
        return;
    register_datafile_object(DAT_ID('K', 'P', 'L', ' '), load_datafile_module, destroy_datafile_module);
    datafile_type_registered = -1;
}

static const char unsupported_message[] = "Unsupported MOD type or unable to open file";

KAPLO *read_music_module(const char *path)
{
    if (detect_native_module(path) == 1) {
        PACKFILE *file = open_module_file(path, "rb");
        if (!file) {
            write_module_error("Unable to open %s", path);
            return nullptr;
        }
        KAPLO *module = read_native_module(file);
        close_module_file(file);
        return module;
    }
    if (detect_it_module(path) == 1)
        return load_it_module(path, 0);
    if (detect_xm_module(path) == 1)
        return load_xm_module(path, 0);
    if (detect_s3m_module(path) == 1)
        return load_s3m_module(path, 0);
    if (detect_31_sample_mod(path) == 1)
        return load_protracker_module(path, 31);
    int offset = find_it_in_umx(path);
    if (offset > 0)
        return load_it_module(path, offset);
    offset = find_xm_in_umx(path);
    if (offset > 0)
        return load_xm_module(path, offset);
    offset = find_s3m_in_umx(path);
    if (offset > 0)
        return load_s3m_module(path, offset);
    if (accept_15_sample_mods == -1 && detect_15_sample_mod(path) == 1)
        return load_protracker_module(path, 15);
    write_module_error("%s", unsupported_message);
    return nullptr;
}

// The survey and the mixer's copies are made here rather than when the song
// starts, so that a large module starts at once.
KAPLO *load_music_module(const char *path)
{
    KAPLO *module = read_music_module(path);
    if (module)
        prepare_module_mix(module);
    return module;
}

int read_module_summary(const char *path, MODULE_SUMMARY *out)
{
    if (!out)
        return -1;
    if (detect_native_module(path) == 1) {
        PACKFILE *file = open_module_file(path, "rb");
        if (file) {
            int result = describe_native_module(file, out);
            close_module_file(file);
            return result;
        }
    }
    if (detect_it_module(path) == 1)
        return describe_it_module(path, 0, out);
    if (detect_xm_module(path) == 1)
        return describe_xm_module(path, 0, out);
    if (detect_s3m_module(path) == 1)
        return describe_s3m_module(path, 0, out);
    if (detect_31_sample_mod(path) == 1)
        return describe_protracker_module(path, 31, out);
    int offset = find_it_in_umx(path);
    if (offset > 0)
        return describe_it_module(path, offset, out);
    offset = find_xm_in_umx(path);
    if (offset > 0)
        return describe_xm_module(path, offset, out);
    offset = find_s3m_in_umx(path);
    if (offset > 0)
        return describe_s3m_module(path, offset, out);
    if (accept_15_sample_mods == -1 && detect_15_sample_mod(path) == 1)
        return describe_protracker_module(path, 15, out);
    write_module_error("%s", unsupported_message);
    return -1;
}
