// Module file reading over packed files, zeroed allocation and the error text writer used by every loader.
#ifndef ZELTO_MODPLAYER_MODFILE_H
#define ZELTO_MODPLAYER_MODFILE_H

#include <allegro.h>

// A new zeroed block of n bytes (n 0 gives a valid empty block), or null.
// Blocks are released with free().
void *alloc_zeroed(int n);

// The data block of a sample of no frames: a few frames of unsigned 8-bit
// silence (0x80), or null when memory is short. Released with free().
void *alloc_empty_sample_data(void);

// The first of samples[0..i] that holds sample i's data block: samples that
// play one block of the file share it (i itself when none before does).
int find_data_holder(const SAMPLE *samples, int i);

// printf-style write into module_error_text, cut to 79 characters.
void write_module_error(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Every read gives -1 when a byte it needs lies behind the end of the file
// (or the file is null).
// A plain file opened for reading is a packed file over a C stream, whose
// block reads copy at memory speed; anything else is the library's pack_fopen.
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
// A plain file's size comes from the file system; only an object inside a
// datafile ("file.dat#OBJ") is counted by reading it through.
long long measure_module_file(const char *path, int offset);

// A module read at positions counted from its start (the offset into the
// file where it begins). Bytes come in blocks of the buffer's size, so byte
// reads cost no library call; a move forward skips, and only a move back
// behind the buffer opens the file again. Positions outside the file read as
// the end of the file: -1 for a byte or value, zeros for a block.
struct MODULE_READER {
    const char *path;
    PACKFILE *file;        // null once the file is closed or could not be opened again
    int offset;            // module start in the file
    long long size;        // bytes from the module start to the end of the file
    long long at;          // position of the next byte read
    long long buffer_at;   // position of buffer[0]; the file stands at buffer_at + buffered
    int buffered;
    unsigned char buffer[4096];
};

// Opens path and stands at offset; 0, or -1 when it cannot be opened.
int open_module_reader(MODULE_READER *r, const char *path, int offset);
void close_module_reader(MODULE_READER *r);
// 0, also for a position outside the file; -1 when the file cannot be opened
// again (its handle is then null).
int seek_module_reader(MODULE_READER *r, long long position);
int refill_module_reader(MODULE_READER *r);
inline int read_reader_byte(MODULE_READER *r)
{
    long long i = r->at - r->buffer_at;
    if (i >= 0 && i < r->buffered) {
        r->at++;
        return r->buffer[i];
    }
    return refill_module_reader(r);
}
int read_reader_le_u16(MODULE_READER *r);
int read_reader_le_u32(MODULE_READER *r);
// Reads n bytes into block; bytes the file does not hold are zero. The number read.
int read_reader_block(MODULE_READER *r, void *block, int n);

int write_module_byte(int c, PACKFILE *file);
int write_le_u16(int value, PACKFILE *file);
int write_le_u32(int value, PACKFILE *file);
int write_module_bytes(const void *buffer, int n, PACKFILE *file);

#endif
