// Pitch, volume and pan arithmetic: notes to periods, periods to frequencies, semitone steps, voice levels.
#include "playstate.h"

#include <cstdint>

static int clamp_int(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// Amiga-period table entry i (0..104); entry 104, one past the table, is the
// next octave's C at fine tune 0, half of entry 8.
static int amiga_period_entry(int i)
{
    if (i >= 104)
        return xm_amiga_period_table[8] >> 1;
    return xm_amiga_period_table[i];
}

int compute_note_period(int note, int ft)
{
    int flags = playback_state.flags;
    if (flags & KAPLO_LINEAR_PERIODS) {
        int n = clamp_int(note, 0, 118);
        return 7744 - 64 * n - ft / 2;
    }
    if (flags & KAPLO_AMIGA_PERIODS) {
        int n = clamp_int(note, 0, 118);
        // A fine tune from a file may lie outside 0..255; keep the index in the table.
        int f_all = clamp_int(ft, 0, 255);
        int octave = n / 12;
        int i = (n % 12) * 8 + f_all / 16;
        int f = f_all % 16;
        int a = amiga_period_entry(i);
        int b = amiga_period_entry(i + 1);
        return (a + f * (b - a) / 16) >> octave;
    }
    int64_t c = ft != 0 ? ft : 4242;
    int64_t d = (int64_t)note * c / 8363;
    // A tiny rate or note gives d 0 (no pitch at all): play the lowest pitch
    // instead of dividing by zero; a huge one is held to the 32-bit range.
    if (d < 1)
        d = 1;
    if (d > INT32_MAX)
        d = INT32_MAX;
    int period = (int)(14318184 / d);
    // Period 0 means "no note" to the effects; a played note keeps at least 1.
    return period < 1 ? 1 : period;
}

int compute_period_frequency(int period)
{
    KAPLO *module = current_module;
    int flags = module ? module->flags : playback_state.flags;
    // Callers pass at least 4; a smaller value must still not divide by zero
    // or index outside the table.
    int p = period < 4 ? 4 : period;
    if ((flags & 5) == 5) {
        int shift = p / 768;
        if (shift >= 20)
            return 0;
        return linear_frequency_table[p % 768] >> shift;
    }
    if ((flags & 3) == 3)
        return 14317456 / p;
    return 14318184 / p;
}

// Semitone grid step i, falling as i rises. In instrument mode step i is
// note i at the lowest fine tune (ft 0), which sounds as note i - 1 at fine
// tune 0; the steps start at 1 and end with note 118, where the notes end.
static const int grid_first_instrument = 1;
static const int grid_last_instrument = 118;
static const int grid_last_coded = 12 * 16 - 1; // sixteen octaves: the periods reach 0

static int grid_period(int i, int instrument_mode)
{
    if (instrument_mode)
        return compute_note_period(i, 0);
    return octave_period_table[i % 12] >> (i / 12);
}

int shift_period_by_semitones(int period, int n)
{
    if (n == 0)
        return period;
    int instrument_mode = playback_state.flags & KAPLO_INSTRUMENT_MODE;
    int first = instrument_mode ? grid_first_instrument : 0;
    int last = instrument_mode ? grid_last_instrument : grid_last_coded;
    int i = first;
    // Every step moves i upward and i never passes the grid's end, so the
    // search always ends. A pitch above the whole grid has no grid note at
    // or above it: it keeps its own period.
    for (;;) {
        while (i <= last && grid_period(i, instrument_mode) > period)
            i++;
        if (i > last)
            return period;
        int j = i + n;
        // Instrument notes end at the top of the grid: a step past it plays
        // the top note (an arpeggio there sounds it instead of the base note).
        if (j > last)
            return instrument_mode ? grid_period(last, instrument_mode) : period;
        int result = grid_period(j, instrument_mode);
        if (result < period)
            return result;
        i = j + 1;
    }
}

int compute_voice_volume(int track)
{
    const TRACK_STATE &t = track_states[track];
    int64_t v = clamp_int(t.out_volume, 0, 64);
    int64_t g = clamp_int(playback_state.global_volume, 0, 64);
    int64_t f = clamp_int(t.fadeout_level, 0, 32768);
    int64_t m = clamp_int(master_music_volume, 0, 255);
    int64_t e = clamp_int(t.volume_envelope.value, 0, 64);
    return (int)(((v * g * f) >> 19) * (m * e) >> 14);
}

int compute_voice_pan(int track)
{
    const TRACK_STATE &t = track_states[track];
    // Both are held to their ranges first, so that values from a damaged
    // file cannot overflow the products.
    int p = clamp_int(t.out_pan, 0, 255);
    int d = clamp_int(t.pan_envelope.value, 0, 64) - 32;
    int result = p < 128 ? p + p * d / 32 : p + (256 - p) * d / 32;
    return clamp_int(result, 0, 255);
}

int map_instrument_note(int instrument, int note)
{
    if (!(playback_state.flags & KAPLO_INSTRUMENT_MODE))
        return instrument;
    KAPLO *module = current_module;
    if (!module)
        return instrument;
    int last = module->sample_count - 1;
    if (note < 0 || note > 95 || instrument < 0 || instrument >= module->instrument_count || !module->instruments)
        return last;
    int k = module->instruments[instrument].keymap[note];
    return (k < 0 || k > last) ? last : k;
}

int blend_envelope_points(int x, int x0, int x1, int y0, int y1)
{
    if (x0 == x1)
        return y0;
    return (int)(y0 + (int64_t)(x - x0) * (y1 - y0) / ((int64_t)x1 - x0));
}

NOTE_INFO *get_pattern_cell(const KAPLO *module, int pattern, int row, int track)
{
    return &module->patterns[pattern].notes[row * module->channel_count + track];
}
