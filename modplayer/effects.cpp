// Tracker effects shared by every format: portamentos, vibrato, tremolo, arpeggio, volume slide, extended commands.
#include "effects.h"

void setup_arpeggio(int track, int param) {}
void setup_portamento_up(int track, int param) {}
void setup_portamento_down(int track, int param) {}
void setup_tone_portamento(int track, int speed, int note) {}
void setup_vibrato(int track, int param, int shift) {}
void setup_tremolo(int track, int param, int shift) {}
void setup_volume_slide(int track, int param) {}
void run_extended_command(int track, int param) {}
void trigger_tracker_note(int track, int note, int s) {}
void apply_arpeggio(int track) {}
void step_tone_portamento(int track) {}
void apply_vibrato(int track) {}
void apply_tremolo(int track) {}
void lock_effect_code() {}
