// Text console on the terminal: cursor, colours, positioning, printing and unbuffered key reading.
#ifndef ZELTO_PLATFORM_CONIO_H
#define ZELTO_PLATFORM_CONIO_H

// Cursor shapes for _setcursortype.
enum { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };

// The sixteen text colours (0..7 normal, 8..15 bright).
enum {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

// 0 hides the cursor, 1 and 2 show it.
void _setcursortype(int shape);

// Set the colours of everything printed from now on, with printf as with
// cprintf (colour 0..15; textbackground 8..15 gives a bright background).
void textcolor(int colour);
void textbackground(int colour);

// Move the cursor to column x, row y of the 80 x 25 screen (both from 1).
void gotoxy(int x, int y);

// Clear the screen in the current background colour; cursor to (1, 1).
void clrscr(void);

// The screen as a switch to text mode leaves it: normal colours (light grey
// on black), cleared, the cursor shown at (1, 1).
void start_text_screen(void);

// printf at the cursor. As on the console, "\n" only moves the cursor down
// one row (the column stays); write "\r\n" for a new line.
int cprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Wait for a key on the terminal, without echo. Ordinary keys give their
// character (Enter 13, Backspace 8, a lone Esc 27); a special key gives 0 and
// the next call its PC extended code: 72 Up, 80 Down, 75 Left, 77 Right,
// 71 Home, 79 End, 73 Page Up, 81 Page Down, 82 Insert, 83 Delete, 76 keypad 5,
// 59..68 F1..F10, 133 F11, 134 F12, 15 Shift+Tab. When the terminal input has
// ended (closed or not readable) getch gives 27, so that no key wait hangs.
int getch(void);

// Wait for one whole key on the terminal: its character 1..255, or
// 256 + the PC extended code for a special key (256 + 72 for Up).
int read_terminal_key(void);

// Put the terminal back as it was: its input mode, the cursor shown, normal
// colours. Runs by itself at exit and on SIGINT, SIGTERM, SIGQUIT, SIGHUP and SIGABRT;
// calling it more than once is harmless.
void restore_terminal(void);

// (Re)install the signal handlers that restore the terminal, chaining to the
// handlers found in place. The first console call does it; call it again
// after a library that installs its own handlers without chaining.
void guard_terminal(void);

#endif
