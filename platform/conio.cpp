// Text console on the terminal: ANSI output, raw key input, and the terminal put back on every way out.
#include "conio.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

// How long the rest of an escape sequence may take to arrive after its Esc;
// an Esc alone for this long is the Esc key.
static const int ESCAPE_WAIT_MS = 40;

// SIGABRT too: abort() must not leave the terminal raw either, and Allegro's
// own handler ends in abort() when a signal comes while its display lock is
// held.
static const int GUARDED_SIGNALS[] = { SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGABRT };
static const int GUARDED_SIGNAL_COUNT = sizeof(GUARDED_SIGNALS) / sizeof(GUARDED_SIGNALS[0]);

static int console_started;
static volatile sig_atomic_t terminal_is_raw;
static volatile sig_atomic_t output_changed;
static struct termios saved_termios;
static struct sigaction previous_actions[GUARDED_SIGNAL_COUNT];
// Set once a signal was handed on to the handler found before ours: a handler
// that re-raises the signal (Allegro's does) must not be entered a second time.
static volatile sig_atomic_t handed_on[GUARDED_SIGNAL_COUNT];

static int current_foreground = LIGHTGRAY;
static int current_background = BLACK;

// Bytes read from the terminal but not used yet (after a lone Esc), and the
// second half of a special key for getch.
static unsigned char pushed_bytes[16];
static int pushed_count;
static int pending_extended = -1;

// PC colour number (blue = 1, red = 4) to ANSI colour number (red = 1, blue = 4).
static const int ANSI_COLOUR[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };

