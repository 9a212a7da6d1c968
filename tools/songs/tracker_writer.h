// A song as note data and sampled instruments, and its writers for MOD and S3M files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum { SONG_ROWS = 64, NOTE_NONE = 0, NOTE_CUT = -1 };

// Effects in a form both file formats can express.
enum SONG_EFFECT {
  FX_NONE,
  FX_SPEED,           // ticks per row, 1..31
  FX_TEMPO,           // beats per minute, 32..255
  FX_VOLUME_SLIDE,    // high nibble up, low nibble down (only one of them non-zero, neither 15)
  FX_ARPEGGIO,        // high nibble and low nibble: semitones above the note (non-zero)
  FX_VIBRATO,         // high nibble speed, low nibble depth (both non-zero)
  FX_PATTERN_BREAK,   // to row 0 of the next order
};

struct SONG_CELL {
  int note = NOTE_NONE;  // NOTE_NONE, NOTE_CUT, or 1 + 12 x octave + semitone (middle C: octave 4)
  int instrument = 0;    // 1-based, 0 = none
  int volume = -1;       // 0..64, -1 = none
  SONG_EFFECT effect = FX_NONE;
  int param = 0;
};

struct SONG_INSTRUMENT {
  std::string name;
  std::vector<int8_t> data;  // signed 8-bit, an even number of frames
  int loop_start = 0;        // in frames
  int loop_length = 0;       // in frames, 0 = no loop
  int volume = 64;
  int c2spd = 8363;          // rate that plays middle C (S3M); a MOD plays middle C at 8363 Hz
};

struct SONG {
  std::string title;
  int channels = 4;
  int speed = 6;
  int tempo = 125;
  std::vector<int> channel_pan;               // 0..15 per channel (S3M only)
  std::vector<std::vector<SONG_CELL>> patterns;  // SONG_ROWS x channels cells each, row by row
  std::vector<int> orders;
  std::vector<SONG_INSTRUMENT> instruments;
};

int make_note(int octave, int semitone);
// Adds an empty pattern and returns its number.
int add_pattern(SONG &s);
SONG_CELL &get_cell(SONG &s, int pattern, int row, int channel);

// The file bytes; an empty result (with a message on stderr) when the song does not fit
// the format (a note out of its range, too many samples or channels, ...).
std::vector<uint8_t> make_mod_file(const SONG &s);
std::vector<uint8_t> make_s3m_file(const SONG &s);
