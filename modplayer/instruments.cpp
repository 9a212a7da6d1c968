// Instrument-mode note start, envelopes and FastTracker effects: no format with instruments loads yet, so these hold the neutral behaviour.
#include "instruments.h"

void trigger_instrument_note(int track, int note, int instrument) {}

// Envelopes are never loaded while no instrument format exists: each step
// gives the neutral value of an envelope that is off.
void step_envelope(ENVELOPE_STATE *envelope, int neutral, int released)
{
    envelope->value = neutral;
}

void set_envelope_position(ENVELOPE_STATE *envelope, int tick) {}
void setup_xm_volume_slide(int track, int param) {}
void setup_xm_portamento_up(int track, int param) {}
void setup_xm_portamento_down(int track, int param) {}
void setup_panning_slide(int track, int param) {}
void setup_global_volume_slide(int track, int param) {}
void apply_extra_fine_portamento(int track, int param) {}
void step_xm_volume_slide(int track) {}
void step_xm_portamento_up(int track) {}
void step_xm_portamento_down(int track) {}

// Also steps the volume column's panning slides.
void step_panning_slide(int track)
{
    track_states[track].pan += track_states[track].pan_slide;
    track_states[track].out_pan += track_states[track].pan_slide;
}

void step_global_volume_slide(int track) {}
void lock_xm_effect_code() {}
