// The sound system's installation, at start-up and from the options menu, at the mixer's one level for every voice.
#ifndef ZELTO_GAME_SOUND_H
#define ZELTO_GAME_SOUND_H

// Installs the sound system for voice_count voices: a sound card when one is
// found, else the library's silent driver (a silent driver found by
// autodetection counts as no card). 1 with a card, 0 without, -1 when not
// even the silent driver installs. Every voice, whatever it plays, is
// mixed at one per-voice level.
int install_game_sound(void);

#endif
