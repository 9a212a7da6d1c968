// Detectors, loaders, describers and Unreal package scans of every module format, in the dispatcher's order.
#ifndef ZELTO_MODPLAYER_LOADERS_H
#define ZELTO_MODPLAYER_LOADERS_H

#include "kaplo.h"

// Detectors give 1 when the file is of their format. Package scans give the
// module's start inside an Unreal package (the dispatcher takes only a value
// above 0). Loaders give a new module with its samples locked, or null with a
// message in module_error_text. Describers give 1 or -1.

// The player's own format (load_native.cpp).
int detect_native_module(const char *path);
KAPLO *read_native_module(PACKFILE *file);

// The module at path by the first format that claims it, without the
// mixer's copies (load_music_module adds them); null with the message written.
KAPLO *read_music_module(const char *path);
int describe_native_module(PACKFILE *file, MODULE_SUMMARY *out);

// IT: recognised, not loaded (load_it.cpp).
int detect_it_module(const char *path);
int find_it_in_umx(const char *path);
KAPLO *load_it_module(const char *path, int offset);
int describe_it_module(const char *path, int offset, MODULE_SUMMARY *out);

// XM (load_xm.cpp).
int detect_xm_module(const char *path);
int find_xm_in_umx(const char *path);
KAPLO *load_xm_module(const char *path, int offset);
int describe_xm_module(const char *path, int offset, MODULE_SUMMARY *out);

// Unreal package scan (umx.cpp): the file offset (4..503) where the tag of
// the given length starts, -1 when the file is no package or the tag is not
// found, 0 when the file cannot be opened.
int find_tag_in_umx(const char *path, const char *tag, int length);

// A format's summary type and name, for a plain file and inside a package.
struct MODULE_KIND {
    int type;
    const char *type_name;
};
// The describe routine the S3M, XM and IT formats share (umx.cpp): the kind
// by offset (0 plain, else packaged), then name_size name bytes found
// name_skip bytes after the module's start. 1, or -1 ("Unable to open %s").
int describe_module_name(const char *path, int offset, MODULE_SUMMARY *out, const MODULE_KIND *plain,
                         const MODULE_KIND *packaged, int name_skip, int name_size);

// S3M (load_s3m.cpp).
int detect_s3m_module(const char *path);
int find_s3m_in_umx(const char *path);
KAPLO *load_s3m_module(const char *path, int offset);
int describe_s3m_module(const char *path, int offset, MODULE_SUMMARY *out);

// MOD with 31 or 15 samples (load_mod.cpp).
int detect_31_sample_mod(const char *path);
int detect_15_sample_mod(const char *path);
KAPLO *load_protracker_module(const char *path, int samples);
int describe_protracker_module(const char *path, int samples, MODULE_SUMMARY *out);
// Highest of n order entries plus one (1 for n = 0); also used by the S3M loader.
int count_used_patterns(const int32_t *orders, int n);

#endif
