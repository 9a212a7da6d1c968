// Runs the player's timer tick by hand on a silent driver and writes one text line per tick.
#include "trace.h"

#include "kaplo.h"
#include "playstate.h"
#include "sequencer.h"

#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

int open_silent_player(int voices)
{
    static int library_ready = 0;
    if (!library_ready) {
        // No display is needed: the system driver without hardware and the
        // silent sound driver still hand out voices.
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            return -1;
        if (install_sound(DIGI_NONE, MIDI_NONE, nullptr) != 0)
            return -1;
        library_ready = 1;
    }
    return open_music_player(voices);
}

static int voiced_track_count()
{
    KAPLO *m = current_module;
    int voices = playback_state.max_voices;
    if (!m)
        return 0;
    int channels = m->channel_count < 64 ? m->channel_count : 64;
    return channels < voices ? channels : voices;
}

int format_trace_line(char *buffer, int size, long call)
{
    int n = snprintf(buffer, size, "%6ld o%3d r%2d t%2d s%2d T%3d |", call, playback_state.order,
                     playback_state.row, playback_state.tick, playback_state.speed, playback_state.tempo);
    int tracks = voiced_track_count();
    for (int i = 0; i < tracks && n >= 0 && n < size; i++) {
        const VOICE_OUTPUT &v = voice_output[i];
        char mark = v.started == -1 ? '*' : (v.touched == -1 ? ' ' : '.');
        if (v.sample < 0)
            n += snprintf(buffer + n, size - n, " %c-- %6d %3d %3d", mark, v.frequency, v.volume, v.pan);
        else
            n += snprintf(buffer + n, size - n, " %c%02d %6d %3d %3d", mark, v.sample + 1, v.frequency, v.volume,
                          v.pan);
    }
    return n;
}

long trace_module(KAPLO *module, int loop, long max_calls, FILE *out, TRACE_SUMMARY *summary)
{
    TRACE_SUMMARY local;
    TRACE_SUMMARY *s = summary ? summary : &local;
    memset(s, 0, sizeof *s);
    start_module_playback(module, loop);
    int last_order = -1;
    int last_row = -1;
    char line[64 * 24 + 80];
    long call = 0;
    while (call < max_calls) {
        player_timer_tick();
        call++;
        if (!current_module) {
            s->ended = -1;
            break;
        }
        int order = playback_state.order;
        int row = playback_state.row;
        // Every call that ends on tick 0 has started a row (nothing pauses
        // the module here), also a row that starts again in place: B00 on
        // the row it jumps to, a pattern loop on a single row.
        if (playback_state.tick == 0) {
            s->rows_played++;
            if (!(order == last_order && row == last_row + 1) && !(order == last_order + 1 && row == 0))
                s->rows_out_of_order++;
            if (order >= 0 && order < 256)
                s->orders_seen[order]++;
            if (order != last_order && s->order_sequence_length < 1024)
                s->order_sequence[s->order_sequence_length++] = order;
            last_order = order;
            last_row = row;
        }
        if (out) {
            format_trace_line(line, sizeof line, call);
            fprintf(out, "%s\n", line);
        }
    }
    s->calls = call;
    if (out && s->ended)
        fprintf(out, "song ended after %ld calls\n", call);
    return call;
}
