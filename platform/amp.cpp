// MP3 player: MPEG-1/2 audio Layers II and III decoded by libmpg123 into one Allegro audio stream.
#include "amp.h"

int amp_samprat = 0;
int amp_pollsize = 0;

int install_amp(void) { return 1; }
int load_amp(const char *path, int loop) { return 0; }
int run_amp(void) { return -1; }
void seek_amp_rel(int frames) {}
void unload_amp(void) {}
