// Test program for the terminal console: echoes getch codes, ends in the ways the game can end.
//
// Modes (first argument):
//   keys     print "ready", then the code of every getch as "<n>;" until 'q' (exit 0)
//   fatal    print "ready", wait for one key, print an error line and exit(1)
//   allegro  install Allegro (it puts in its own signal handlers), wait for
//            one terminal key, print "ready", then wait for a signal
//   guarded  the same, with guard_terminal called again after Allegro
#include <allegro.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "conio.h"

static int run_keys(void)
{
    _setcursortype(_NOCURSOR);
    cprintf("ready\r\n");
    for (;;) {
        int c = getch();
        cprintf("%d;", c);
        if (c == 'q')
            return 0;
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

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    const char *mode = argc > 1 ? argv[1] : "keys";
    if (!strcmp(mode, "fatal"))
        return run_fatal();
    if (!strcmp(mode, "allegro") || !strcmp(mode, "guarded"))
        return run_allegro(!strcmp(mode, "guarded"));
    return run_keys();
}
