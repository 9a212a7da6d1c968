// Test program: plays one module file once through the configured Allegro sound driver, then exits.
#include "kaplo.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: hear_module FILE\n");
        return 2;
    }
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0 || install_timer() != 0) {
        printf("no library: %s\n", allegro_error);
        return 3;
    }
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) {
        printf("no sound: %s\n", allegro_error);
        return 3;
    }
    if (open_music_player(8) != 1) {
        printf("no player: %s\n", module_error_text);
        return 4;
    }
    KAPLO *module = load_music_module(argv[1]);
    if (!module) {
        printf("no module: %s\n", module_error_text);
        return 5;
    }
    printf("playing %s\n", digi_driver->name);
    fflush(stdout);
    start_module_playback(module, 0);
    // The song ends by itself; 60 s is far beyond any test song.
    for (int waited = 0; check_module_playing() == -1 && waited < 60000; waited += 5)
        rest(5);
    int ended = check_module_playing() == 0;
    rest(300); // let the mixer write the tail
    free_music_module(module);
    printf(ended ? "ended\n" : "still playing\n");
    return ended ? 0 : 6;
}
