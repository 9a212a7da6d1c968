// The sound system's installation, at start-up and from the options menu, and the mixer's level for the song that plays.
#ifndef ZELTO_GAME_SOUND_H
#define ZELTO_GAME_SOUND_H

// Installs the sound system for voice_count voices: a sound card when one is
// found, else the library's silent driver (a silent driver found by
// autodetection counts as no card). 1 with a card, 0 without, -1 when not
// even the silent driver installs. The mixer's level is set for the song
// that plays (set_song_mixing).
int install_game_sound(void);

// Allegro's per-voice scaling for the number of voices a song sounds at once
// (a module's channels, held to the player's voices; 1 for an MP3's stream).
int pick_voice_scale(int voices);

// Sets the mixer's per-voice level for a song of that many voices. Allegro
// 4.4 takes a new scaling at once, under its mixer lock.
void set_song_mixing(int voices);

#endif
