// Helpers that write note lines, drum grids and chords into a song's patterns.
#pragma once
#include "tracker_writer.h"

// Parses "C5", "F#4", "Bb3" into a song note; NOTE_NONE when it is no note name.
int parse_note(const char *text);

// Writes a line of tokens "NOTE:ROWS" from `row` on: "E5:4" plays E5 and holds it four
// rows, "-:4" holds whatever sounds, "r:4" silences the channel. Notes of `vibrato_from`
// rows or more get vibrato after their first rows (0 = none). Returns the row after the line.
int place_line(SONG &s, int pattern, int channel, int row, const char *line, int instrument,
               int volume, int vibrato_from);

// One drum voice in a grid: the character, its instrument, the note it is played at and
// its volume.
struct DRUM_KEY {
  char symbol;
  int instrument;
  const char *note;
  int volume;  // -1: the instrument's own
};

// Writes a grid of one character per row ('.' = nothing) from row 0 on; the grid repeats
// until the pattern is full.
void place_drums(SONG &s, int pattern, int channel, const char *grid, const DRUM_KEY *keys, int key_count);

// A chord in a bar: root note and the two arpeggio steps above it in semitones.
struct CHORD {
  const char *root;
  int third;
  int fifth;
};

// Plays `chord` in the bar starting at `row` (16 rows) with the arpeggio effect, on the
// rows that `rhythm` marks with 'x' (held on '-', silenced on '.').
void place_arpeggio_bar(SONG &s, int pattern, int channel, int row, const CHORD &chord, const char *rhythm,
                        int instrument, int volume);

// Copies a channel's notes into another channel `delay` rows later at a lower volume.
void place_echo(SONG &s, int pattern, int from_channel, int to_channel, int delay, int volume);
