// What a loaded module holds in memory, and the peak a load reaches in a child process: holds hostile files to what they may claim.
#ifndef ZELTO_TESTS_MODULE_MEMORY_H
#define ZELTO_TESTS_MODULE_MEMORY_H

#include "kaplo.h"
#include "loaders.h"
#include "modfile.h"
#include "process_status.h"

#include <cstdio>
#include <malloc.h>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

// Bytes of the heap blocks a module holds, each block counted once.
struct MODULE_MEMORY {
    long long sample_data;
    long long pattern_cells;
};

inline MODULE_MEMORY measure_module_memory(const KAPLO *m)
{
    MODULE_MEMORY held = {0, 0};
    for (int i = 0; m->samples && i < m->sample_count; i++)
        if (find_data_holder(m->samples, i) == i && m->samples[i].data)
            held.sample_data += (long long)malloc_usable_size(m->samples[i].data);
    for (int p = 0; m->patterns && p < m->pattern_count; p++)
        if (m->patterns[p].notes)
            held.pattern_cells += (long long)malloc_usable_size(m->patterns[p].notes);
    return held;
}

// Sets the process's peak resident size back to what it holds now, so that
// a child's peak counts from the fork, not from its parent's past.
inline bool reset_peak_resident_size()
{
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    bool done = fputs("5", f) >= 0;
    return fclose(f) == 0 && done;
}

// How far above its resident size at the start a child process's peak
// resident size rises while it loads path through the dispatcher and frees
// the module: the memory the loader really touches. The mixer's copies,
// which load_music_module adds, keep to a budget of their own and are left
// out. -1 when it cannot be measured; -2 when the load gave no module.
inline long long measure_load_peak_growth(const char *path)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return -1;
    pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return -1;
    }
    if (child == 0) {
        close(pipe_ends[0]);
        // Heap that the parent freed but still holds is resident already:
        // blocks placed there would not show. It goes back to the system,
        // and large blocks get pages of their own.
        mallopt(M_MMAP_THRESHOLD, 64 * 1024);
        malloc_trim(0);
        long long before = reset_peak_resident_size() ? read_status_bytes("VmRSS:") : -1;
        KAPLO *m = before < 0 ? nullptr : read_music_module(path);
        long long peak = read_status_bytes("VmHWM:");
        long long growth = before < 0 || peak < 0 ? -1 : (m ? peak - before : -2);
        free_music_module(m);
        ssize_t written = write(pipe_ends[1], &growth, sizeof growth);
        _exit(written == (ssize_t)sizeof growth ? 0 : 1);
    }
    close(pipe_ends[1]);
    long long growth = -1;
    if (read(pipe_ends[0], &growth, sizeof growth) != (ssize_t)sizeof growth)
        growth = -1;
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? growth : -1;
}

#endif
