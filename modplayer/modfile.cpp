// Module file reading and writing over packed files, zeroed allocation and the error text.
#include "modfile.h"
#include "kaplo.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char module_error_text[80] = "\n";

void *alloc_zeroed(int n)
{
    if (n < 0)
        return nullptr;
    // calloc of 0 bytes may give null; an empty request must still succeed.
    return calloc(1, n > 0 ? (size_t)n : 1);
}

// Allegro's mixer still plays a frame of a voice's data (and reads its
// neighbour) when the voice's sample has no frames. Its 8-bit samples are
// unsigned: a zeroed block is the most negative value, one full-scale click
// per note, where 0x80 is silence.
enum { EMPTY_SAMPLE_BYTES = 8 };

void *alloc_empty_sample_data(void)
{
    void *data = alloc_zeroed(EMPTY_SAMPLE_BYTES);
    if (data)
        memset(data, 0x80, EMPTY_SAMPLE_BYTES);
    return data;
}

int find_data_holder(const SAMPLE *samples, int i)
{
    int j = 0;
    while (j < i && samples[j].data != samples[i].data)
        j++;
    return j;
}

void write_module_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(module_error_text, sizeof module_error_text, format, args);
    va_end(args);
}

// A plain file read for a module is a packed file over the C library's
// stream: the library's own reads copy their buffer out byte by byte, which
// was half of a large module's load. Datafile objects and writes keep the
// library's files.
static int close_stream(void *stream) { return fclose((FILE *)stream); }
static int get_stream_byte(void *stream) { return getc_unlocked((FILE *)stream); }
static int unget_stream_byte(int c, void *stream) { return ungetc(c, (FILE *)stream); }
static long read_stream(void *p, long n, void *stream) { return (long)fread(p, 1, (size_t)n, (FILE *)stream); }
static int put_no_byte(int, void *) { return EOF; }
static long write_nothing(const void *, long, void *) { return 0; }
static int skip_stream(void *stream, int offset) { return fseek((FILE *)stream, offset, SEEK_CUR); }
static int is_stream_at_end(void *stream) { return feof((FILE *)stream); }
static int has_stream_failed(void *stream) { return ferror((FILE *)stream); }

static const PACKFILE_VTABLE stream_reading = {
    close_stream, get_stream_byte, unget_stream_byte, read_stream, put_no_byte,
    write_nothing, skip_stream, is_stream_at_end, has_stream_failed,
};

PACKFILE *open_module_file(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    bool reading = strcmp(mode, "r") == 0 || strcmp(mode, "rb") == 0;
    if (!reading || strchr(path, '#'))
        return pack_fopen(path, mode);
    FILE *stream = fopen(path, "rb");
    if (!stream)
        return nullptr;
    PACKFILE *file = pack_fopen_vtable(&stream_reading, stream);
    if (!file)
        fclose(stream);
    return file;
}

int close_module_file(PACKFILE *file)
{
    if (!file)
        return -1;
    return pack_fclose(file);
}

int read_module_byte(PACKFILE *file)
{
    if (!file)
        return -1;
    int c = pack_getc(file);
    return c == EOF ? -1 : (c & 255);
}

// Reads count bytes into b; 0 when all were there.
static int read_bytes_of_value(PACKFILE *file, int *b, int count)
{
    int missing = 0;
    for (int i = 0; i < count; i++) {
        b[i] = read_module_byte(file);
        if (b[i] < 0)
            missing = -1;
    }
    return missing;
}

int read_be_u16(PACKFILE *file)
{
    int b[2];
    if (read_bytes_of_value(file, b, 2))
        return -1;
    return b[0] * 256 + b[1];
}

int read_le_u16(PACKFILE *file)
{
    int b[2];
    if (read_bytes_of_value(file, b, 2))
        return -1;
    return b[0] + b[1] * 256;
}

