// Test program: plays one module file once through the configured Allegro sound driver, or stresses the player's lock.
#include "kaplo.h"
#include "playstate.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Three seconds of interface calls from the main thread while the real
// timer thread plays (and, through tempo commands, reinstalls itself): a
// deadlock or a crash ends the test by its time-out or signal.
static int stress_player(const char *path)
{
    KAPLO *module = load_music_module(path);
    if (!module) {
        printf("no module: %s\n", module_error_text);
        return 5;
    }
    long long rounds = 0;
    for (int elapsed = 0; elapsed < 3000; rounds++) {
        start_module_playback(module, rounds % 2 ? -1 : 0);
        rest(1);
        skip_to_next_order();
        set_tempo_percent(50 + (int)(rounds % 150));
        flip_playback_pause();
        flip_playback_pause();
        set_music_master_volume((int)(rounds % 256));
        jump_to_order((int)(rounds % 3));
        rest(rounds % 3 == 0 ? 2 : 0);
        if (rounds % 4 == 0)
            halt_module_playback();
        if (rounds % 25 == 24) {
            // No voice may keep a sample of a module once it is freed.
            const SAMPLE *first = module->samples, *end = module->samples + module->sample_count;
            free_music_module(module);
            for (int i = 0; i < 64; i++) {
                const SAMPLE *held = owned_voices[i] >= 0 ? voice_check(owned_voices[i]) : nullptr;
                if (held >= first && held < end) {
                    printf("voice %d still holds a freed sample\n", i);
                    return 7;
                }
            }
            module = load_music_module(path);
            if (!module) {
                printf("reload failed: %s\n", module_error_text);
                return 5;
            }
        }
        elapsed += 1 + (rounds % 3 == 0 ? 2 : 0);
    }
    free_music_module(module);
    close_music_player();
    printf("stress done after %lld rounds\n", rounds);
    return 0;
}

int main(int argc, char **argv)
{
    int stress = argc == 3 && !strcmp(argv[1], "--stress");
    if (argc != 2 && !stress) {
        fprintf(stderr, "usage: hear_module [--stress] FILE\n");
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
    if (stress)
        return stress_player(argv[2]);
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
