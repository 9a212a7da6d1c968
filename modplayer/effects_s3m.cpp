// Scream Tracker effects, note cut and key off, and the volume-column interpreter.
#include "effects.h"

#include "dpmi.h"
#include "playstate.h"
#include "sequencer.h"

#include <cstdint>
#include <cstdlib>

// The lowest tempo a slide down may reach: below 1 no timer rate exists.
enum { LOWEST_TEMPO = 1 };

static void hold_volume(TRACK_STATE &t)
{
    if (t.volume < 0)
        t.volume = 0;
    if (t.volume > 64)
        t.volume = 64;
}

// Fine forms act once at tick 0, normal forms on every other tick.
void setup_s3m_volume_slide(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    int x = (param >> 4) & 15, y = param & 15;
    if (x == 15 && y != 0) {
        t.s3m_slide_fine = -y;
        t.s3m_slide_normal = 0;
    } else if (y == 15 && x != 0) {
        t.s3m_slide_fine = x;
        t.s3m_slide_normal = 0;
    } else if (y == 0 && x != 0) {
        t.s3m_slide_fine = 0;
        t.s3m_slide_normal = x;
    } else if (x == 0 && y != 0) {
        t.s3m_slide_fine = 0;
        t.s3m_slide_normal = -y;
    } else if (x != 0 || y != 0) {
        return; // both digits set: Scream Tracker ignores the slide
    }
    t.s3m_slide_on = -1;
}

void step_s3m_volume_slide(int track)
{
    TRACK_STATE &t = track_states[track];
    int amount = playback_state.tick == 0 ? t.s3m_slide_fine : t.s3m_slide_normal;
    t.volume += amount;
    t.out_volume += amount;
}

// Up and down share their amounts; the sign says the direction. A zero
// parameter continues the last slide in the direction its command names.
static void setup_s3m_portamento(int track, int param, int sign)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return;
    param &= 255;
    if (param == 0) {
        t.s3m_porta_normal = sign * std::abs(t.s3m_porta_normal);
        t.s3m_porta_fine = sign * std::abs(t.s3m_porta_fine);
    } else if (param >= 0xF0) {
        t.s3m_porta_normal = 0;
        t.s3m_porta_fine = sign * 4 * (param & 15);
    } else if (param >= 0xE0) {
        t.s3m_porta_normal = 0;
        t.s3m_porta_fine = sign * (param & 15);
    } else {
        t.s3m_porta_normal = sign * 4 * param;
        t.s3m_porta_fine = 0;
    }
    t.s3m_porta_on = -1;
}

void setup_s3m_portamento_down(int track, int param)
{
    setup_s3m_portamento(track, param, 1);
}

void setup_s3m_portamento_up(int track, int param)
{
    setup_s3m_portamento(track, param, -1);
}

void step_s3m_portamento(int track)
{
    TRACK_STATE &t = track_states[track];
    int amount = playback_state.tick == 0 ? t.s3m_porta_fine : t.s3m_porta_normal;
    t.period += amount;
    t.out_period += amount;
}

// No memory: I00 is one tick on, one tick off.
void setup_tremor(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    t.tremor_param = ((((param >> 4) & 15) + 1) << 8) | ((param & 15) + 1);
    t.tremor_on = -1;
}

void step_tremor(int track)
{
    TRACK_STATE &t = track_states[track];
    int on = (t.tremor_param >> 8) & 31;
    int off = t.tremor_param & 31;
    if (on + off == 0)
        return;
    t.tremor_counter %= on + off;
    if (t.tremor_counter < 0)
        t.tremor_counter = 0;
    t.out_volume = t.tremor_counter < on ? t.volume : 0;
    t.tremor_counter++;
}

void setup_multi_retrigger(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (param != 0) {
        t.multi_retrig_interval = param & 15;
        t.multi_retrig_change = (param >> 4) & 15;
    }
    t.multi_retrig_on = -1;
}

// Volume change at each retrigger, by the change code: v x mul / div + add.
struct RETRIG_VOLUME_CHANGE {
    int add, mul, div;
};

