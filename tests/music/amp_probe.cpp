// Test program: plays one MP3 through the MP3 player on the real sound driver, pumping it like a game loop.
//
//   amp_probe FILE [PUMP_MS] [SEEK_AT_MS SEEK_FRAMES] [REINSTALL_AT_MS]
//
// Prints "loaded RATE SPF" or "refused", then "ended MS" when the player
// reports the end. PUMP_MS is the sleep between two run_amp calls (default 1,
// as the game's loops). At REINSTALL_AT_MS the sound system is removed and
// installed again, as the options menu does for a new number of voices, and
// four of its eight voices are taken at once, as the module player does; at the end the
// probe prints "voices kept" when they are all still its own. Exit status: 0
// ended, 2 refused, 3 did not end in time.
#include "amp.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
    int pump_ms = argc > 2 ? atoi(argv[2]) : 1;
    int seek_at_ms = argc > 4 ? atoi(argv[3]) : -1;
    int seek_frames = argc > 4 ? atoi(argv[4]) : 0;
    int reinstall_at_ms = argc > 5 ? atoi(argv[5]) : -1;
    SAMPLE *silence = create_sample(8, 0, 1000, 16);
    int voices[4];

    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        return 1;
    install_timer();
    reserve_voices(8, -1);
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) < 0)
        install_sound(DIGI_NONE, MIDI_NONE, nullptr);
    if (!install_amp())
        return 1;
    if (!load_amp(argv[1], 0)) {
        printf("refused\n");
        return 2;
    }
    printf("loaded %d %d\n", amp_samprat, amp_pollsize);

    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (seek_at_ms >= 0 && elapsed >= seek_at_ms) {
            seek_amp_rel(seek_frames);
            printf("seek %d at %ld\n", seek_frames, elapsed);
            seek_at_ms = -1;
        }
        if (reinstall_at_ms >= 0 && elapsed >= reinstall_at_ms) {
            remove_sound();
            reserve_voices(8, -1);
            install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
            for (int &voice : voices)
                voice = allocate_voice(silence);
            printf("reinstalled at %ld\n", elapsed);
            reinstall_at_ms = -2;
        }
        if (run_amp() == -1) {
            printf("ended %ld\n", elapsed);
            break;
        }
        if (elapsed > 60000)
            return 3;
        rest(pump_ms);
    }
    unload_amp();
    if (reinstall_at_ms == -2) {
        int kept = 1;
        for (int voice : voices)
            kept &= voice >= 0 && voice_check(voice) == silence;
        printf(kept ? "voices kept\n" : "voices lost\n");
        for (int voice : voices)
            deallocate_voice(voice);
    }
    destroy_sample(silence);
    // Some silence after the end, so that the capture shows where sound stopped.
    rest(300);
    return 0;
}
