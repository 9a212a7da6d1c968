// Shared by the fuzz targets of the game's own files: a private working folder, the library without a display, the input as a named file.
#ifndef ZELTO_TESTS_STARTUP_FUZZ_FILES_H
#define ZELTO_TESTS_STARTUP_FUZZ_FILES_H

#include <allegro.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

// Where a run keeps the files it writes for every input: TMPDIR when set,
// else the RAM file system where there is one.
inline std::string fuzz_scratch_folder()
{
    const char *base = getenv("TMPDIR");
    if (base && *base)
        return base;
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

inline std::string &fuzz_folder_path()
{
    static std::string path;
    return path;
}

// Empties and removes the private folder when the run ends.
inline void remove_fuzz_folder()
{
    const std::string &folder = fuzz_folder_path();
    if (folder.empty())
        return;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// Installs the library without a display, with the sanitizers' crash
// handlers put back in front of its own (which would turn a crash into a
// quiet exit); the readers' lines on standard output go nowhere.
inline void install_allegro_for_fuzzing()
{
    static const int signals[] = {SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS, SIGTERM};
    struct sigaction before[sizeof signals / sizeof signals[0]];
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++)
        sigaction(signals[i], nullptr, &before[i]);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++)
        sigaction(signals[i], &before[i], nullptr);

    if (!freopen("/dev/null", "w", stdout))
        abort();
}

// Once per run: the game reads and writes its files in the current folder,
// so the run moves into a folder of its own, and the library is installed.
inline void enter_fuzz_folder()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    std::string pattern = fuzz_scratch_folder() + "/zelto-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0)
        abort();
    fuzz_folder_path() = pattern;
    atexit(remove_fuzz_folder);
    install_allegro_for_fuzzing();
}

// Writes size bytes as the file name of the current folder.
inline void write_fuzz_file(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    if (fclose(f) != 0)
        abort();
}

// Stops the run with a message when a reader broke one of its promises.
inline void require(bool holds, const char *promise)
{
    if (!holds) {
        fprintf(stderr, "broken: %s\n", promise);
        abort();
    }
}

#endif
