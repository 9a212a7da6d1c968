// The music playlist music.lst and the music control every loop and key wait uses.
#include "music.h"

int32_t music_kind = MUSIC_NONE;
int32_t music_index = 0;
int32_t music_count = 0;
KAPLO *loaded_module = nullptr;

void read_trimmed_line(char *destination, int n, FILE *file) { if (n > 0) destination[0] = 0; }
int32_t count_music_entries(void) { return -1; }
int get_music_entry(char *buffer, int32_t k) { buffer[0] = 0; return -1; }
void check_music_list(void) {}
void play_music_file(const char *path, int loop) {}
void play_music_entry(int32_t k) {}
void advance_playlist(void) {}
void play_following_music(void) {}
void play_preceding_music(void) {}
void rewind_music(void) {}
void forward_music(void) {}
int is_music_playing(void) { return 0; }
int wait_key_with_music(void) { return 0; }
