// Test program for the terminal console: echoes getch codes, ends in the ways the game can end.
//
// Modes (first argument):
//   keys     print "ready", then the code of every getch as "<n>;" until 'q'
//            (exit 0); 'A' calls abort()
//   fatal    print "ready", wait for one key, print an error line and exit(1)
//   allegro  install Allegro (it puts in its own signal handlers), wait for
//            one terminal key, print "ready", then wait for a signal
//   guarded  the same, with guard_terminal called again after Allegro
//   window   a 640 x 480 picture (blue, a red square at 100..199 x 50..149);
//            prints "held <game key code>;" for every key pressed and
//            "typed <character>;" for every key buffered; Esc ends
//   tone     sound as the game installs it (64 voices, DIGI_AUTODETECT, then
//            DIGI_NONE), a looped 440 Hz sine; a terminal key ends
//   numlock  turn_num_lock_off, print "done", wait for a terminal key
#include <allegro.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "conio.h"
#include "keycodes.h"
#include "numlock.h"

#include <math.h>

static int run_keys(void)
{
    _setcursortype(_NOCURSOR);
    cprintf("ready\r\n");
    for (;;) {
        int c = getch();
        cprintf("%d;", c);
        if (c == 'q')
            return 0;
        if (c == 'A')
            abort();
    }
}

static int run_fatal(void)
{
    _setcursortype(_NOCURSOR);
    textcolor(WHITE);
    textbackground(BLUE);
    cprintf("ready\r\n");
    getch();
    printf("\n\n\nError : probe failure\n");
    exit(1);
}

static int run_allegro(bool guard_again)
{
    _setcursortype(_NOCURSOR);
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
        printf("Error : no display\n");
        return 1;
    }
    if (guard_again)
        guard_terminal();
    install_timer();
    cprintf("waiting\r\n");
    read_terminal_key();
    cprintf("ready\r\n");
    for (;;)
        rest(1);
}

// The game code whose Allegro key this is, through the game's own table; 0
// for a key no game code names.
static int game_code_of_allegro_key(int allegro_code)
{
    for (int game = 1; game < GAME_KEY_COUNT; game++)
        if (allegro_key_from_game(game) == allegro_code)
            return game;
    return 0;
}

static int run_window(void)
{
    install_allegro(SYSTEM_AUTODETECT, &errno, atexit);
    install_timer();
    install_keyboard();
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0) {
        printf("Error : no graphics mode\n");
        return 1;
    }
    clear_to_color(screen, makecol(0, 0, 255));
    rectfill(screen, 100, 50, 199, 149, makecol(255, 0, 0));
    printf("window\n");
    static char was_held[KEY_MAX];
    for (;;) {
        for (int k = 1; k < KEY_MAX; k++) {
            if (key[k] && !was_held[k])
                printf("held %d;", game_code_of_allegro_key(k));
            was_held[k] = key[k];
        }
        if (key[KEY_ESC])
            return 0;
        while (keypressed())
            printf("typed %c;", readkey() & 0xff);
        rest(1);
    }
}

static int run_tone(void)
{
    install_allegro(SYSTEM_AUTODETECT, &errno, atexit);
    install_timer();
    reserve_voices(64, -1);
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) == 0) {
        printf("sound: %s\n", digi_driver->desc);
    } else {
        reserve_voices(-1, -1);
        printf("no sound card; fallback %s\n", install_sound(DIGI_NONE, MIDI_NONE, NULL) == 0 ? "ok" : "failed");
    }
    SAMPLE *tone = create_sample(16, 0, 44100, 44100);
    unsigned short *data = (unsigned short *)tone->data;
    for (int i = 0; i < 44100; i++)
        data[i] = (unsigned short)(32768 + lround(16000 * sin(2 * M_PI * 440 * i / 44100.0)));
    play_sample(tone, 255, 128, 1000, 1);
    printf("playing\n");
    read_terminal_key();
    return 0;
}

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    const char *mode = argc > 1 ? argv[1] : "keys";
    if (!strcmp(mode, "fatal"))
        return run_fatal();
    if (!strcmp(mode, "allegro") || !strcmp(mode, "guarded"))
        return run_allegro(!strcmp(mode, "guarded"));
    if (!strcmp(mode, "window"))
        return run_window();
    if (!strcmp(mode, "tone"))
        return run_tone();
    if (!strcmp(mode, "numlock")) {
        turn_num_lock_off();
        printf("done\n");
        read_terminal_key();
        return 0;
    }
    return run_keys();
}
