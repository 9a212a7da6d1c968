// MP3 player: MPEG-1/2 audio Layers II and III decoded by libmpg123 into one Allegro audio stream.
#ifndef ZELTO_PLATFORM_AMP_H
#define ZELTO_PLATFORM_AMP_H

// Get the decoder ready, once at start-up: non-zero when it is, 0 on failure.
int install_amp(void);

// Open the file and start playing it (loop is accepted and ignored: a song
// plays once). Non-zero when it plays; 0 when it cannot be played, and then
// nothing is loaded.
int load_amp(const char *path, int loop);

// Decode as much as the audio stream has room for. -1 when no song is loaded
// or the loaded song has been heard to its end; any other value while it plays.
int run_amp(void);

// Move playback by a signed number of frames from the current position; a
// target before the start means the start.
void seek_amp_rel(int frames);

// Stop the output and close the song. Harmless when nothing is loaded.
void unload_amp(void);

// Sample rate (Hz) and samples per frame of the loaded song.
extern int amp_samprat;
extern int amp_pollsize;

#endif
