// The floor of the library: the game's Allegro set-up (X11 graphics at 640 x 480 and 16 bits, keyboard, silent sound, a 60 Hz and a 50 Hz timer) with a main thread that only sleeps.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static volatile int ticks_60 = 0;
static volatile int ticks_50 = 0;

static void count_60(void) { ticks_60 = ticks_60 + 1; }
static void count_50(void) { ticks_50 = ticks_50 + 1; }

int main(void)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        return 2;
    install_timer();
    install_keyboard();
    install_sound(DIGI_NONE, MIDI_NONE, nullptr);
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0)
        return 3;
    // The game's play tick and the module player's tick at 125 BPM.
    install_int_ex(count_60, BPS_TO_TIMER(60));
    install_int_ex(count_50, BPS_TO_TIMER(50));
    printf("ready\n");
    for (;;)
        sleep(1);
}
