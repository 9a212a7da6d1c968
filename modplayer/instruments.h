// Instrument-mode note start, envelopes and the FastTracker-only effects the sequencer calls.
#ifndef ZELTO_MODPLAYER_INSTRUMENTS_H
#define ZELTO_MODPLAYER_INSTRUMENTS_H

#include "playstate.h"

// Note start in instrument mode: note 1..96 (0 or below none), instrument
// 0-based (-1 none).
void trigger_instrument_note(int track, int note, int instrument);
// Loads an envelope from an instrument's points (at most 12 are used) and
// places it on its first point; a sustain or loop that names points the
// envelope does not have is left off.
void load_envelope_state(ENVELOPE_STATE *envelope, const int32_t *values, const int32_t *positions, int flags,
                         int points, int loop_start, int loop_end, int sustain_start, int sustain_end);
// One envelope step; neutral = 64 (volume) or 32 (pan).
void step_envelope(ENVELOPE_STATE *envelope, int neutral, int released);
void set_envelope_position(ENVELOPE_STATE *envelope, int tick);

// FastTracker effects: set-ups at tick 0, steps on later ticks.
void setup_xm_volume_slide(int track, int param);       // commands 32, 33, 34
void setup_xm_portamento_up(int track, int param);      // command 30
void setup_xm_portamento_down(int track, int param);    // command 31
void setup_panning_slide(int track, int param);         // command 38
void setup_global_volume_slide(int track, int param);   // command 35 (row pass)
void apply_extra_fine_portamento(int track, int param); // command 39
void step_xm_volume_slide(int track);
void step_xm_portamento_up(int track);
void step_xm_portamento_down(int track);
void step_panning_slide(int track);
void step_global_volume_slide(int track);

void lock_xm_effect_code();

#endif
