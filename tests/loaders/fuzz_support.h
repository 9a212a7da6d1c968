// Shared by the loader fuzz targets: the input file, and what every loaded module must hold for the player to use it safely.
#ifndef ZELTO_TESTS_FUZZ_SUPPORT_H
#define ZELTO_TESTS_FUZZ_SUPPORT_H

#include "../startup/fuzz_files.h"
#include "kaplo.h"

#include <allegro.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

// Returns a description of the first rule the module breaks, or null.
inline const char *find_module_fault(const KAPLO *m)
{
    if (m->song_length < 0 || m->song_length > 256)
        return "song length outside 0..256";
    if (m->channel_count < 0 || m->channel_count > 64)
        return "channel count outside 0..64";
    if (m->pattern_count < 1 || !m->patterns)
        return "no patterns";
    for (int i = 0; i < m->song_length; i++)
        if (m->orders[i] < 0 || m->orders[i] >= m->pattern_count)
            return "order entry names no pattern";
    // A pattern of no rows plays as one empty row, so 0 rows are allowed.
    for (int p = 0; p < m->pattern_count; p++)
        if (!m->patterns[p].notes || m->patterns[p].rows < 0 || m->patterns[p].rows > 256)
            return "pattern without cells or rows outside 0..256";
    if (m->sample_count < 0 || (m->sample_count > 0 && (!m->samples || !m->sample_info)))
        return "sample arrays missing";
    for (int i = 0; i < m->sample_count; i++) {
        const SAMPLE &s = m->samples[i];
        if (!s.data)
            return "sample without data block";
        // The player loops a sample on either loop bit; the library reads a
        // sample's loop points only then (an S3M sample without "SCRS" keeps
        // its header's loop on no data, and never loops).
        if (!(m->sample_info[i].loop_type & 3))
            continue;
        if (s.loop_end > s.len || s.loop_start > s.len)
            return "sample loop outside its data";
        if (s.loop_end <= s.loop_start)
            return "looping sample with an empty loop";
    }
    // Speed 0 changes rows on every tick, tempo 0 runs at the slowest rate.
    if (m->speed < 0 || m->tempo < 0)
        return "speed or tempo below 0";
    return nullptr;
}

// Stops the run when a loader's module breaks a rule, then gives it back.
inline void check_and_free_module(KAPLO *m)
{
    const char *fault = m ? find_module_fault(m) : nullptr;
    if (fault) {
        fprintf(stderr, "loaded module breaks a rule: %s\n", fault);
        abort();
    }
    free_music_module(m);
}

// The file of this process's own that holds the current input, which every
// loader opens several times.
inline const std::string &fuzz_input_path()
{
    static const std::string path = fuzz_scratch_folder() + "/zelto-fuzz-" + std::to_string(getpid()) + ".bin";
    return path;
}

// Each target removes its input file when it is done with it: the fuzzer
// ends a run without running the exit handlers.
inline void remove_fuzz_input()
{
    unlink(fuzz_input_path().c_str());
}

// Sets the library up once (no display) and writes the input where the
// loaders can read it; gives its path.
inline const char *write_fuzz_input(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        install_allegro_for_fuzzing();
        ready = true;
    }
    write_fuzz_file(fuzz_input_path().c_str(), data, size);
    return fuzz_input_path().c_str();
}

// The kind of module the dispatcher sees in the input (MODULE_SUMMARY type),
// or 0 for none. The summary takes the dispatcher's way through the
// detectors and package scans and runs the describer of what it finds, so a
// target needs no detection pass of its own.
inline int find_input_kind(const char *path)
{
    MODULE_SUMMARY summary;
    return read_module_summary(path, &summary) == 1 ? summary.type : 0;
}

// The dispatcher's load of the input, checked like the target's own, unless
// the kind shows it would find nothing to load or only repeat a load the
// target has made itself.
inline void load_through_dispatcher(const char *path, int kind, std::initializer_list<int> kinds_loaded)
{
    if (kind == 0)
        return;
    for (int loaded : kinds_loaded)
        if (kind == loaded)
            return;
    check_and_free_module(load_music_module(path));
}

#endif
