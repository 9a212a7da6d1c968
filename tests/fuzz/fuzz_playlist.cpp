// Fuzz target for music.lst: lines read within their limit, entries counted and fetched for any index, in bounded time.
#include "../startup/fuzz_files.h"
#include "music.h"

#include <cstring>
#include <vector>

// Reads the open file to its end in lines of the given limit, into a buffer
// of exactly that size; every read must take at least one character, or the
// file would never end.
static void read_all_lines(int limit, size_t file_size)
{
    FILE *f = fopen("music.lst", "r");
    require(f != nullptr, "the playlist opens");
    std::vector<char> line((size_t)limit);
    size_t reads = 0;
    while (!feof(f)) {
        read_trimmed_line(line.data(), limit, f);
        require(strlen(line.data()) < (size_t)limit, "a line read fits its limit");
        require(++reads <= file_size + 1, "each line read moves on through the file");
    }
    fclose(f);
}

// Input: four bytes of an entry index, one byte of a line limit, then the playlist.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enter_fuzz_folder();
    if (size < 5)
        return 0;
    int32_t k = (int32_t)((uint32_t)data[0] << 24 | (uint32_t)data[1] << 16 | (uint32_t)data[2] << 8 | data[3]);
    int limit = 2 + data[4];
    const uint8_t *file = data + 5;
    size_t file_size = size - 5;
    write_fuzz_file("music.lst", file, file_size);

    read_all_lines(MUSIC_LINE_SIZE, file_size);
    read_all_lines(limit, file_size);

    int32_t count = count_music_entries();
    require(count >= 0 && (size_t)count <= file_size, "the entries are counted");

    std::vector<char> entry(MUSIC_LINE_SIZE);
    for (int32_t i = 0; i < count && i < 64; i++) {
        require(get_music_entry(entry.data(), i) == 1, "an entry is fetched");
        require(strlen(entry.data()) < MUSIC_LINE_SIZE && entry[0] != ';', "an entry fits and is no comment");
    }
    // Any index at all: past the last entry there is nothing more to read.
    require(get_music_entry(entry.data(), k) == 1, "an entry of any index is fetched");
    require(strlen(entry.data()) < MUSIC_LINE_SIZE, "an entry of any index fits");
    return 0;
}
