// Writes melodies, drum grids, arpeggio chords and echoes into song patterns.
#include "score.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Text notation is turned into cells of a song pattern. parse_note gives the number for a note
// name, and the placing functions store it through get_cell, setting only the fields they need. A
// malformed melody token or chord root ends the program with a message. place_echo reads what its
// source channel already holds, so the melody must be placed first.
int parse_note(const char *text) {
  static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = (char)toupper((unsigned char)text[0]);
  if (letter < 'A' || letter > 'G') return NOTE_NONE;
  int semi = semitones[letter - 'A'];
  const char *p = text + 1;
  if (*p == '#') semi++, p++;
  else if (*p == 'b') semi--, p++;
  if (!isdigit((unsigned char)*p)) return NOTE_NONE;
  int octave = *p - '0';
  // Octaves start at C, so a flat or sharp can cross into the neighbouring one: Cb4 becomes B3 and
  // B#4 becomes C5.
  if (semi < 0) semi += 12, octave--;
  if (semi > 11) semi -= 12, octave++;
  return make_note(octave, semi);
}

static void fail_score(const char *what, const char *token) {
  fprintf(stderr, "bad %s in a song line: \"%s\"\n", what, token);
  exit(1);
}

int place_line(SONG &s, int pattern, int channel, int row, const char *line, int instrument,
               int volume, int vibrato_from) {
  std::string text(line);
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') at++;
    if (at >= text.size()) break;
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(at, end - at);
    at = end;
    size_t colon = token.find(':');
    if (colon == std::string::npos) fail_score("token", token.c_str());
    std::string what = token.substr(0, colon);
    int rows = atoi(token.c_str() + colon + 1);
    // atoi gives 0 when no number follows the colon, which is refused here too. Checking before
    // any write keeps the token inside the pattern.
    if (rows < 1 || row + rows > SONG_ROWS) fail_score("length", token.c_str());
    if (what == "r") {
      get_cell(s, pattern, row, channel).volume = 0;
    } else if (what != "-") {
      int note = parse_note(what.c_str());
      if (note == NOTE_NONE) fail_score("note", token.c_str());
      SONG_CELL &c = get_cell(s, pattern, row, channel);
      c.note = note;
      c.instrument = instrument;
      c.volume = volume;
      // Vibrato starts on the note's fourth row: a six-row note at row 0 gets it on rows 3 to 5.
      if (vibrato_from > 0 && rows >= vibrato_from)
        for (int r = row + 3; r < row + rows; r++) {
          SONG_CELL &v = get_cell(s, pattern, r, channel);
          v.effect = FX_VIBRATO;
          v.param = 0x42;
        }
    }
    row += rows;
  }
  return row;
}

void place_drums(SONG &s, int pattern, int channel, const char *grid, const DRUM_KEY *keys, int key_count) {
  int n = (int)strlen(grid);
  for (int r = 0; r < SONG_ROWS && n > 0; r++) {
    // A 16-character grid starts again at row 16. An empty one never gets here, which also avoids
    // a division by zero.
    char ch = grid[r % n];
    for (int k = 0; k < key_count; k++)
      if (keys[k].symbol == ch) {
        SONG_CELL &c = get_cell(s, pattern, r, channel);
        c.note = parse_note(keys[k].note);
        c.instrument = keys[k].instrument;
        c.volume = keys[k].volume;
      }
  }
}

void place_arpeggio_bar(SONG &s, int pattern, int channel, int row, const CHORD &chord, const char *rhythm,
                        int instrument, int volume) {
  int root = parse_note(chord.root);
  if (root == NOTE_NONE) fail_score("chord root", chord.root);
  int n = (int)strlen(rhythm);
  for (int r = 0; r < 16 && r < n && row + r < SONG_ROWS; r++) {
    SONG_CELL &c = get_cell(s, pattern, row + r, channel);
    if (rhythm[r] == 'x') {
      c.note = root;
      c.instrument = instrument;
      c.volume = volume;
    }
    if (rhythm[r] == 'x' || rhythm[r] == '-') {
      c.effect = FX_ARPEGGIO;
      // Each step takes four bits, so both must be 0..15: 4 and 7 give 0x47.
      c.param = (chord.third << 4) | chord.fifth;
    }
    // Only the first '.' after a sounding row silences the channel; one at the start of the bar
    // leaves an earlier note alone.
    if (rhythm[r] == '.' && r > 0 && rhythm[r - 1] != '.') c.volume = 0;
  }
}

void place_echo(SONG &s, int pattern, int from_channel, int to_channel, int delay, int volume) {
  // Notes in the last delay rows have no room for an echo and are dropped, not carried into the
  // next pattern.
  for (int r = 0; r + delay < SONG_ROWS; r++) {
    const SONG_CELL &c = get_cell(s, pattern, r, from_channel);
    SONG_CELL &e = get_cell(s, pattern, r + delay, to_channel);
    if (c.note > 0) {
      e.note = c.note;
      e.instrument = c.instrument;
      e.volume = volume;
    } else if (c.volume == 0) {
      e.volume = 0;
    }
  }
}
