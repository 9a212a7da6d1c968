// Tracker effects shared by every format: portamentos, vibrato, tremolo, arpeggio, volume slide, extended commands.
#include "effects.h"

#include "dpmi.h"
#include "playstate.h"
#include "sequencer.h"

#include <cstdlib>

static int get_digit_x(int param)
{
    return (param >> 4) & 15;
}

static int get_digit_y(int param)
{
    return param & 15;
}

static bool is_instrument_mode()
{
    return (playback_state.flags & KAPLO_INSTRUMENT_MODE) != 0;
}

// The random waveform's generator: the classic unseeded runtime formula,
// kept private so that the timer thread shares no state with the rest of
// the program and every run plays the same sequence.
static unsigned int wave_random_state = 1;

static int get_wave_random()
{
    wave_random_state = wave_random_state * 1103515245u + 12345u;
    return (int)((wave_random_state >> 16) & 0x7fff);
}

// Offset of a vibrato or tremolo wave at a signed 8-bit position, signed:
// the second half of the cycle (negative positions) subtracts.
static int compute_wave_offset(int pos, int wave, int depth, int shift)
{
    int k = (pos >> 2) & 31;
    int w;
    switch (wave & 3) {
    case 0:
        w = vibrato_sine_table[k];
        break;
    case 1:
        w = pos < 0 ? 255 - k * 8 : k * 8;
        break;
    case 2:
        w = 255;
        break;
    default:
        w = get_wave_random() % 255;
        break;
    }
    int d = (w * depth) >> shift;
    return pos < 0 ? -d : d;
}

// Positions are signed bytes: they wrap from 127 to -128.
static int advance_wave_position(int pos, int speed)
{
    int next = (pos + speed) & 255;
    return next >= 128 ? next - 256 : next;
}

static int to_wave_position(int stored)
{
    return advance_wave_position(stored, 0);
}

void setup_arpeggio(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0 || param == 0)
        return; // no memory: 000 is no arpeggio
    t.arpeggio_param = param;
    t.arpeggio_on = -1;
}

// Up and down share one magnitude: a zero parameter reuses the last amount of either.
static void setup_mod_portamento(int track, int param, int sign)
{
    TRACK_STATE &t = track_states[track];
    t.mod_porta_on = -1;
    if (param != 0)
        t.mod_porta_slide = 4 * param;
    t.mod_porta_slide = sign * std::abs(t.mod_porta_slide);
}

void setup_portamento_up(int track, int param)
{
    setup_mod_portamento(track, param, -1);
}

void setup_portamento_down(int track, int param)
{
    setup_mod_portamento(track, param, 1);
}

void setup_volume_slide(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    int x = get_digit_x(param), y = get_digit_y(param);
    if (x != 0)
        t.volume_slide = x;
    else if (y != 0)
        t.volume_slide = -y;
}

void setup_tone_portamento(int track, int speed, int note)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return; // nothing has played here yet: not even the speed is kept
    if (speed > 0)
        t.porta_speed = 4 * speed;
    if (note > 0)
        t.porta_target = is_instrument_mode() ? compute_note_period(note - 1, t.c2spd)
                                              : compute_note_period(note, t.c2spd);
    t.porta_speed = std::abs(t.porta_speed);
    if (t.porta_target > t.period)
        t.porta_speed = -t.porta_speed;
    if (t.porta_target != 0)
        t.porta_on = -1;
}

void step_tone_portamento(int track)
{
    TRACK_STATE &t = track_states[track];
    t.period -= t.porta_speed;
    if ((t.porta_speed > 0 && t.period < t.porta_target) ||
        (t.porta_speed <= 0 && t.period > t.porta_target))
        t.period = t.porta_target;
    t.out_period = t.period;
}

// Speed and depth digits of vibrato and tremolo: each keeps its own memory.
static void store_wave_digits(int param, int32_t &speed, int32_t &depth)
{
    int x = get_digit_x(param), y = get_digit_y(param);
    if (x != 0)
        speed = 4 * x;
    if (y != 0)
        depth = y;
}

void setup_vibrato(int track, int param, int shift)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return;
    t.vibrato_on = -1;
    t.vibrato_shift = shift;
    store_wave_digits(param, t.vibrato_speed, t.vibrato_depth);
}

// Tremolo works without a note too.
void setup_tremolo(int track, int param, int shift)
{
    TRACK_STATE &t = track_states[track];
    t.tremolo_on = -1;
    t.tremolo_shift = shift;
    store_wave_digits(param, t.tremolo_speed, t.tremolo_depth);
}

// The wave's offset at its position; the position moves on ticks other than 0.
static int step_wave(int32_t &position, int wave, int depth, int shift, int speed)
{
    int pos = to_wave_position(position);
    int offset = compute_wave_offset(pos, wave, depth, shift);
    if (playback_state.tick != 0)
        position = advance_wave_position(pos, speed);
    return offset;
}

