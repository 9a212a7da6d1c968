// Instrument-mode note start, volume and panning envelopes with sustain, loop and release, and the FastTracker effects.
#include "instruments.h"

#include "effects.h"
#include "playstate.h"

#include <cstdint>

enum { ENVELOPE_POINTS = 12 };
// Envelope flag bits.
enum { ENVELOPE_ON = 1, ENVELOPE_SUSTAIN = 2, ENVELOPE_LOOP = 4 };
// Periods of the FastTracker portamento up stop here.
static const int XM_SMALLEST_PERIOD = 40;
// Portamentos down have no limit of their own; this keeps the period inside
// the integer range however long a slide runs (it is far below any pitch).
static const int XM_PERIOD_RANGE = 1 << 30;

static int get_digit_x(int param)
{
    return (param >> 4) & 15;
}

static int get_digit_y(int param)
{
    return param & 15;
}

// The slide of an xy parameter: up by x when x is given, else down by y.
static int get_xy_slide(int param)
{
    return get_digit_x(param) ? get_digit_x(param) : -get_digit_y(param);
}

static int hold_point_count(int points)
{
    return points < 0 ? 0 : (points > ENVELOPE_POINTS ? ENVELOPE_POINTS : points);
}

// A sustain or loop whose points the envelope does not have (numbers come
// from files as stored) cannot run: it is left off.
static int has_points(int start, int end, int points)
{
    return start >= 0 && start < points && end >= 0 && end < points;
}

// A sustain must also start at or before its end. A loop that starts after
// its end still runs by the step rule: passing its end goes to its start,
// and each point after the start passes the end again, so it repeats the
// line from its start to the next point.
static int has_point_range(int start, int end, int points)
{
    return has_points(start, end, points) && start <= end;
}

void load_envelope_state(ENVELOPE_STATE *envelope, const int32_t *values, const int32_t *positions, int flags,
                         int points, int loop_start, int loop_end, int sustain_start, int sustain_end)
{
    for (int k = 0; k < ENVELOPE_POINTS; k++) {
        envelope->values[k] = values[k];
        envelope->positions[k] = positions[k];
    }
    points = hold_point_count(points);
    if (!has_point_range(sustain_start, sustain_end, points))
        flags &= ~ENVELOPE_SUSTAIN;
    if (!has_points(loop_start, loop_end, points))
        flags &= ~ENVELOPE_LOOP;
    envelope->flags = flags;
    envelope->points = points;
    envelope->loop_start = loop_start;
    envelope->loop_end = loop_end;
    envelope->sustain_start = sustain_start;
    envelope->sustain_end = sustain_end;
    envelope->current = 0;
    envelope->next = 1;
    envelope->tick = 0;
    // The envelope holds on its first point: a sustain there, or only one point.
    if (((flags & ENVELOPE_SUSTAIN) && sustain_start == 0) || ((flags & ENVELOPE_ON) && points == 1))
        envelope->next = 0;
}

static void switch_envelope_off(ENVELOPE_STATE *envelope, int neutral)
{
    envelope->flags = 0;
    envelope->points = 0;
    envelope->current = 0;
    envelope->next = 0;
    envelope->tick = 0;
    envelope->value = neutral;
}

// Goes back to the start of a sustain or loop range.
static void return_to_point(ENVELOPE_STATE *envelope, int start, int end)
{
    envelope->current = start;
    envelope->next = start == end ? start : start + 1;
    envelope->tick = envelope->positions[start];
}

