// The 60 Hz tick counters, suspension state and the play loop of one game.
#ifndef ZELTO_GAME_PLAYLOOP_H
#define ZELTO_GAME_PLAYLOOP_H

#include <atomic>
#include <stdint.h>

// One player's six counters in ticks of 1/60 s. The tick callback runs on
// Allegro's timer thread, so each counter is atomic.
struct PLAYER_TICKS {
    std::atomic<int32_t> tick_left{0};
    std::atomic<int32_t> tick_right{0};
    std::atomic<int32_t> tick_drop{0};
    std::atomic<int32_t> tick_rotate_cw{0};
    std::atomic<int32_t> tick_rotate_ccw{0};
    std::atomic<int32_t> tick_gravity{0};
};

// The rate of count_ticks.
enum { TICKS_PER_SECOND = 60 };

extern PLAYER_TICKS tick_counters[2];

extern int resume_pending;      // -1 while a suspended game waits to be resumed
extern int resume_players;      // players of the current or suspended game
extern int resume_background;   // picture of the suspended game

// Timer callback, 60 calls a second: raises all twelve counters and notes
// the tick for wait_for_tick_or_key.
void count_ticks(void);
// End marker of count_ticks for the code locking at start-up.
void count_ticks_end(void);

void reset_ticks(void);
void copy_ticks(PLAYER_TICKS *destination, const PLAYER_TICKS *source);
// Both players' counters, kept around slow work so that its time does not count.
void save_ticks(PLAYER_TICKS saved[2]);
void restore_ticks(const PLAYER_TICKS saved[2]);

// One player's step of a pass: input, rotation, gravity and soft drop, and
// the lock when the piece can fall no further.
void step_player(int p, int player_count);
// A piece that can fall no further: into the field, rows, score, the next piece, level, top-out.
void lock_piece(int p, int player_count);
// Draws the player's changed cells, falling piece included, on the screen.
void draw_player_pass(int p);

// Plays one game (or resumes the suspended one); returns when it is over or suspended.
void play_game(int player_count, int level, int height);

#endif
