// Scream Tracker effects, note cut and key off, and the volume-column interpreter.
#include "effects.h"

void setup_s3m_volume_slide(int track, int param) {}
void setup_s3m_portamento_down(int track, int param) {}
void setup_s3m_portamento_up(int track, int param) {}
void setup_tremor(int track, int param) {}
void setup_multi_retrigger(int track, int param) {}
void setup_s3m_arpeggio(int track, int param) {}
void set_s3m_panning(int track, int param) {}
void set_s3m_speed(int value) {}
void set_s3m_tempo(int value) {}
void set_global_volume(int value) {}
void step_s3m_volume_slide(int track) {}
void step_s3m_portamento(int track) {}
void step_tremor(int track) {}
void step_multi_retrigger(int track) {}
void handle_note_off(int track, int note) {}
void run_volume_column(int track, int volume_column, int note) {}
void lock_s3m_effect_code() {}
