// modtrace: loads a module file and prints, tick by tick, what the player sends to every voice.
#include "trace.h"

#include "kaplo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Parses the command line, opens the player, loads one module and lets trace_module play it, then
// prints a summary of what was seen. The exit code is 2 for bad usage, 1 when the player or the
// module cannot be opened, and 0 otherwise, even if the call limit came before the end of the
// song.
static int print_usage()
{
    fprintf(stderr, "usage: modtrace FILE [--loop] [--calls N] [--voices N] [--quiet]\n"
                    "  --loop      play the song looping (stops after --calls)\n"
                    "  --calls N   stop after N timer calls (default 100000)\n"
                    "  --voices N  open the player on N voices, 1..64 (default 32)\n"
                    "  --quiet     print only the summary\n");
    return 2;
}

int main(int argc, char **argv)
{
    const char *path = nullptr;
    int loop = 0;
    long calls = 100000;
    int voices = 32;
    int quiet = 0;
    // An option whose value is missing, such as a final --calls, fails its own test and ends in
    // the usage text, as does a second file name.
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--loop"))
            loop = -1;
        else if (!strcmp(argv[i], "--quiet"))
            quiet = 1;
        else if (!strcmp(argv[i], "--calls") && i + 1 < argc)
            calls = atol(argv[++i]);
        else if (!strcmp(argv[i], "--voices") && i + 1 < argc)
            voices = atoi(argv[++i]);
        else if (argv[i][0] == '-' || path)
            return print_usage();
        else
            path = argv[i];
    }
    // atol gives 0 for text that is not a number, so "--calls abc" stops here.
    if (!path || calls < 1)
        return print_usage();
    accept_15_sample_mods = -1;
    if (open_silent_player(voices) != 1) {
        fprintf(stderr, "modtrace: cannot open the player on %d voices: %s\n", voices, module_error_text);
        return 1;
    }
    KAPLO *module = load_music_module(path);
    if (!module) {
        fprintf(stderr, "modtrace: %s: %s\n", path, module_error_text);
        return 1;
    }
    printf("# %s: \"%s\", %d orders, %d patterns, %d channels, %d samples, speed %d, tempo %d\n", path,
           module->name, module->song_length, module->pattern_count, module->channel_count, module->sample_count,
           module->speed, module->tempo);
    printf("#  call order row tick speed tempo | per track: start mark, sample, frequency, volume, pan\n");
    TRACE_SUMMARY summary;
    trace_module(module, loop, calls, quiet ? nullptr : stdout, &summary);
    int unseen = 0;
    // orders_seen has 256 slots, hence the second bound. Four orders with row counts 64, 0, 16, 0
    // give 2 unseen.
    for (int i = 0; i < module->song_length && i < 256; i++)
        if (!summary.orders_seen[i])
            unseen++;
    printf("# %ld calls, %s, %d of %d orders never played, %d rows played, %d of them after a jump\n",
           summary.calls, summary.ended ? "song ended" : "still playing", unseen, module->song_length,
           summary.rows_played, summary.rows_out_of_order);
    // Freed only now, since the summary line still reads song_length.
    free_music_module(module);
    return 0;
}