static void write_all(const char *text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(STDOUT_FILENO, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

// Only async-signal-safe calls: this also runs inside a signal handler.
static void put_terminal_back(void)
{
    if (terminal_is_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        terminal_is_raw = 0;
    }
    if (output_changed) {
        static const char reset[] = "\033[0m\033[?25h";
        write_all(reset, sizeof(reset) - 1);
        output_changed = 0;
    }
}

// Ends the process by signal_number as its default action would, also when
// the signal is blocked because its handler is running.
static void end_by_signal(int signal_number)
{
    signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, NULL);
    raise(signal_number);
    _exit(128 + signal_number);
}

static void pass_guarded_signal(int signal_number, siginfo_t *info, void *context)
{
    put_terminal_back();
    if (signal_number == SIGABRT) {
        // Allegro's handler raises the signal it got and then calls abort()
        // when that signal came while its display lock was held: end by the
        // signal that was sent, not by the abort.
        sigset_t pending;
        if (sigpending(&pending) == 0)
            for (int i = 0; i < GUARDED_SIGNAL_COUNT; i++)
                if (GUARDED_SIGNALS[i] != SIGABRT && sigismember(&pending, GUARDED_SIGNALS[i]) == 1)
                    end_by_signal(GUARDED_SIGNALS[i]);
    }
    for (int i = 0; i < GUARDED_SIGNAL_COUNT; i++) {
        if (GUARDED_SIGNALS[i] != signal_number || handed_on[i])
            continue;
        handed_on[i] = 1;
        struct sigaction *previous = &previous_actions[i];
        if (previous->sa_flags & SA_SIGINFO) {
            if (previous->sa_sigaction) {
                previous->sa_sigaction(signal_number, info, context);
                return;
            }
        } else if (previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN && previous->sa_handler) {
            previous->sa_handler(signal_number);
            return;
        }
    }
    end_by_signal(signal_number);
}

// The interrupted code may be about to read errno (a failed open it is
// reporting): the calls made here must not change it.
static void handle_guarded_signal(int signal_number, siginfo_t *info, void *context)
{
    const int saved_errno = errno;
    pass_guarded_signal(signal_number, info, context);
    errno = saved_errno;
}

void guard_terminal(void)
{
    for (int i = 0; i < GUARDED_SIGNAL_COUNT; i++) {
        struct sigaction current;
        if (sigaction(GUARDED_SIGNALS[i], NULL, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == handle_guarded_signal)
            continue;
        // A signal the program was started to ignore (nohup) stays ignored.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction ours;
        memset(&ours, 0, sizeof(ours));
        ours.sa_sigaction = handle_guarded_signal;
        ours.sa_flags = SA_SIGINFO;
        sigemptyset(&ours.sa_mask);
        if (sigaction(GUARDED_SIGNALS[i], &ours, &previous_actions[i]) != 0)
            previous_actions[i] = current;
    }
}

void restore_terminal(void)
{
    fflush(stdout);
    put_terminal_back();
}

static void start_console(void)
{
    if (console_started)
        return;
    console_started = 1;
    atexit(restore_terminal);
    guard_terminal();
}

static void enter_raw_mode(void)
{
    start_console();
    if (terminal_is_raw || !isatty(STDIN_FILENO))
        return;
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0)
        return;
    struct termios raw = saved_termios;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_is_raw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        terminal_is_raw = 0;
}

static void write_control(const char *sequence)
{
    start_console();
    output_changed = 1;
    fflush(stdout);
    write_all(sequence, strlen(sequence));
}

static void apply_colours(void)
{
    char sequence[32];
    int fg = current_foreground & 15, bg = current_background & 15;
    snprintf(sequence, sizeof(sequence), "\033[0;%d;%dm",
             (fg < 8 ? 30 : 90) + ANSI_COLOUR[fg & 7],
             (bg < 8 ? 40 : 100) + ANSI_COLOUR[bg & 7]);
    write_control(sequence);
}

void _setcursortype(int shape)
{
    write_control(shape == _NOCURSOR ? "\033[?25l" : "\033[?25h");
}

void textcolor(int colour)
{
    current_foreground = colour;
    apply_colours();
}

void textbackground(int colour)
{
    current_background = colour;
    apply_colours();
}

void gotoxy(int x, int y)
{
    char sequence[32];
    if (x < 1 || x > 80 || y < 1 || y > 25)
        return;
    snprintf(sequence, sizeof(sequence), "\033[%d;%dH", y, x);
    write_control(sequence);
}

void clrscr(void)
{
    write_control("\033[2J\033[H");
}

void start_text_screen(void)
{
    current_foreground = LIGHTGRAY;
    current_background = BLACK;
    write_control("\033[0m\033[2J\033[H\033[?25h");
}

int cprintf(const char *format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (length < 0)
        return length;
    char *text = small;
    if ((size_t)length >= sizeof(small)) {
        text = (char *)malloc((size_t)length + 1);
        if (!text)
            return -1;
        va_start(args, format);
        vsnprintf(text, (size_t)length + 1, format, args);
        va_end(args);
    }
    start_console();
    fflush(stdout);
    // "\n" is a bare line feed on the console: down one row, same column
    // (ESC D scrolls at the bottom row as a line feed does).
    const char *start = text;
    for (const char *p = text; *p; p++) {
        if (*p != '\n')
            continue;
        write_all(start, (size_t)(p - start));
        write_control("\033D");
        start = p + 1;
    }
    write_all(start, strlen(start));
    if (text != small)
        free(text);
    return length;
}

// One byte from the terminal: 0..255, -1 when none came within timeout_ms
// (a negative timeout waits for ever), -2 when the input has ended.
static int read_terminal_byte(int timeout_ms)
{
    if (pushed_count > 0) {
        int byte = pushed_bytes[0];
        pushed_count--;
        memmove(pushed_bytes, pushed_bytes + 1, (size_t)pushed_count);
        return byte;
    }
    for (;;) {
        struct pollfd input = { STDIN_FILENO, POLLIN, 0 };
        int ready = poll(&input, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -2;
        if (ready == 0)
            return -1;
        unsigned char byte;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return -2;
        return byte;
    }
}

static void push_terminal_byte(int byte)
{
    if (byte >= 0 && pushed_count < (int)sizeof(pushed_bytes))
        pushed_bytes[pushed_count++] = (unsigned char)byte;
}

// Final byte of "ESC [ ..." or "ESC O ..." to the PC extended code, 0 if none.
static int extended_from_final(int final)
{
    switch (final) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'E': return 76;
    case 'Z': return 15;
    case 'P': return 59;
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
    }
}

// Number of "ESC [ n ~" to the PC extended code, 0 if none.
static int extended_from_tilde(int number)
{
    static const struct { int number, code; } TILDE_KEYS[] = {
        { 1, 71 }, { 7, 71 }, { 2, 82 }, { 3, 83 }, { 4, 79 }, { 8, 79 }, { 5, 73 }, { 6, 81 },
        { 11, 59 }, { 12, 60 }, { 13, 61 }, { 14, 62 }, { 15, 63 }, { 17, 64 }, { 18, 65 },
        { 19, 66 }, { 20, 67 }, { 21, 68 }, { 23, 133 }, { 24, 134 },
    };
    for (const auto &key : TILDE_KEYS)
        if (key.number == number)
            return key.code;
    return 0;
}

// After "ESC [": parameters, then a final byte. 256 + code, or 0 when the
// sequence names no key we know (it is then dropped whole).
static int read_control_sequence(void)
{
    int first_number = -1, number = 0, have_number = 0, byte;
    byte = read_terminal_byte(ESCAPE_WAIT_MS);
    if (byte == '[') {
        // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
        byte = read_terminal_byte(ESCAPE_WAIT_MS);
        return byte >= 'A' && byte <= 'E' ? 256 + 59 + (byte - 'A') : 0;
    }
    for (int length = 0; byte >= 0 && length < 32; length++) {
        if (byte >= '0' && byte <= '9') {
            number = number * 10 + (byte - '0');
            have_number = 1;
        } else if (byte == ';') {
            if (first_number < 0)
                first_number = have_number ? number : 0;
            number = 0;
            have_number = 0;
        } else if (byte >= 0x40 && byte <= 0x7e) {
            if (first_number < 0)
                first_number = have_number ? number : 0;
            int code = byte == '~' ? extended_from_tilde(first_number) : extended_from_final(byte);
            return code ? 256 + code : 0;
        }
        byte = read_terminal_byte(ESCAPE_WAIT_MS);
    }
    return 0;
}

int read_terminal_key(void)
{
    enter_raw_mode();
    if (pending_extended >= 0) {
        int code = pending_extended;
        pending_extended = -1;
        return 256 + code;
    }
    for (;;) {
        int byte = read_terminal_byte(-1);
        if (byte == -2)
            return 27;
        if (byte == '\n' || byte == '\r')
            return 13;
        if (byte == 127)
            return 8;
        if (byte != 27)
            return byte;
        int next = read_terminal_byte(ESCAPE_WAIT_MS);
        if (next == '[') {
            int key = read_control_sequence();
            if (key)
                return key;
            continue;
        }
        if (next == 'O') {
            int final = read_terminal_byte(ESCAPE_WAIT_MS);
            if (final == 'M')
                return 13;
            int code = extended_from_final(final);
            if (code)
                return 256 + code;
            continue;
        }
        // A lone Esc; a byte that followed it is a key of its own.
        push_terminal_byte(next);
        return 27;
    }
}

int getch(void)
{
    if (pending_extended >= 0) {
        int code = pending_extended;
        pending_extended = -1;
        return code;
    }
    int key = read_terminal_key();
    if (key < 256)
        return key;
    pending_extended = key - 256;
    return 0;
}