void step_envelope(ENVELOPE_STATE *envelope, int neutral, int released)
{
    envelope->value = neutral;
    int points = hold_point_count(envelope->points);
    if (!(envelope->flags & ENVELOPE_ON) || points == 0)
        return;
    // The point numbers always name points the envelope has.
    if (envelope->current < 0 || envelope->current >= points)
        envelope->current = points - 1;
    if (envelope->next < 0 || envelope->next >= points)
        envelope->next = envelope->current;
    int current = envelope->current, next = envelope->next;
    if (current == next)
        envelope->value = envelope->values[next];
    else
        envelope->value = blend_envelope_points(envelope->tick, envelope->positions[current],
                                                envelope->positions[next], envelope->values[current],
                                                envelope->values[next]);
    envelope->tick += 1;
    if (envelope->tick < envelope->positions[next])
        return;
    envelope->current = next;
    envelope->next = next + 1;
    if ((envelope->flags & ENVELOPE_SUSTAIN) && released != -1 && envelope->next > envelope->sustain_end) {
        return_to_point(envelope, envelope->sustain_start, envelope->sustain_end);
    } else if ((envelope->flags & ENVELOPE_LOOP) && envelope->next > envelope->loop_end) {
        return_to_point(envelope, envelope->loop_start, envelope->loop_end);
    } else if (envelope->next >= points) {
        envelope->next = envelope->current;
        envelope->tick -= 1;
    }
}

void set_envelope_position(ENVELOPE_STATE *envelope, int tick)
{
    int points = hold_point_count(envelope->points);
    if (points == 0)
        return;
    int last = points - 1;
    if (tick > envelope->positions[last])
        tick = envelope->positions[last];
    envelope->tick = tick;
    int next = last;
    for (int k = 0; k < points; k++) {
        if (envelope->positions[k] > tick) {
            next = k;
            break;
        }
    }
    envelope->next = next;
    envelope->current = next > 0 ? next - 1 : 0;
}

// The sample that plays note (0-based) on an instrument, with its record; the
// record is null when the module has no such sample.
static const SAMPLE_INFO *find_note_sample(const KAPLO *module, int instrument, int note, int *sample)
{
    *sample = map_instrument_note(instrument, note);
    if (!module || !module->sample_info || *sample < 0 || *sample >= module->sample_count)
        return nullptr;
    return &module->sample_info[*sample];
}

void trigger_instrument_note(int track, int note, int instrument)
{
    TRACK_STATE &t = track_states[track];
    const KAPLO *module = current_module;
    t.released = 0;
    t.fadeout_level = 0x8000;
    t.fadeout_step = 0;
    switch_envelope_off(&t.volume_envelope, 64);
    switch_envelope_off(&t.pan_envelope, 32);

    if (note > 0) {
        t.note = note - 1;
        if (instrument >= 0)
            t.instrument = instrument;
        const SAMPLE_INFO *info = find_note_sample(module, t.instrument, note - 1, &t.sample);
        if (info) {
            // Only a note that names its instrument takes the sample's levels.
            if (instrument >= 0) {
                t.volume = info->volume;
                t.pan = info->pan;
            }
            t.relative_note = info->relative_note;
            t.c2spd = info->c2spd;
        }
        t.period = compute_note_period(note - 1 + t.relative_note, t.c2spd);
        t.retrigger = -1;
    }

    // The envelopes and fade-out of the instrument the track plays restart,
    // also for an instrument number without a note.
    if (!module || !module->instruments || t.instrument < 0 || t.instrument >= module->instrument_count)
        return;
    const INSTRUMENT_INFO &ins = module->instruments[t.instrument];
    t.fadeout_step = ins.fadeout;
    load_envelope_state(&t.volume_envelope, ins.vol_env_values, ins.vol_env_positions, ins.vol_env_flags,
                        ins.vol_env_points, ins.vol_env_loop_start, ins.vol_env_loop_end,
                        ins.vol_env_sustain_start, ins.vol_env_sustain_end);
    load_envelope_state(&t.pan_envelope, ins.pan_env_values, ins.pan_env_positions, ins.pan_env_flags,
                        ins.pan_env_points, ins.pan_env_loop_start, ins.pan_env_loop_end,
                        ins.pan_env_sustain_start, ins.pan_env_sustain_end);
}

// ---- FastTracker effects ----

// The volume slide memory is shared by the tone portamento and vibrato
// combinations (5xy, 6xy) and Axy.
void setup_xm_volume_slide(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    t.xm_slide_on = -1;
    if (param != 0)
        t.xm_slide = get_xy_slide(param);
}

void step_xm_volume_slide(int track)
{
    TRACK_STATE &t = track_states[track];
    t.volume += t.xm_slide;
    t.out_volume += t.xm_slide;
}