void apply_vibrato(int track)
{
    TRACK_STATE &t = track_states[track];
    t.out_period = t.period + step_wave(t.vibrato_pos, t.vibrato_wave, t.vibrato_depth, t.vibrato_shift, t.vibrato_speed);
}

void apply_tremolo(int track)
{
    TRACK_STATE &t = track_states[track];
    t.out_volume = t.volume + step_wave(t.tremolo_pos, t.tremolo_wave, t.tremolo_depth, t.tremolo_shift, t.tremolo_speed);
}

// Tick 0 of the row plays the base note, so the cycle is base, +x, +y.
void apply_arpeggio(int track)
{
    TRACK_STATE &t = track_states[track];
    int phase = playback_state.tick % 3;
    if (phase < 0)
        phase += 3;
    if (phase == 0)
        t.out_period = t.period;
    else if (phase == 1)
        t.out_period = shift_period_by_semitones(t.period, get_digit_x(t.arpeggio_param));
    else
        t.out_period = shift_period_by_semitones(t.period, get_digit_y(t.arpeggio_param));
}

static void take_sample_defaults(TRACK_STATE &t, int s)
{
    const SAMPLE_INFO &info = current_module->sample_info[s];
    t.sample = s;
    t.volume = info.volume;
    t.c2spd = info.c2spd;
}

void trigger_tracker_note(int track, int note, int s)
{
    TRACK_STATE &t = track_states[track];
    const KAPLO *module = current_module;
    // A sample number past the module's samples counts as none.
    if (module == nullptr || module->sample_info == nullptr || s >= module->sample_count)
        s = -1;
    if (note > 0) {
        if (s >= 0)
            take_sample_defaults(t, s);
        t.period = compute_note_period(note, t.c2spd);
        t.retrigger = -1;
    } else if (s >= 0) {
        // A lone sample number: a different sample starts at the old pitch.
        if (s != t.sample && t.period > 0)
            t.retrigger = -1;
        take_sample_defaults(t, s);
    }
}

// ---- Extended commands, one row per high part of the parameter ----

static void do_nothing(TRACK_STATE &, int)
{
}

// Protracker keeps one signed memory for both fine slides: E10 after a fine
// slide down does nothing, after one up it repeats it (and E20 the other way).
static void run_mod_fine_porta(TRACK_STATE &t, int y, int sign)
{
    if (t.period == 0)
        return;
    if (y != 0)
        t.mod_fine_porta_memory = 4 * y;
    else if (t.mod_fine_porta_memory * sign < 0)
        return;
    t.mod_fine_porta_memory = sign * std::abs(t.mod_fine_porta_memory);
    t.period += t.mod_fine_porta_memory;
}

static void run_mod_fine_porta_up(TRACK_STATE &t, int y)
{
    run_mod_fine_porta(t, y, -1);
}

static void run_mod_fine_porta_down(TRACK_STATE &t, int y)
{
    run_mod_fine_porta(t, y, 1);
}

static void set_vibrato_wave(TRACK_STATE &t, int y)
{
    t.vibrato_wave = y;
}

static void set_tremolo_wave(TRACK_STATE &t, int y)
{
    t.tremolo_wave = y;
}

static void set_coarse_pan(TRACK_STATE &t, int y)
{
    t.pan = 17 * y;
}

static void set_retrig_interval(TRACK_STATE &t, int y)
{
    t.retrig_interval = y;
}

static void raise_volume_once(TRACK_STATE &t, int y)
{
    t.volume += y;
}

static void lower_volume_once(TRACK_STATE &t, int y)
{
    t.volume -= y;
}

static void set_note_cut(TRACK_STATE &t, int y)
{
    t.note_cut = y;
    if (y == 0)
        t.volume = 0;
}

static void set_note_delay(TRACK_STATE &t, int y)
{
    t.note_delay = y;
}

// Scream Tracker's SAy swaps the halves of the pan range.
static void set_swapped_pan(TRACK_STATE &t, int y)
{
    t.pan = (y <= 7 ? y + 8 : y - 8) * 17;
}

// FastTracker keeps separate up and down memories, signed as they apply.
static void run_xm_fine_porta(TRACK_STATE &t, int y, int32_t &memory, int sign)
{
    if (t.period == 0)
        return;
    if (y != 0)
        memory = sign * 4 * y;
    t.period += memory;
}

static void run_xm_fine_porta_up(TRACK_STATE &t, int y)
{
    run_xm_fine_porta(t, y, t.xm_fine_porta_up_memory, -1);
}

static void run_xm_fine_porta_down(TRACK_STATE &t, int y)
{
    run_xm_fine_porta(t, y, t.xm_fine_porta_down_memory, 1);
}

static void run_xm_fine_volume(TRACK_STATE &t, int y, int32_t &memory, int sign)
{
    if (y != 0)
        memory = sign * y;
    t.volume += memory;
    t.out_volume += memory;
}

