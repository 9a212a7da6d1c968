// Test helpers for the effects: small modules built in memory, played tick by tick without the timer.
#ifndef ZELTO_TESTS_EFFECT_FIXTURE_H
#define ZELTO_TESTS_EFFECT_FIXTURE_H

#include "kaplo.h"
#include "playstate.h"
#include "testkit.h"

#include <functional>
#include <vector>

// Frequency-coded note whose period is 1712 with c2spd 8363 (Protracker C-2, period 428).
enum { NOTE_C = 3579546 / 428 };

// Modules come from the player tests' make_test_module and set_cell.

// Opens the player on a silent driver and starts the module playing once;
// the test then calls player_timer_tick by hand.
void start_test_module(KAPLO *module);
// Stops and frees a module started by start_test_module.
void finish_test_module(KAPLO *module);

// Calls player_timer_tick n times and records probe() after each call.
std::vector<int> play_ticks(int n, const std::function<int()> &probe);

// Clears all 64 track records to their start values (shifts, c2spd 8363)
// and the playback position, for tests that call the routines directly.
void reset_test_tracks();

#endif
