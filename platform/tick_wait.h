// Waiting for the next tick or a key: the main thread's waits sleep until one of them comes.
#ifndef ZELTO_PLATFORM_TICK_WAIT_H
#define ZELTO_PLATFORM_TICK_WAIT_H

// Longest sleep of one wait, in milliseconds: a safety net, a little over one
// tick of 60 Hz, so that a program without ticks still looks as often.
enum { TICK_WAIT_LIMIT_MS = 20 };

// Called by a timer callback at each of its ticks, ticks_per_second times a
// second. Safe on Allegro's timer thread: it neither allocates nor locks,
// and it makes a system call only for a wait whose tick is late.
void note_tick(int ticks_per_second);

// Main thread only. Comes back at the first tick or key event (a press or a
// release) after the previous call came back: at once when one has come
// meanwhile, else it sleeps. It may come back early (after
// TICK_WAIT_LIMIT_MS at most), so callers wait in a loop that checks what
// they wait for. The first call after install_keyboard chains a keyboard
// callback in front of the one in place.
void wait_for_tick_or_key(void);

#endif