static const RETRIG_VOLUME_CHANGE retrig_volume_changes[16] = {
    {0, 1, 1},   // 0 none
    {-1, 1, 1},  // 1
    {-2, 1, 1},  // 2
    {-4, 1, 1},  // 3
    {-8, 1, 1},  // 4
    {-16, 1, 1}, // 5
    {0, 2, 3},   // 6 two thirds
    {0, 1, 2},   // 7 half
    {0, 1, 1},   // 8 none
    {1, 1, 1},   // 9
    {2, 1, 1},   // 10
    {4, 1, 1},   // 11
    {8, 1, 1},   // 12
    {16, 1, 1},  // 13
    {0, 3, 2},   // 14 one and a half
    {0, 2, 1},   // 15 double
};

static int change_retrig_volume(int v, const RETRIG_VOLUME_CHANGE &c)
{
    return v * c.mul / c.div + c.add;
}

void step_multi_retrigger(int track)
{
    TRACK_STATE &t = track_states[track];
    int interval = t.multi_retrig_interval;
    if (interval <= 0 || playback_state.tick % interval != 0)
        return;
    t.retrigger = -1;
    const RETRIG_VOLUME_CHANGE &c = retrig_volume_changes[t.multi_retrig_change & 15];
    t.volume = change_retrig_volume(t.volume, c);
    t.out_volume = change_retrig_volume(t.out_volume, c);
}

// J00 replays the last arpeggio.
void setup_s3m_arpeggio(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return;
    t.arpeggio_on = -1;
    if (param != 0)
        t.arpeggio_param = param;
}

void set_s3m_panning(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (param == 0)
        t.pan = 0;
    else if (param >= 1 && param <= 128)
        t.pan = 2 * param - 1;
}

void set_s3m_speed(int value)
{
    if (value > 0)
        playback_state.speed = value;
}

// A slide down stops at tempo 1, below which no timer rate exists. Raises
// have no bound of their own: from tempo 2982952 on (at 100 %) the timer
// runs at its shortest period, 1 unit, and only the integer range holds
// the tempo itself.
void set_s3m_tempo(int value)
{
    int64_t tempo = playback_state.tempo;
    if (value >= 0x20) {
        tempo = value;
    } else if (value >= 0x10) {
        tempo -= value - 0x10;
        if (tempo < LOWEST_TEMPO)
            tempo = LOWEST_TEMPO;
    } else if (value >= 0) {
        tempo += value;
    }
    playback_state.tempo = (int)(tempo > INT32_MAX ? INT32_MAX : tempo);
    install_player_tick();
}

void set_global_volume(int value)
{
    playback_state.global_volume = value < 0 ? 0 : value > 64 ? 64 : value;
}

// Note cut silences the voice, which plays on; key off releases the note,
// and silences it too when no volume envelope takes over.
void handle_note_off(int track, int note)
{
    TRACK_STATE &t = track_states[track];
    if (note == -1) {
        t.volume = 0;
    } else if (note == -2) {
        t.released = -1;
        if ((t.volume_envelope.flags & 1) == 0)
            t.volume = 0;
    }
}

// ---- The volume column, one row per high four bits of its byte ----

static void set_column_volume(int track, int v, int note)
{
    track_states[track].volume = v - 16;
}

// 0x50 is volume 64; 0x51 to 0x5F do nothing.
static void set_column_top_volume(int track, int v, int note)
{
    if (v == 0x50)
        track_states[track].volume = 64;
}

static void do_nothing(int track, int v, int note)
{
}

static void set_column_slide_down(int track, int v, int note)
{
    track_states[track].volume_slide = -(v & 15);
}

static void set_column_slide_up(int track, int v, int note)
{
    track_states[track].volume_slide = v & 15;
}

static void lower_column_volume(int track, int v, int note)
{
    track_states[track].volume -= v & 15;
}

static void raise_column_volume(int track, int v, int note)
{
    track_states[track].volume += v & 15;
}

