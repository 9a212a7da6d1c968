// The hall-of-fame table and its masked file chart.cfg.
#include "chart.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "plain_file.h"
#include "replace_file.h"

// The names are kept raised by this amount so that they do not show in the
// program file as plain text.
static const int name_shift = 5;

HALL_ENTRY hall_of_fame[HALL_SIZE] = {
    {"\x53\x66\x69\x6e\x66\x25\x50\x74\x7c\x66\x71", 104, 1400},
    {"\x59\x74\x72\x66\x78\x25\x57\x6a\x7e\x6a\x78", 95, 1300},
    {"\x4e\x7b\x74\x25\x51\x6e\x73\x69\x76\x7b\x6e\x78\x79", 90, 1200},
    {"\x52\x66\x77\x6a\x73\x25\x58\x66\x79\x74", 83, 1000},
    {"\x54\x78\x70\x66\x77\x25\x47\x6a\x71\x71", 79, 900},
    {"\x51\x6a\x73\x66\x25\x52\x74\x77\x6a\x66\x7a", 74, 800},
    {"\x57\x66\x7b\x6e\x25\x46\x73\x66\x73\x69", 67, 700},
    {"\x4a\x71\x78\x66\x25\x47\x77\x66\x73\x69\x79", 55, 600},
    {"\x4d\x7a\x6c\x74\x25\x4b\x6a\x77\x77\x6a\x6e\x77\x66", 48, 500},
    {"\x5e\x7a\x70\x6e\x25\x59\x66\x73\x66\x70\x66", 39, 400},
};

static const unsigned char chart_signature[4] = {23, 34, 255, 2};

// Set while a chart.cfg that is there could not be opened: its records are
// unknown, and writing the table over them would lose them.
static bool chart_unopened = false;

void unscramble_default_names(void)
{
    for (HALL_ENTRY &entry : hall_of_fame)
        for (char *c = entry.name; *c; c++)
            *c = (char)(*c - name_shift);
}

FILE *open_chart_file(const char *name, const char *mode)
{
    return open_plain_file(name, mode);
}

int close_chart_file(FILE *file)
{
    return fclose(file);
}

void write_masked_byte(int b, FILE *file)
{
    int mask = (int)(random() & 255);
    fputc(mask, file);
    fputc((b + mask) & 255, file);
}

// Past the end of the file both reads give EOF, so the byte reads as 0.
int read_masked_byte(FILE *file)
{
    int mask = fgetc(file);
    int value = fgetc(file);
    return (value - mask) & 255;
}

int write_masked_short(int v, FILE *file)
{
    write_masked_byte(v & 255, file);
    write_masked_byte((v >> 8) & 255, file);
    return v;
}

int read_masked_short(FILE *file)
{
    int low = read_masked_byte(file);
    return low | (read_masked_byte(file) << 8);
}

int32_t write_masked_int(int32_t v, FILE *file)
{
    uint32_t u = (uint32_t)v;
    for (int shift = 0; shift < 32; shift += 8)
        write_masked_byte((int)((u >> shift) & 255), file);
    return v;
}

int32_t read_masked_int(FILE *file)
{
    uint32_t u = 0;
    for (int shift = 0; shift < 32; shift += 8)
        u |= (uint32_t)read_masked_byte(file) << shift;
    return (int32_t)u;
}

int write_masked_string(const char *text, FILE *file)
{
    int length = (int)strlen(text);
    write_masked_int(length, file);
    for (int i = 0; i < length; i++)
        write_masked_byte((unsigned char)text[i], file);
    return length;
}

// A length the destination cannot hold never comes from write_masked_string:
// the text is not read at all (a hostile length would otherwise run far past
// the field, or past the end of a short file for billions of bytes).
int read_masked_string(char *destination, int size, FILE *file)
{
    int32_t length = read_masked_int(file);
    if (length < 0 || length > size - 1) {
        destination[0] = 0;
        return -1;
    }
    for (int32_t i = 0; i < length; i++)
        destination[i] = (char)read_masked_byte(file);
    destination[length] = 0;
    return length;
}

// One copy of a record; 0, or -1 when its name length is impossible.
static int read_chart_record(HALL_ENTRY *entry, FILE *file)
{
    entry->lines = read_masked_int(file);
    entry->score = read_masked_int(file);
    return read_masked_string(entry->name, HALL_NAME_SIZE, file) < 0 ? -1 : 0;
}

int read_chart(void)
{
    FILE *file = open_chart_file("chart.cfg", "rb");
    chart_unopened = !file && access("chart.cfg", F_OK) == 0;
    if (!file)
        return chart_unopened ? 3 : 1;
    int matches = 0;
    for (unsigned char expected : chart_signature)
        matches += read_masked_byte(file) == expected;
    if (matches != 4) {
        close_chart_file(file);
        return 1;
    }
    HALL_ENTRY first[HALL_SIZE], second[HALL_SIZE];
    for (int i = 0; i < HALL_SIZE; i++) {
        // A name longer than its field means the file is not a chart at all.
        if (read_chart_record(&first[i], file) < 0 || read_chart_record(&second[i], file) < 0) {
            close_chart_file(file);
            return 1;
        }
        if (first[i].lines != second[i].lines || first[i].score != second[i].score
            || strcmp(first[i].name, second[i].name) != 0) {
            close_chart_file(file);
            return 2;
        }
    }
    memcpy(hall_of_fame, first, sizeof hall_of_fame);
    close_chart_file(file);
    return 0;
}

static void write_chart_contents(FILE *file)
{
    for (unsigned char b : chart_signature)
        write_masked_byte(b, file);
    for (const HALL_ENTRY &entry : hall_of_fame)
        for (int copy = 0; copy < 2; copy++) {
            write_masked_int(entry.lines, file);
            write_masked_int(entry.score, file);
            write_masked_string(entry.name, file);
        }
}

int write_chart(void)
{
    if (chart_unopened)
        return 1;
    return replace_file("chart.cfg", write_chart_contents) ? 0 : 1;
}

void load_chart(void)
{
    printf("Loading Chart.cfg...");
    switch (read_chart()) {
    case 0:
        printf("\t\t\t OK\n");
        return;
    case 3:
        // Not a damaged file: its records stay, and this run shows the defaults.
        printf("\t\t\t Unable to open\n");
        return;
    case 1:
        printf("\t\t\t File corrupted");
        printf("\n\n\nRestoring Chart.cfg to original\n");
        break;
    default:
        printf("\t\t\t File being tempered");
        printf("\n\n\nRestoring Chart.cfg to original. Winners don't cheat\n");
        break;
    }
    // read_chart left the table alone, so this writes the defaults back.
    write_chart();
}