// FastTracker keeps separate memories for portamento up and down.
void setup_xm_portamento_up(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return;
    t.xm_porta_up_on = -1;
    if (param != 0)
        t.xm_porta_up_slide = -4 * param;
}

void setup_xm_portamento_down(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return;
    t.xm_porta_down_on = -1;
    if (param != 0)
        t.xm_porta_down_slide = 4 * param;
}

static int32_t slide_period(int32_t period, int slide)
{
    int64_t p = (int64_t)period + slide;
    return (int32_t)(p > XM_PERIOD_RANGE ? XM_PERIOD_RANGE : (p < -XM_PERIOD_RANGE ? -XM_PERIOD_RANGE : p));
}

static int32_t raise_to_smallest_period(int32_t period)
{
    return period < XM_SMALLEST_PERIOD ? XM_SMALLEST_PERIOD : period;
}

void step_xm_portamento_up(int track)
{
    TRACK_STATE &t = track_states[track];
    t.period = raise_to_smallest_period(slide_period(t.period, t.xm_porta_up_slide));
    t.out_period = raise_to_smallest_period(slide_period(t.out_period, t.xm_porta_up_slide));
}

void step_xm_portamento_down(int track)
{
    TRACK_STATE &t = track_states[track];
    t.period = slide_period(t.period, t.xm_porta_down_slide);
    t.out_period = slide_period(t.out_period, t.xm_porta_down_slide);
}

void setup_panning_slide(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (param != 0)
        t.pan_slide_memory = get_xy_slide(param);
    t.pan_slide = t.pan_slide_memory;
}

// Also steps the volume column's panning slides.
void step_panning_slide(int track)
{
    TRACK_STATE &t = track_states[track];
    t.pan += t.pan_slide;
    t.out_pan += t.pan_slide;
}

void setup_global_volume_slide(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    t.global_slide_on = -1;
    if (param != 0)
        t.global_slide = get_xy_slide(param);
}

// Several tracks sliding at once add up.
void step_global_volume_slide(int track)
{
    int v = playback_state.global_volume + track_states[track].global_slide;
    playback_state.global_volume = v < 0 ? 0 : (v > 64 ? 64 : v);
}

void apply_extra_fine_portamento(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    if (t.period == 0)
        return;
    int y = get_digit_y(param);
    switch (get_digit_x(param)) {
    case 1:
        if (y != 0)
            t.xm_extra_fine_up_memory = -y;
        t.period = slide_period(t.period, t.xm_extra_fine_up_memory);
        break;
    case 2:
        if (y != 0)
            t.xm_extra_fine_down_memory = y;
        t.period = slide_period(t.period, t.xm_extra_fine_down_memory);
        break;
    default:
        break;
    }
}

// Last routine of this file's code, for the memory lock.
static void end_of_xm_effect_code()
{
}

void lock_xm_effect_code()
{
    void *const routines[] = {
        reinterpret_cast<void *>(&trigger_instrument_note),
        reinterpret_cast<void *>(&load_envelope_state),
        reinterpret_cast<void *>(&step_envelope),
        reinterpret_cast<void *>(&set_envelope_position),
        reinterpret_cast<void *>(&setup_xm_volume_slide),
        reinterpret_cast<void *>(&step_xm_volume_slide),
        reinterpret_cast<void *>(&setup_xm_portamento_up),
        reinterpret_cast<void *>(&step_xm_portamento_up),
        reinterpret_cast<void *>(&setup_xm_portamento_down),
        reinterpret_cast<void *>(&step_xm_portamento_down),
        reinterpret_cast<void *>(&setup_panning_slide),
        reinterpret_cast<void *>(&step_panning_slide),
        reinterpret_cast<void *>(&setup_global_volume_slide),
        reinterpret_cast<void *>(&step_global_volume_slide),
        reinterpret_cast<void *>(&apply_extra_fine_portamento),
    };
    lock_code_to_marker(routines, sizeof routines / sizeof routines[0],
                        reinterpret_cast<void *>(&end_of_xm_effect_code));
}
