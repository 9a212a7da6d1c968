// The music playlist music.lst and the music control every loop and key wait uses.
#ifndef ZELTO_GAME_MUSIC_H
#define ZELTO_GAME_MUSIC_H

#include <cstdint>
#include <cstdio>

struct KAPLO;

// Size of every playlist line buffer: one read takes at most 499 characters.
enum { MUSIC_LINE_SIZE = 500 };

// What plays now: nothing, a module through the module player, an MP3.
enum { MUSIC_NONE = 0, MUSIC_MODULE = 1, MUSIC_MP3 = 2 };

extern int32_t music_kind;      // MUSIC_NONE, MUSIC_MODULE or MUSIC_MP3
extern int32_t music_index;     // current playlist entry, from 0
extern int32_t music_count;     // entries in music.lst, set by check_music_list
extern KAPLO *loaded_module;    // module loaded by play_music_file, or null

// Read one line of at most n - 1 characters, skip its leading spaces and copy
// the rest (line end included) into destination, which holds n characters.
// A carriage return and line feed pair reads as one line feed, as a text-mode
// read on DOS gives it. Gives an empty text when nothing is left to read.
void read_trimmed_line(char *destination, int n, FILE *file);

// Number of entries in music.lst, or -1 when it cannot be opened.
int32_t count_music_entries(void);

// Copy entry k of music.lst (without its line end) into buffer, which holds
// at least MUSIC_LINE_SIZE characters: 1, or -1 when it cannot be opened.
int get_music_entry(char *buffer, int32_t k);

// Start-up check of the playlist, in text mode: ends the program on a fault,
// sets music_count and picks a random first entry.
void check_music_list(void);

// Stop what plays and start the file: an MP3 by its extension, any other file
// (or an MP3 the decoder refuses) through the module player. The loop flag
// goes to the module player only. Ends the program when neither can play it.
void play_music_file(const char *path, int loop);

// Play entry k of music.lst once.
void play_music_entry(int32_t k);

// Move to the next entry by the music order setting (in order or at random)
// and play it.
void advance_playlist(void);

// Step to the next entry (wrapping to 0) or the previous one (wrapping to the
// last) and play it, whatever the music order.
void play_following_music(void);
void play_preceding_music(void);

// Move the current song back or forward: ten seconds of an MP3, one order of a
// module.
void rewind_music(void);
void forward_music(void);

// -1 while a song plays, 0 when it has ended or nothing plays. Feeds the MP3
// decoder as much as its output takes.
int is_music_playing(void);

// Wait for a key while the music goes on (an ended song is followed by the
// next entry); gives readkey's value, (scan code << 8) | ASCII code.
int wait_key_with_music(void);

#endif
