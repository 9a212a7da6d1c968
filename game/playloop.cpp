// The tick counters and the play loop of one game.
#include "playloop.h"

PLAYER_TICKS tick_counters[2];
int resume_pending = 0;
int resume_players = 0;
int resume_background = -1;

void count_ticks(void)
{
    for (PLAYER_TICKS &t : tick_counters) {
        t.tick_left.fetch_add(1, std::memory_order_relaxed);
        t.tick_right.fetch_add(1, std::memory_order_relaxed);
        t.tick_drop.fetch_add(1, std::memory_order_relaxed);
        t.tick_rotate_cw.fetch_add(1, std::memory_order_relaxed);
        t.tick_rotate_ccw.fetch_add(1, std::memory_order_relaxed);
        t.tick_gravity.fetch_add(1, std::memory_order_relaxed);
    }
}

void count_ticks_end(void)
{
}

void copy_ticks(PLAYER_TICKS *destination, const PLAYER_TICKS *source)
{
    destination->tick_left.store(source->tick_left.load());
    destination->tick_right.store(source->tick_right.load());
    destination->tick_drop.store(source->tick_drop.load());
    destination->tick_rotate_cw.store(source->tick_rotate_cw.load());
    destination->tick_rotate_ccw.store(source->tick_rotate_ccw.load());
    destination->tick_gravity.store(source->tick_gravity.load());
}

void reset_ticks(void)
{
    static const PLAYER_TICKS zero;
    copy_ticks(&tick_counters[0], &zero);
    copy_ticks(&tick_counters[1], &zero);
}

void save_ticks(PLAYER_TICKS saved[2])
{
    copy_ticks(&saved[0], &tick_counters[0]);
    copy_ticks(&saved[1], &tick_counters[1]);
}

void restore_ticks(const PLAYER_TICKS saved[2])
{
    copy_ticks(&tick_counters[0], &saved[0]);
    copy_ticks(&tick_counters[1], &saved[1]);
}

void play_game(int player_count, int level, int height)
{
}
