// The hall-of-fame table and its masked file chart.cfg.
#include "chart.h"

HALL_ENTRY hall_of_fame[HALL_SIZE];
const HALL_ENTRY default_hall_of_fame[HALL_SIZE] = {};

void unscramble_default_names(void) {}
void restore_default_chart(void) {}
int read_chart(void) { return 0; }
int write_chart(void) { return 0; }
void load_chart(void) {}
FILE *open_chart_file(const char *name, const char *mode) { return fopen(name, mode); }
void close_chart_file(FILE *file) { fclose(file); }
void write_masked_byte(int b, FILE *file) {}
int read_masked_byte(FILE *file) { return 0; }
int write_masked_short(int v, FILE *file) { return v; }
int read_masked_short(FILE *file) { return 0; }
int32_t write_masked_int(int32_t v, FILE *file) { return v; }
int32_t read_masked_int(FILE *file) { return 0; }
int write_masked_string(const char *text, FILE *file) { return 0; }
int read_masked_string(char *destination, int size, FILE *file) { return 0; }
