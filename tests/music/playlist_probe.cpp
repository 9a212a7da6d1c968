// Test program: the game's music control on the real drivers: plays music.lst from one entry on while it waits for a key.
//
//   playlist_probe ORDER FIRST [MUSIC_VOLUME]
//
// ORDER is the music order setting (-1 in order, 0 at random), FIRST the entry
// to start with, MUSIC_VOLUME the music volume setting (default 255). The
// sound system is installed as the game does it. Prints the playlist check's
// lines, "playing a module" or "playing an mp3" once the first song has
// started, and "key XXXX" with readkey's value when a key came.
#include "amp.h"
#include "kaplo.h"
#include "music.h"
#include "settings.h"
#include "sound.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        return 1;
    install_timer();
    install_keyboard();
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0)
        return 1;
    // The game's own installation, as with 16 voices set in the options.
    voice_count = 16;
    if (install_game_sound() != 1)
        return 1;
    if (open_music_player(voice_count - 4) != 1 || !install_amp())
        return 1;
    if (argc > 3)
        set_music_master_volume(atoi(argv[3]));
    music_order = atoi(argv[1]);
    check_music_list();
    music_index = atoi(argv[2]);
    play_music_entry(music_index);
    printf("playing %s\n", music_kind == MUSIC_MP3 ? "an mp3" : "a module");
    int key = wait_key_with_music();
    printf("key %04x\n", key);
    return 0;
}
