// Module file reading and writing over packed files, zeroed allocation and the error text.
#include "modfile.h"
#include "kaplo.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

char module_error_text[80] = "\n";

void *alloc_zeroed(int n)
{
    if (n < 0)
        return nullptr;
    // calloc of 0 bytes may give null; an empty request must still succeed.
    return calloc(1, n > 0 ? (size_t)n : 1);
}

void write_module_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(module_error_text, sizeof module_error_text, format, args);
    va_end(args);
}

PACKFILE *open_module_file(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    return pack_fopen(path, mode);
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
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    long long size = 0;
    if (skip_module_bytes(file, offset) == 0) {
        // Packed files tell no size: count what can be read.
        char chunk[16384];
        int got;
        while (size < INT_MAX && (got = read_module_bytes(chunk, (int)sizeof chunk, file)) > 0)
            size += got;
    }
    close_module_file(file);
    return size < INT_MAX ? size : INT_MAX;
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
