// Module file reading over packed files, zeroed allocation and the error text writer used by every loader.
#ifndef ZELTO_MODPLAYER_MODFILE_H
#define ZELTO_MODPLAYER_MODFILE_H

#include <allegro.h>

// A new zeroed block of n bytes (n 0 gives a valid empty block), or null.
// Blocks are released with free().
void *alloc_zeroed(int n);

// printf-style write into module_error_text, cut to 79 characters.
void write_module_error(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Every read gives -1 when a byte it needs lies behind the end of the file
// (or the file is null).
PACKFILE *open_module_file(const char *path, const char *mode);
int close_module_file(PACKFILE *file);
int read_module_byte(PACKFILE *file);
int read_be_u16(PACKFILE *file);
int read_le_u16(PACKFILE *file);
int read_be_u32(PACKFILE *file);
int read_le_u32(PACKFILE *file);
int read_module_bytes(void *buffer, int n, PACKFILE *file);   // number read
int skip_module_bytes(PACKFILE *file, int n);                 // 0 on success
// Closes *file, opens path again and skips offset bytes; the skip's result
// (-1 and *file null when the path cannot be opened again).
int reopen_module_file_at(PACKFILE **file, const char *path, int offset);

// Bytes the file holds from offset on (held to INT_MAX), 0 when it cannot
// be opened: lets a loader check what a header promises against the file.
long long measure_module_file(const char *path, int offset);

int write_module_byte(int c, PACKFILE *file);
int write_le_u16(int value, PACKFILE *file);
int write_le_u32(int value, PACKFILE *file);
int write_module_bytes(const void *buffer, int n, PACKFILE *file);

#endif
