// Songs for the level tests (MOD, S3M and XM of any channel count, MP3s) and their renders by the reference players.
#ifndef ZELTO_TESTS_LEVEL_SONGS_H
#define ZELTO_TESTS_LEVEL_SONGS_H

#include "harness.h"

#include <string>

enum LEVEL_FORMAT { LEVEL_MOD, LEVEL_S3M, LEVEL_XM };

// A module of one pattern: rows 0-7 are silent, then the first `sounding`
// tracks each play one note of a chord (every track
// another pitch) on a looped 32-frame cycle at one volume, until row 31 ends
// the song (about 3.8 s at speed 6, tempo 125). Pans are the format's
// defaults: MOD left, right, right, left; S3M channels alternately left and
// right; XM centred.
struct LEVEL_SONG {
    LEVEL_FORMAT format;
    int channels;
    int sounding;
    int volume = 64;             // 0..64
    bool square = false;         // square cycles at full scale, in place of sines
    int master_volume = 0xB0;    // S3M header byte: bit 7 stereo, bits 0-6 the mixing level
};
std::string make_level_song(const LEVEL_SONG &song);
// The file name the song is stored under ("mod8.mod", "s3m16.s3m", "xm32.xm").
std::string name_level_song(const LEVEL_SONG &song);

// What the reference player makes of a file: openmpt123 for a module, lame's
// decoder for an MP3 (by the name's extension), at 44100 Hz, unclipped where
// the player can tell. Empty when the player fails.
AUDIO render_reference(const std::string &path);

// Decibels of a level against another.
double compare_levels_db(double level, double reference);

#endif
