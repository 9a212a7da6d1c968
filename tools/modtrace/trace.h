// Driving the module player by hand: a silent library set-up, one traced tick at a time, and a whole-song trace.
#ifndef ZELTO_MODTRACE_TRACE_H
#define ZELTO_MODTRACE_TRACE_H

#include <cstdio>

struct KAPLO;

// Installs the library without a display and a silent sound driver (once per
// process), then opens the player on that many voices. 1 on success, -1 on
// failure (the reason in module_error_text or allegro_error).
int open_silent_player(int voices);

// One line describing the state after the latest tick call: call number,
// order, row, tick, speed, tempo and, for every voiced track, the sample,
// the frequency sent, the voice volume and pan ('*' marks a (re)start,
// '.' a voice this call left alone). Returns the length written.
int format_trace_line(char *buffer, int size, long call);

// What a whole-song trace saw.
struct TRACE_SUMMARY {
    long calls;               // timer calls made
    int ended;                // -1 when the song stopped by itself
    int orders_seen[256];     // rows played at each order position
    int order_sequence[1024]; // order positions in the order they were entered
    int order_sequence_length;
    int rows_played;          // row starts seen
    int rows_out_of_order;    // row starts that are neither the next row nor row 0 of the next order
};

// Starts the module (loop as for start_module_playback) and calls the tick
// until the song ends or max_calls are made, writing one line per call to
// out (null: no output). Fills summary when it is not null.
long trace_module(KAPLO *module, int loop, long max_calls, FILE *out, TRACE_SUMMARY *summary);

#endif
