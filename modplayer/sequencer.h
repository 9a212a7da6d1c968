// The sequencer: the timer callback that plays the current module one tick per call, and its row commands.
#ifndef ZELTO_MODPLAYER_SEQUENCER_H
#define ZELTO_MODPLAYER_SEQUENCER_H

// The timer callback: advances the current module by one tick.
void player_timer_tick();

// Row-pass commands.
void request_position_jump(int param);        // command 11
void request_pattern_break(int param);        // command 13
void set_speed_or_tempo(int param);           // command 15
void handle_pattern_loop(int track, int param); // command 14, 0x60..0x6F
void step_note_delay(int track);

// Timer period (in 1/1193181 s units) for a tempo at the current
// tempo_percent; a tempo too small for a valid rate counts as the slowest
// valid one, so no division by zero can happen.
long compute_tick_period(int tempo);
// (Re)installs player_timer_tick at the rate of playback_state's tempo and
// tempo_percent; the result of install_int_ex. Safe from inside the tick.
int install_player_tick();

void lock_tick_code_and_state();

#endif