static void run_xm_fine_volume_up(TRACK_STATE &t, int y)
{
    run_xm_fine_volume(t, y, t.xm_fine_vol_up_memory, 1);
}

static void run_xm_fine_volume_down(TRACK_STATE &t, int y)
{
    run_xm_fine_volume(t, y, t.xm_fine_vol_down_memory, -1);
}

typedef void (*EXTENDED_COMMAND)(TRACK_STATE &t, int y);

static const EXTENDED_COMMAND extended_commands[] = {
    do_nothing,              // 0x0  (below 0x10: not an extended command)
    run_mod_fine_porta_up,   // 0x1  MOD E1y
    run_mod_fine_porta_down, // 0x2  MOD E2y
    do_nothing,              // 0x3  glissando control
    set_vibrato_wave,        // 0x4  MOD E4y, S3M S3y, XM E4y
    do_nothing,              // 0x5  fine tune
    do_nothing,              // 0x6  pattern loop: row pass
    set_tremolo_wave,        // 0x7  MOD E7y, S3M S4y, XM E7y
    set_coarse_pan,          // 0x8  MOD E8y, S3M S8y
    set_retrig_interval,     // 0x9  MOD E9y, XM E9y
    raise_volume_once,       // 0xA  MOD EAy
    lower_volume_once,       // 0xB  MOD EBy
    set_note_cut,            // 0xC  MOD ECy, S3M SCy, XM ECy
    set_note_delay,          // 0xD  MOD EDy, S3M SDy, XM EDy
    do_nothing,              // 0xE  pattern delay: row pass
    do_nothing,              // 0xF  MOD EFy
    set_swapped_pan,         // 0x10 S3M SAy
    run_xm_fine_porta_up,    // 0x11 XM E1y
    run_xm_fine_porta_down,  // 0x12 XM E2y
    run_xm_fine_volume_up,   // 0x13 XM EAy
    run_xm_fine_volume_down, // 0x14 XM EBy
};

enum { EXTENDED_COMMAND_COUNT = sizeof extended_commands / sizeof extended_commands[0] };

void run_extended_command(int track, int param)
{
    if (param < 0x10 || param > 0x14F)
        return;
    int x = param >> 4;
    if (x >= EXTENDED_COMMAND_COUNT)
        return;
    extended_commands[x](track_states[track], get_digit_y(param));
}

// Last routine of this file's code, for the memory lock.
static void end_of_effect_code()
{
}

void lock_code_to_marker(void *const *routines, int count, void *marker)
{
    for (int i = 0; i < count; i++) {
        char *first = static_cast<char *>(routines[i]);
        char *last = static_cast<char *>(marker);
        if (last > first)
            _go32_dpmi_lock_code(first, (unsigned long)(last - first));
    }
}

void lock_effect_code()
{
    void *const routines[] = {
        reinterpret_cast<void *>(&setup_arpeggio),
        reinterpret_cast<void *>(&setup_portamento_up),
        reinterpret_cast<void *>(&setup_portamento_down),
        reinterpret_cast<void *>(&setup_tone_portamento),
        reinterpret_cast<void *>(&step_tone_portamento),
        reinterpret_cast<void *>(&setup_vibrato),
        reinterpret_cast<void *>(&setup_tremolo),
        reinterpret_cast<void *>(&setup_volume_slide),
        reinterpret_cast<void *>(&apply_vibrato),
        reinterpret_cast<void *>(&apply_tremolo),
        reinterpret_cast<void *>(&apply_arpeggio),
        reinterpret_cast<void *>(&trigger_tracker_note),
        reinterpret_cast<void *>(&run_extended_command),
    };
    lock_code_to_marker(routines, sizeof routines / sizeof routines[0],
                        reinterpret_cast<void *>(&end_of_effect_code));
    // The arithmetic and the row commands live in other files; the lock
    // works on whole pages, so one page from each entry covers them.
    void *const shared_code[] = {
        reinterpret_cast<void *>(&compute_note_period),
        reinterpret_cast<void *>(&compute_period_frequency),
        reinterpret_cast<void *>(&shift_period_by_semitones),
        reinterpret_cast<void *>(&compute_voice_volume),
        reinterpret_cast<void *>(&compute_voice_pan),
        reinterpret_cast<void *>(&map_instrument_note),
        reinterpret_cast<void *>(&blend_envelope_points),
        reinterpret_cast<void *>(&get_pattern_cell),
        reinterpret_cast<void *>(&request_position_jump),
        reinterpret_cast<void *>(&request_pattern_break),
        reinterpret_cast<void *>(&set_speed_or_tempo),
        reinterpret_cast<void *>(&handle_pattern_loop),
        reinterpret_cast<void *>(&step_note_delay),
    };
    for (void *entry : shared_code)
        _go32_dpmi_lock_code(entry, 4096);
}
