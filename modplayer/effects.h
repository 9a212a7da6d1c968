// Effect routines the sequencer calls: tracker (MOD-style) effects, S3M effects and the volume column.
#ifndef ZELTO_MODPLAYER_EFFECTS_H
#define ZELTO_MODPLAYER_EFFECTS_H

// All routines run inside the player's timer tick on one track's record
// (track = 0-based index into track_states); integer work only.

// ---- Tracker effects (effects.cpp) ----

// Tick-0 set-ups.
void setup_arpeggio(int track, int param);                 // command 0
void setup_portamento_up(int track, int param);            // command 1
void setup_portamento_down(int track, int param);          // command 2
void setup_tone_portamento(int track, int speed, int note);// commands 3, 5, 23, 32, volume column Fy
void setup_vibrato(int track, int param, int shift);       // commands 4, 6, 22, 27, 33, volume column
void setup_tremolo(int track, int param, int shift);       // commands 7, 25
void setup_volume_slide(int track, int param);             // commands 5, 6, 10
void run_extended_command(int track, int param);           // command 14 (param 0x10..0x14F)
// Note start of modules without instruments; s = the cell's sample - 1 (-1 = none).
void trigger_tracker_note(int track, int note, int s);

// Later-tick steps.
void apply_arpeggio(int track);                            // commands 0 and 21
void step_tone_portamento(int track);                      // commands 3, 5, 23, 32

// Every-tick steps.
void apply_vibrato(int track);                             // commands 4, 6, 22, 27, 33
void apply_tremolo(int track);                             // commands 7, 25

// Keeps the tracker effects' code resident (a no-op lock on this platform).
void lock_effect_code();
// Locks each routine's code from its first byte up to an end marker placed
// behind the routines of its file.
void lock_code_to_marker(void *const *routines, int count, void *marker);

// ---- S3M effects and the volume column (effects_s3m.cpp) ----

// Tick-0 set-ups (track pass).
void setup_s3m_volume_slide(int track, int param);         // commands 17, 22, 23
void setup_s3m_portamento_down(int track, int param);      // command 18
void setup_s3m_portamento_up(int track, int param);        // command 19
void setup_tremor(int track, int param);                   // command 20
void setup_multi_retrigger(int track, int param);          // command 24
void setup_s3m_arpeggio(int track, int param);             // command 21
void set_s3m_panning(int track, int param);                // command 29

// Row-pass commands.
void set_s3m_speed(int value);                             // command 16
void set_s3m_tempo(int value);                             // command 26
void set_global_volume(int value);                         // command 28

// Steps.
void step_s3m_volume_slide(int track);                     // every tick while s3m_slide_on
void step_s3m_portamento(int track);                       // every tick while s3m_porta_on
void step_tremor(int track);                               // later ticks while tremor_on
void step_multi_retrigger(int track);                      // later ticks while multi_retrig_on

// A cell whose note is negative: -1 note cut, -2 key off.
void handle_note_off(int track, int note);
// A cell whose volume-column byte is above 15 (S3M volume + 16 or the XM coding);
// note = the cell's note (0 = none).
void run_volume_column(int track, int volume_column, int note);

// Keeps the S3M effects' code resident (a no-op lock on this platform).
void lock_s3m_effect_code();

#endif
