// Test helpers for the effects: small modules built in memory, played tick by tick without the timer.
#ifndef ZELTO_TESTS_EFFECT_FIXTURE_H
#define ZELTO_TESTS_EFFECT_FIXTURE_H

#include "kaplo.h"
#include "playstate.h"

#include <functional>
#include <vector>

// Frequency-coded note whose period is 1712 with c2spd 8363 (Protracker C-2, period 428).
enum { NOTE_C = 3579546 / 428 };

// A module without instruments: speed 6, tempo 125, global volume 64, the
// given patterns in order, each of `rows` rows of `channels` empty cells,
// and `samples` samples of 8 frames (volume 64, c2spd 8363, no loop).
KAPLO *build_test_module(int channels, int rows, int patterns, int samples = 2);
void put_cell(KAPLO *module, int pattern, int row, int channel, int sample, int note,
              int volume_column, int command, int param);

// Opens the player once (no display, no sound device) and starts the module
// playing once; the test then calls player_timer_tick by hand.
void start_test_module(KAPLO *module);
// Stops and frees a module started by start_test_module.
void finish_test_module(KAPLO *module);

// Calls player_timer_tick n times and records probe() after each call.
std::vector<int> play_ticks(int n, const std::function<int()> &probe);

// Clears all 64 track records to their start values (shifts, c2spd 8363)
// and the playback position, for tests that call the routines directly.
void reset_test_tracks();

#endif