int read_be_u32(PACKFILE *file)
{
    int b[4];
    if (read_bytes_of_value(file, b, 4))
        return -1;
    return (int)(((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | (uint32_t)b[3]);
}

int read_le_u32(PACKFILE *file)
{
    int b[4];
    if (read_bytes_of_value(file, b, 4))
        return -1;
    return (int)(((uint32_t)b[3] << 24) | ((uint32_t)b[2] << 16) | ((uint32_t)b[1] << 8) | (uint32_t)b[0]);
}

int read_module_bytes(void *buffer, int n, PACKFILE *file)
{
    if (!file || !buffer || n <= 0)
        return 0;
    return (int)pack_fread(buffer, n, file);
}

int skip_module_bytes(PACKFILE *file, int n)
{
    // Packed files only move forward; a negative count from a damaged header
    // is refused rather than handed to the library.
    if (!file || n < 0)
        return -1;
    if (n == 0)
        return 0;
    return pack_fseek(file, n);
}

int reopen_module_file_at(PACKFILE **file, const char *path, int offset)
{
    if (!file)
        return -1;
    if (*file)
        close_module_file(*file);
    *file = open_module_file(path, "r");
    if (!*file)
        return -1;
    return skip_module_bytes(*file, offset);
}

long long measure_module_file(const char *path, int offset)
{
    if (!path || offset < 0)
        return 0;
    if (!strchr(path, '#')) {
        // A size of 0 is also what the call gives for a file it cannot
        // stat; such a file is counted below, which costs nothing when empty.
        uint64_t whole = file_size_ex(path);
        if (whole > 0) {
            long long left = whole > (uint64_t)offset ? (long long)(whole - (uint64_t)offset) : 0;
            return left < INT_MAX ? left : INT_MAX;
        }
    }
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    long long size = 0;
    if (skip_module_bytes(file, offset) == 0) {
        // A datafile object tells no size: count what can be read.
        char chunk[16384];
        int got;
        while (size < INT_MAX && (got = read_module_bytes(chunk, (int)sizeof chunk, file)) > 0)
            size += got;
    }
    close_module_file(file);
    return size < INT_MAX ? size : INT_MAX;
}

int open_module_reader(MODULE_READER *r, const char *path, int offset)
{
    r->path = path;
    r->offset = offset;
    r->at = r->buffer_at = 0;
    r->buffered = 0;
    r->size = 0;
    r->file = offset < 0 ? nullptr : open_module_file(path, "rb");
    if (!r->file)
        return -1;
    r->size = measure_module_file(path, offset);
    // An offset behind the end leaves the file at its end and the size 0,
    // so every read lies outside.
    skip_module_bytes(r->file, offset);
    return 0;
}

void close_module_reader(MODULE_READER *r)
{
    close_module_file(r->file);
    r->file = nullptr;
    r->buffered = 0;
}

int seek_module_reader(MODULE_READER *r, long long position)
{
    r->at = position;
    if (position < 0 || position >= r->size || r->offset + position > INT_MAX) {
        close_module_reader(r);
        return 0;
    }
    if (r->file && position >= r->buffer_at && position <= r->buffer_at + r->buffered)
        return 0; // inside the buffer, or where the file stands
    long long file_at = r->buffer_at + r->buffered;
    if (r->file && position > file_at && skip_module_bytes(r->file, (int)(position - file_at)) == 0) {
        r->buffer_at = position;
        r->buffered = 0;
        return 0;
    }
    r->buffer_at = position;
    r->buffered = 0;
    if (reopen_module_file_at(&r->file, r->path, (int)(r->offset + position)) != 0 && !r->file)
        return -1;
    return 0;
}

// Makes the file stand at the reader's position with an empty buffer; 0 when
// there is something to read there.
static int stand_reader_at_position(MODULE_READER *r)
{
    if (!r->file || r->at < 0 || r->at >= r->size)
        return -1;
    if (r->at != r->buffer_at + r->buffered && (seek_module_reader(r, r->at) != 0 || !r->file))
        return -1;
    r->buffer_at = r->at;
    r->buffered = 0;
    return 0;
}

// read_reader_byte's road when the buffer holds no byte at the position.
int refill_module_reader(MODULE_READER *r)
{
    if (stand_reader_at_position(r) != 0) {
        r->at++;
        return -1;
    }
    r->buffered = read_module_bytes(r->buffer, (int)sizeof r->buffer, r->file);
    if (r->buffered <= 0) {
        r->buffered = 0;
        r->at++;
        return -1;
    }
    r->at++;
    return r->buffer[0];
}

int read_reader_le_u16(MODULE_READER *r)
{
    int b0 = read_reader_byte(r), b1 = read_reader_byte(r);
    return (b0 < 0 || b1 < 0) ? -1 : b0 + b1 * 256;
}

int read_reader_le_u32(MODULE_READER *r)
{
    int b[4];
    int missing = 0;
    for (int i = 0; i < 4; i++) {
        b[i] = read_reader_byte(r);
        missing |= b[i] < 0;
    }
    if (missing)
        return -1;
    return (int)(((uint32_t)b[3] << 24) | ((uint32_t)b[2] << 16) | ((uint32_t)b[1] << 8) | (uint32_t)b[0]);
}

int read_reader_block(MODULE_READER *r, void *block, int n)
{
    if (n <= 0)
        return 0;
    unsigned char *out = (unsigned char *)block;
    memset(out, 0, (size_t)n);
    int got = 0;
    while (got < n) {
        long long i = r->at - r->buffer_at;
        if (i >= 0 && i < r->buffered) {
            int take = r->buffered - (int)i < n - got ? r->buffered - (int)i : n - got;
            memcpy(out + got, r->buffer + i, (size_t)take);
            got += take;
            r->at += take;
            continue;
        }
        if (stand_reader_at_position(r) != 0)
            break;
        int want = n - got;
        if (want >= (int)sizeof r->buffer) {
            // Large blocks go straight to their place, past the buffer.
            int direct = read_module_bytes(out + got, want, r->file);
            if (direct <= 0)
                break;
            got += direct;
            r->at += direct;
            r->buffer_at = r->at;
            if (direct < want)
                break;
            continue;
        }
        r->buffered = read_module_bytes(r->buffer, (int)sizeof r->buffer, r->file);
        if (r->buffered <= 0) {
            r->buffered = 0;
            break;
        }
    }
    r->at += n - got;
    return got;
}

int write_module_byte(int c, PACKFILE *file)
{
    if (!file)
        return -1;
    int r = pack_putc(c & 255, file);
    return r == EOF ? -1 : r;
}

int write_le_u16(int value, PACKFILE *file)
{
    for (int i = 0; i < 2; i++)
        if (write_module_byte((int)((uint32_t)value >> (8 * i)), file) < 0)
            return -1;
    return value;
}

int write_le_u32(int value, PACKFILE *file)
{
    for (int i = 0; i < 4; i++)
        if (write_module_byte((int)((uint32_t)value >> (8 * i)), file) < 0)
            return -1;
    return value;
}

int write_module_bytes(const void *buffer, int n, PACKFILE *file)
{
    if (!file || !buffer || n <= 0)
        return 0;
    return (int)pack_fwrite(buffer, n, file);
}
