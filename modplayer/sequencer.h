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

// -1 while the song is played without sound (survey.h): the tick then
// leaves the timer's rate alone. Changed only under the player's lock.
extern int silent_run;

void lock_tick_code_and_state();

// What the last tick handed to each track's voice, kept for tracing and
// tests (the library's voice getters report nothing on a silent driver).
struct VOICE_OUTPUT {
    int touched;     // -1 when this tick's output reached the voice
    int started;     // -1 when this tick (re)started the sample
    int sample;      // 0-based sample the voice plays (last started), -1 none yet
    int frequency;   // last frequency sent, 0 = none yet
    int volume;      // last voice volume sent 0..255
    int pan;         // last voice pan sent 0..255
    int position;    // last position set by a sample offset, -1 none this tick
};
extern VOICE_OUTPUT voice_output[64];

#endif
