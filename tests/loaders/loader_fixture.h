// Test helpers for the loaders: module files built byte by byte and written to private temporary files.
#ifndef ZELTO_TESTS_LOADER_FIXTURE_H
#define ZELTO_TESTS_LOADER_FIXTURE_H

#include "byte_builder.h"
#include "kaplo.h"

#include <cstdint>
#include <string>
#include <vector>

// A temporary file holding the given bytes, removed when the record goes.
struct TEMP_FILE {
    std::string path;
    explicit TEMP_FILE(const std::vector<uint8_t> &bytes);
    ~TEMP_FILE();
    TEMP_FILE(const TEMP_FILE &) = delete;
    TEMP_FILE &operator=(const TEMP_FILE &) = delete;
};

// A loaded module, freed when the record goes.
struct LOADED {
    KAPLO *module;
    explicit LOADED(KAPLO *m) : module(m) {}
    ~LOADED() { free_music_module(module); }
    LOADED(const LOADED &) = delete;
    LOADED &operator=(const LOADED &) = delete;
    KAPLO *operator->() const { return module; }
};

// Loads one of the game's own data files through the dispatcher and checks
// that it is a playable song; skips the test while the file is not built.
void check_shipped_song(const char *name);

// A path under /tmp that does not exist.
std::string missing_file_path();

// The cell of track t in row r of pattern p.
const NOTE_INFO &cell_at(const KAPLO *module, int p, int r, int t);
// The first n bytes of sample i's data.
std::vector<uint8_t> sample_bytes(const KAPLO *module, int i, int n);

#endif