// Sets the speed only; the vibrato is not switched on.
static void set_column_vibrato_speed(int track, int v, int note)
{
    track_states[track].vibrato_speed = 4 * (v & 15);
}

static void run_column_vibrato(int track, int v, int note)
{
    setup_vibrato(track, v & 15, 5);
}

static void set_column_pan(int track, int v, int note)
{
    track_states[track].pan = 17 * (v & 15);
}

static void set_column_pan_slide_left(int track, int v, int note)
{
    TRACK_STATE &t = track_states[track];
    if ((v & 15) != 0)
        t.volcol_pan_left_memory = -(v & 15);
    t.pan_slide = t.volcol_pan_left_memory;
}

static void set_column_pan_slide_right(int track, int v, int note)
{
    TRACK_STATE &t = track_states[track];
    if ((v & 15) != 0)
        t.volcol_pan_right_memory = v & 15;
    t.pan_slide = t.volcol_pan_right_memory;
}

static void run_column_tone_portamento(int track, int v, int note)
{
    TRACK_STATE &t = track_states[track];
    setup_tone_portamento(track, 16 * (v & 15), note >= 1 ? note + t.relative_note : 0);
}

typedef void (*VOLUME_COLUMN_COMMAND)(int track, int v, int note);

static const VOLUME_COLUMN_COMMAND volume_column_commands[16] = {
    do_nothing,                 // 0x00..0x0F nothing in the cell
    set_column_volume,          // 0x10..0x1F volume 0..15
    set_column_volume,          // 0x20..0x2F volume 16..31
    set_column_volume,          // 0x30..0x3F volume 32..47
    set_column_volume,          // 0x40..0x4F volume 48..63
    set_column_top_volume,      // 0x50 volume 64, 0x51..0x5F nothing
    set_column_slide_down,      // 0x6y slide down on later ticks
    set_column_slide_up,        // 0x7y slide up on later ticks
    lower_column_volume,        // 0x8y fine slide down
    raise_column_volume,        // 0x9y fine slide up
    set_column_vibrato_speed,   // 0xAy vibrato speed
    run_column_vibrato,         // 0xBy vibrato with depth y
    set_column_pan,             // 0xCy pan
    set_column_pan_slide_left,  // 0xDy pan slide left
    set_column_pan_slide_right, // 0xEy pan slide right
    run_column_tone_portamento, // 0xFy tone portamento
};

void run_volume_column(int track, int volume_column, int note)
{
    if (volume_column < 0 || volume_column > 0xFF)
        return;
    volume_column_commands[volume_column >> 4](track, volume_column, note);
    hold_volume(track_states[track]);
}

// Last routine of this file's code, for the memory lock.
static void end_of_s3m_effect_code()
{
}

void lock_s3m_effect_code()
{
    // Each routine from its first byte to the end marker behind this file's code.
    void *const routines[] = {
        reinterpret_cast<void *>(&setup_s3m_volume_slide),
        reinterpret_cast<void *>(&step_s3m_volume_slide),
        reinterpret_cast<void *>(&setup_s3m_portamento_down),
        reinterpret_cast<void *>(&setup_s3m_portamento_up),
        reinterpret_cast<void *>(&step_s3m_portamento),
        reinterpret_cast<void *>(&setup_tremor),
        reinterpret_cast<void *>(&step_tremor),
        reinterpret_cast<void *>(&setup_multi_retrigger),
        reinterpret_cast<void *>(&step_multi_retrigger),
        reinterpret_cast<void *>(&setup_s3m_arpeggio),
        reinterpret_cast<void *>(&set_s3m_panning),
        reinterpret_cast<void *>(&set_s3m_speed),
        reinterpret_cast<void *>(&set_s3m_tempo),
        reinterpret_cast<void *>(&set_global_volume),
        reinterpret_cast<void *>(&handle_note_off),
        reinterpret_cast<void *>(&run_volume_column),
    };
    lock_code_to_marker(routines, sizeof routines / sizeof routines[0],
                        reinterpret_cast<void *>(&end_of_s3m_effect_code));
}
