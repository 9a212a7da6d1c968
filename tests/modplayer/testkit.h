// Small modules built in memory for player tests, and the player driven tick by tick on a silent driver.
#ifndef ZELTO_TESTS_MODPLAYER_TESTKIT_H
#define ZELTO_TESTS_MODPLAYER_TESTKIT_H

#include "kaplo.h"
#include "playstate.h"
#include "sequencer.h"
#include "trace.h"

#include <string>

// A module without instruments: channels tracks, pattern_count patterns of
// rows rows (all empty), orders 0, 1, 2, ... over every pattern, speed 6,
// tempo 125, global volume 64, MOD pans, and sample_count samples of
// sample_length frames (volume 64, 8363 Hz, a square wave, no loop). Built
// with alloc_zeroed so free_music_module releases it.
KAPLO *make_test_module(int channels, int pattern_count, int rows, int sample_count, int sample_length = 1000);

// Writes one cell.
void set_cell(KAPLO *m, int pattern, int row, int channel, int sample, int note, int command = 0, int param = 0,
              int volume_column = 0);

// The frequency-coded note of an Amiga period, as the MOD loader makes it.
int mod_note(int amiga_period);

// Makes the player open on voices (closing it first when it is open) with a
// silent driver; fails the test when that is impossible.
void reopen_test_player(int voices);

// Calls the tick n times.
void run_ticks(int n);

// Module files built byte by byte: a big-endian 16-bit value at a place, a
// 4-byte MOD cell (pattern 0 at offset 1084 of a 31-sample MOD), and a file
// of the test's own under /tmp (its path; the test removes it).
void put_be16(std::string &bytes, size_t at, int value);
void put_mod_cell(std::string &mod, int channels, int row, int channel, int sample, int period, int effect, int param);
std::string write_test_file(const char *tag, const std::string &bytes);

#endif
