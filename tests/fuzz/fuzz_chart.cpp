// Fuzz target for chart.cfg: any bytes read quickly, leave the table whole or untouched, and a table read is written and read back unchanged.
#include "../startup/fuzz_files.h"
#include "chart.h"

#include <chrono>
#include <cstring>
#include <string>

// A table that no file read here can give: every field filled to its end.
static void fill_table(void)
{
    for (int i = 0; i < HALL_SIZE; i++) {
        memset(hall_of_fame[i].name, 'a' + i, HALL_NAME_SIZE - 1);
        hall_of_fame[i].name[HALL_NAME_SIZE - 1] = 0;
        hall_of_fame[i].lines = -7 - i;
        hall_of_fame[i].score = -70 - i;
    }
}

static std::string table_text(void)
{
    std::string s;
    for (const HALL_ENTRY &e : hall_of_fame)
        s += std::string(e.name) + "|" + std::to_string(e.lines) + "|" + std::to_string(e.score) + "\n";
    return s;
}

static bool names_end_in_their_fields(void)
{
    for (const HALL_ENTRY &e : hall_of_fame)
        if (!memchr(e.name, 0, HALL_NAME_SIZE))
            return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enter_fuzz_folder();
    write_fuzz_file("chart.cfg", data, size);

    // The masked text reader on its own, into a field of the input's size.
    if (size > 0) {
        int field = 1 + data[0] % 40;
        char *text = (char *)malloc((size_t)field);
        FILE *f = fopen("chart.cfg", "rb");
        int length = read_masked_string(text, field, f);
        fclose(f);
        require(length < field && (length < 0 || strlen(text) <= (size_t)length), "a masked text fits its field");
        free(text);
    }

    fill_table();
    std::string before = table_text();
    auto start = std::chrono::steady_clock::now();
    int result = read_chart();
    require(std::chrono::steady_clock::now() - start < std::chrono::seconds(1), "read_chart ends quickly");
    require(result >= 0 && result <= 2, "read_chart gives 0, 1 or 2");
    require(names_end_in_their_fields(), "every name ends inside its field");
    if (result != 0) {
        require(table_text() == before, "a refused file leaves the table as it was");
        return 0;
    }
    std::string loaded = table_text();
    require(write_chart() == 0, "the table read is written");
    fill_table();
    require(read_chart() == 0 && table_text() == loaded, "what was written reads back as the same table");

    return 0;
}
