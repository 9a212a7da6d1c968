// The hall-of-fame table and its masked file chart.cfg.
#ifndef ZELTO_GAME_CHART_H
#define ZELTO_GAME_CHART_H

#include <cstdint>
#include <cstdio>

enum { HALL_SIZE = 10, HALL_NAME_SIZE = 24 };

struct HALL_ENTRY {
    char name[HALL_NAME_SIZE];  // NUL-terminated, at most 23 characters
    int32_t lines;
    int32_t score;
};

// The ten best games, best first; the defaults until a file is read.
extern HALL_ENTRY hall_of_fame[HALL_SIZE];

// Turn the stored default names into text; once, at start-up.
void unscramble_default_names(void);

// Read chart.cfg into hall_of_fame: 0 loaded; 1 no file, a wrong signature,
// or not a chart at all (a stored name longer than the name field); 2 a
// record's two copies differ; 3 the file is there but could not be opened
// (also when it is no plain file, such as a named pipe).
// The table changes only on 0.
int read_chart(void);
// Write hall_of_fame to chart.cfg the way replace_file saves: 1 when it could
// not be saved, else 0. After a read_chart that could not open the file, the
// unread records are never written over: 1.
int write_chart(void);
// Start-up step "Loading Chart.cfg...": read, and write the defaults back
// after a damaged file; a file that cannot be opened is left as it is.
void load_chart(void);

// Opening (a plain file only, see open_plain_file) and closing, for reading chart.cfg.
FILE *open_chart_file(const char *name, const char *mode);
int close_chart_file(FILE *file);

// Masked values: every byte is stored as a random mask m, then (b + m) mod 256.
void write_masked_byte(int b, FILE *file);
int read_masked_byte(FILE *file);
int write_masked_short(int v, FILE *file);
int read_masked_short(FILE *file);
int32_t write_masked_int(int32_t v, FILE *file);
int32_t read_masked_int(FILE *file);
int write_masked_string(const char *text, FILE *file);
// Reads a masked length and text into destination, which holds size bytes;
// -1 when the stored length does not fit the destination.
int read_masked_string(char *destination, int size, FILE *file);

#endif
