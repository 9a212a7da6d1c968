// Harness terminal: reads the game's pseudo-terminal into an 80 x 25 screen through a small ANSI interpreter, and types keys.
#include "harness.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Bytes from the pseudo-terminal take two paths in pump_terminal: raw into game->output, and
// through feed_text_screen into the cell grid of game->screen. The waiting functions share
// wait_until, which pumps and then tests one of those two records. The query functions near the
// end read the stored screen without pumping, so they show it as of the last pump. Callers count
// rows and columns from 1, while the cells and the cursor count from 0.
const char *const TERMINAL_ENTER = "\r";
const char *const TERMINAL_ESCAPE = "\033";
const char *const TERMINAL_UP = "\033[A";
const char *const TERMINAL_DOWN = "\033[B";
const char *const TERMINAL_LEFT = "\033[D";
const char *const TERMINAL_RIGHT = "\033[C";
const char *const TERMINAL_HOME = "\033[H";
const char *const TERMINAL_END = "\033[F";
const char *const TERMINAL_PAGE_UP = "\033[5~";
const char *const TERMINAL_PAGE_DOWN = "\033[6~";
const char *const TERMINAL_INSERT = "\033[2~";
const char *const TERMINAL_DELETE = "\033[3~";
const char *const TERMINAL_F1 = "\033OP";
const char *const TERMINAL_F10 = "\033[21~";

// ANSI colour number (red = 1, blue = 4) to PC colour number (blue = 1, red = 4);
// the same table maps back.
static const int PC_COLOUR[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };

// Blanks the cells from "from" up to but not including "to". The blanks take the current colours,
// so an erase after a background change paints that background; bold is not applied.
static void clear_cells(TEXT_SCREEN *s, int row, int from, int to)
{
    for (int c = from; c < to && c < SCREEN_COLUMNS; c++) {
        s->cells[row][c].character = ' ';
        s->cells[row][c].foreground = (unsigned char)s->foreground;
        s->cells[row][c].background = (unsigned char)s->background;
    }
}

// The colours are set before the clearing loop because clear_cells copies them into each cell; in
// the other order the old colours would fill the screen.
void reset_text_screen(TEXT_SCREEN *s)
{
    s->foreground = 7;
    s->background = 0;
    s->bold = false;
    for (int r = 0; r < SCREEN_ROWS; r++)
        clear_cells(s, r, 0, SCREEN_COLUMNS);
    s->cursor_column = s->cursor_row = 0;
    s->saved_column = s->saved_row = 0;
    s->wrap_pending = false;
    s->cursor_visible = true;
    s->pending.clear();
}

static void scroll_up(TEXT_SCREEN *s)
{
    // The two ranges overlap by all but one row, so this has to be memmove and not memcpy.
    memmove(&s->cells[0], &s->cells[1], sizeof(s->cells[0]) * (SCREEN_ROWS - 1));
    clear_cells(s, SCREEN_ROWS - 1, 0, SCREEN_COLUMNS);
}

static void scroll_down(TEXT_SCREEN *s)
{
    memmove(&s->cells[1], &s->cells[0], sizeof(s->cells[0]) * (SCREEN_ROWS - 1));
    clear_cells(s, 0, 0, SCREEN_COLUMNS);
}

// Moves down without touching the column; a carriage return is what goes back to column 0. On the
// last row the cursor stays and the contents move up instead.
static void line_feed(TEXT_SCREEN *s)
{
    s->wrap_pending = false;
    if (s->cursor_row == SCREEN_ROWS - 1)
        scroll_up(s);
    else
        s->cursor_row++;
}

static int clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

static void put_character(TEXT_SCREEN *s, char c)
{
    // A character written in the last column leaves the cursor there; the
    // next one wraps first (as xterm and the Linux console do).
    if (s->wrap_pending) {
        s->cursor_column = 0;
        line_feed(s);
    }
    SCREEN_CELL *cell = &s->cells[s->cursor_row][s->cursor_column];
    cell->character = c;
    // Bold shows as the bright half of the palette: colour 4 becomes 12, and a colour that is
    // already bright, such as 12, stays as it is.
    cell->foreground = (unsigned char)(s->foreground | (s->bold ? 8 : 0));
    cell->background = (unsigned char)s->background;
    // Holding the cursor here keeps cursor_column a valid index; the flag alone records that the
    // row is full.
    if (s->cursor_column == SCREEN_COLUMNS - 1)
        s->wrap_pending = true;
    else
        s->cursor_column++;
}

static void apply_sgr(TEXT_SCREEN *s, const std::vector<int> &params)
{
    if (params.empty()) {
        s->foreground = 7;
        s->background = 0;
        s->bold = false;
        return;
    }
    // Codes apply from left to right and unknown ones are skipped. "0;1;31" resets, sets bold and
    // stores PC_COLOUR[1] = 4, so the next character is drawn in 4 | 8 = 12.
    for (int p : params) {
        if (p == 0) {
            s->foreground = 7;
            s->background = 0;
            s->bold = false;
        } else if (p == 1) {
            s->bold = true;
        } else if (p == 22) {
            s->bold = false;
        } else if (p >= 30 && p <= 37) {
            s->foreground = PC_COLOUR[p - 30];
        } else if (p == 39) {
            s->foreground = 7;
        } else if (p >= 40 && p <= 47) {
            s->background = PC_COLOUR[p - 40];
        } else if (p == 49) {
            s->background = 0;
        } else if (p >= 90 && p <= 97) {
            // The bright codes carry the 8 in the stored colour itself: 94 gives 8 + PC_COLOUR[4]
            // = 9, whether bold is set or not.
            s->foreground = 8 + PC_COLOUR[p - 90];
        } else if (p >= 100 && p <= 107) {
            s->background = 8 + PC_COLOUR[p - 100];
        }
    }
}

// One complete "ESC [ ... final" sequence.
static void run_control_sequence(TEXT_SCREEN *s, const std::string &body, char final)
{
    bool private_mode = !body.empty() && body[0] == '?';
    std::vector<int> params;
    std::string digits = private_mode ? body.substr(1) : body;
    if (!digits.empty()) {
        size_t start = 0;
        // Splits at semicolons, with an empty piece counting as 0: "5;;7" gives 5, 0, 7 and "5;"
        // gives 5, 0. In the second case start equals the length, which substr still accepts.
        for (;;) {
            size_t end = digits.find(';', start);
            std::string piece = digits.substr(start, end == std::string::npos ? std::string::npos : end - start);
            params.push_back(piece.empty() ? 0 : atoi(piece.c_str()));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    int first = params.empty() ? 0 : params[0];
    // Moves treat a missing or zero parameter as 1. The erase commands use first instead, because
    // there 0 and 1 mean different things.
    int count = first < 1 ? 1 : first;
    if (private_mode) {
        if (first == 25 && final == 'l')
            s->cursor_visible = false;
        if (first == 25 && final == 'h')
            s->cursor_visible = true;
        return;
    }
    // A colour change between the character in the last column and the next one must not cancel
    // the wrap, or that next character would overwrite the last cell. Other sequences that reach
    // this point drop it, even ones the switch ignores.
    if (final != 'm')
        s->wrap_pending = false;
    switch (final) {
    case 'H':
    case 'f': {
        // The sequence counts from 1 with the row first: "5;10" puts the cursor at row index 4,
        // column index 9. Missing or zero values mean 1, and values beyond the screen stop at its
        // edge.
        int row = params.size() > 0 && params[0] > 0 ? params[0] : 1;
        int column = params.size() > 1 && params[1] > 0 ? params[1] : 1;
        s->cursor_row = clamp(row - 1, 0, SCREEN_ROWS - 1);
        s->cursor_column = clamp(column - 1, 0, SCREEN_COLUMNS - 1);
        break;
    }
    case 'A': s->cursor_row = clamp(s->cursor_row - count, 0, SCREEN_ROWS - 1); break;
    case 'B': s->cursor_row = clamp(s->cursor_row + count, 0, SCREEN_ROWS - 1); break;
    case 'C': s->cursor_column = clamp(s->cursor_column + count, 0, SCREEN_COLUMNS - 1); break;
    case 'D': s->cursor_column = clamp(s->cursor_column - count, 0, SCREEN_COLUMNS - 1); break;
    case 'G': s->cursor_column = clamp(count - 1, 0, SCREEN_COLUMNS - 1); break;
    case 'd': s->cursor_row = clamp(count - 1, 0, SCREEN_ROWS - 1); break;
    case 'J':
        // From the cursor to the end of the screen, the cursor's own cell included. None of the
        // erase forms moves the cursor.
        if (first == 0) {
            clear_cells(s, s->cursor_row, s->cursor_column, SCREEN_COLUMNS);
            for (int r = s->cursor_row + 1; r < SCREEN_ROWS; r++)
                clear_cells(s, r, 0, SCREEN_COLUMNS);
        } else if (first == 1) {
            for (int r = 0; r < s->cursor_row; r++)
                clear_cells(s, r, 0, SCREEN_COLUMNS);
            // The + 1 takes in the cursor's cell, since clear_cells stops before its end column.
            clear_cells(s, s->cursor_row, 0, s->cursor_column + 1);
        } else {
            for (int r = 0; r < SCREEN_ROWS; r++)
                clear_cells(s, r, 0, SCREEN_COLUMNS);
        }
        break;
    case 'K':
        if (first == 0)
            clear_cells(s, s->cursor_row, s->cursor_column, SCREEN_COLUMNS);
        else if (first == 1)
            clear_cells(s, s->cursor_row, 0, s->cursor_column + 1);
        else
            clear_cells(s, s->cursor_row, 0, SCREEN_COLUMNS);
        break;
    case 'm': apply_sgr(s, params); break;
    // One saved position serves both this pair and ESC 7 / ESC 8, so the later save wins. Colours
    // are not saved with it.
    case 's': s->saved_column = s->cursor_column; s->saved_row = s->cursor_row; break;
    case 'u': s->cursor_column = s->saved_column; s->cursor_row = s->saved_row; break;
    default: break;
    }
}

// Handles s->pending once it may be complete; true when it was used up.
static bool run_escape(TEXT_SCREEN *s)
{
    const std::string &p = s->pending;
    // With ESC alone the kind of sequence is not known yet.
    if (p.size() < 2)
        return false;
    char kind = p[1];
    if (kind == '[') {
        // The '[' itself lies in the range of final bytes tested below, so without this check
        // every control sequence would end right after its second byte.
        if (p.size() < 3)
            return false;
        char last = p.back();
        if (last >= 0x40 && last <= 0x7e) {
            // Cuts off ESC, '[' and the final byte: for "ESC[1;31m", 7 bytes long, the body is the
            // 4 characters "1;31".
            run_control_sequence(s, p.substr(2, p.size() - 3), last);
            return true;
        }
        return p.size() > 64; // a broken sequence: drop it
    }
    if (kind == ']') { // operating system command, ends with BEL or ESC backslash
        return p.back() == '\a' || (p.size() >= 2 && p[p.size() - 2] == '\033' && p.back() == '\\') || p.size() > 256;
    }
    if (kind == '(' || kind == ')') // character set choice: one more byte
        return p.size() >= 3;
    // The remaining kinds are complete with two bytes. Unknown ones also return true, so they are
    // dropped without printing anything.
    switch (kind) {
    case 'D': line_feed(s); break;
    case 'E': s->cursor_column = 0; line_feed(s); break;
    // The mirror of line_feed: one row up, or the contents move down when the cursor is already on
    // the top row.
    case 'M':
        s->wrap_pending = false;
        if (s->cursor_row == 0)
            scroll_down(s);
        else
            s->cursor_row--;
        break;
    case '7': s->saved_column = s->cursor_column; s->saved_row = s->cursor_row; break;
    case '8': s->cursor_column = s->saved_column; s->cursor_row = s->saved_row; break;
    // The reset empties s->pending, which p refers to, so p must not be read for the old bytes
    // after this.
    case 'c': reset_text_screen(s); break;
    default: break;
    }
    return true;
}

// Works byte by byte and keeps all its state in s, so a sequence cut in two by separate reads goes
// on correctly in the next call.
void feed_text_screen(TEXT_SCREEN *s, const char *bytes, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        char c = bytes[i];
        // A non-empty pending means a sequence is open. Until run_escape reports it used up, every
        // byte belongs to it, control characters included.
        if (!s->pending.empty()) {
            s->pending += c;
            if (run_escape(s))
                s->pending.clear();
            continue;
        }
        switch (c) {
        case '\033': s->pending = c; break;
        case '\r': s->cursor_column = 0; s->wrap_pending = false; break;
        case '\n':
        case '\v':
        case '\f': line_feed(s); break;
        case '\b':
            s->wrap_pending = false;
            if (s->cursor_column > 0)
                s->cursor_column--;
            break;
        case '\t':
            s->wrap_pending = false;
            // Goes to the next multiple of 8: column 3 goes to 8 and column 8 to 16. From column
            // 79 the result 80 is held at 79.
            s->cursor_column = clamp((s->cursor_column / 8 + 1) * 8, 0, SCREEN_COLUMNS - 1);
            break;
        case '\a':
        case '\0': break;
        default:
            // The cast keeps bytes from 128 up printable where char is signed. Each such byte
            // fills one cell; nothing joins multi-byte characters.
            if ((unsigned char)c >= 32)
                put_character(s, c);
            break;
        }
    }
}

// Rows run from 1 to SCREEN_ROWS, and any other row gives an empty string. A valid row comes back
// at full width, trailing blanks included.
std::string text_screen_line(const TEXT_SCREEN *s, int row)
{
    std::string line;
    if (row < 1 || row > SCREEN_ROWS)
        return line;
    for (int c = 0; c < SCREEN_COLUMNS; c++)
        line += s->cells[row - 1][c].character;
    return line;
}

// Waits up to timeout_ms for the first bytes only, then takes whatever else is ready without
// waiting. It may therefore return well before the timeout, and callers that need a full delay
// must loop, as pause_ms does.
void pump_terminal(GAME *game, int timeout_ms)
{
    if (game->pty_fd < 0)
        return;
    char buffer[4096];
    for (;;) {
        struct pollfd p = { game->pty_fd, POLLIN, 0 };
        int ready = poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            return;
        ssize_t n = read(game->pty_fd, buffer, sizeof(buffer));
        if (n <= 0)
            return;
        game->output.append(buffer, (size_t)n);
        feed_text_screen(&game->screen, buffer, (size_t)n);
        // From the second round on poll must not wait, otherwise steady output would add a full
        // timeout after each read.
        timeout_ms = 0;
    }
}

void type_text(GAME *game, const std::string &bytes)
{
    size_t done = 0;
    while (game->pty_fd >= 0 && done < bytes.size()) {
        ssize_t n = write(game->pty_fd, bytes.data() + done, bytes.size() - done);
        // When the terminal takes no more input, reading its output meanwhile lets a game that is
        // blocked on writing continue and get back to its input.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pump_terminal(game, 5);
            continue;
        }
        if (n <= 0)
            return;
        // A write may accept only part of the bytes; the next round sends the rest from this
        // offset.
        done += (size_t)n;
    }
}

void type_key(GAME *game, const std::string &key)
{
    type_text(game, key);
    pause_ms(game, 100);
}

// Keeps reading the terminal during the pause, in waits of at most 20 ms. With no output, 45 ms
// passes as about 20, 20 and 5.
void pause_ms(GAME *game, int ms)
{
    long long end = now_ms() + ms;
    for (long long now = now_ms(); now < end; now = now_ms())
        pump_terminal(game, (int)(end - now < 20 ? end - now : 20));
}

// Looks at one row at a time, so text that runs over a row end is not found. The pointer must be
// to a std::string, as wait_for_text passes.
static bool screen_has(GAME *game, const void *text)
{
    for (int row = 1; row <= SCREEN_ROWS; row++)
        if (text_screen_line(&game->screen, row).find(*(const std::string *)text) != std::string::npos)
            return true;
    return false;
}

// Searches all the raw bytes kept so far, so text since erased from the screen still counts, as
// does text from before the wait began. Escape sequences are in there too and can split a phrase
// that looks whole on the screen.
static bool output_has(GAME *game, const void *text)
{
    return game->output.find(*(const std::string *)text) != std::string::npos;
}

// Reads the terminal until found(game, wanted) holds, the time is up or the game has ended.
static bool wait_until(GAME *game, bool (*found)(GAME *, const void *), const void *wanted, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    for (;;) {
        pump_terminal(game, 0);
        if (found(game, wanted))
            return true;
        if (now_ms() >= end || !is_game_running(game)) {
            // One more read and test, because the game may have written the wanted text just
            // before it ended or the time ran out.
            pump_terminal(game, 0);
            return found(game, wanted);
        }
        pump_terminal(game, 20);
    }
}

bool wait_for_text(GAME *game, const std::string &text, int timeout_ms)
{
    return wait_until(game, screen_has, &text, timeout_ms);
}

bool wait_for_output(GAME *game, const std::string &text, int timeout_ms)
{
    return wait_until(game, output_has, &text, timeout_ms);
}

// Bundles the arguments of wait_for_colours so that they fit the single pointer wait_until hands
// to its test. The colours are PC numbers, with 8 added for bright ones.
struct WANTED_COLOURS {
    int column, row, foreground, background;
};

static bool cell_has_colours(GAME *game, const void *wanted)
{
    const WANTED_COLOURS *w = (const WANTED_COLOURS *)wanted;
    SCREEN_CELL cell = screen_cell(game, w->column, w->row);
    return cell.foreground == w->foreground && cell.background == w->background;
}

bool wait_for_colours(GAME *game, int column, int row, int foreground, int background, int timeout_ms)
{
    WANTED_COLOURS wanted = { column, row, foreground, background };
    return wait_until(game, cell_has_colours, &wanted, timeout_ms);
}

std::string screen_line(GAME *game, int row)
{
    return text_screen_line(&game->screen, row);
}

std::string screen_text(GAME *game)
{
    std::string text;
    for (int row = 1; row <= SCREEN_ROWS; row++) {
        std::string line = text_screen_line(&game->screen, row);
        // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        if (row < SCREEN_ROWS)
            text += '\n';
    }
    return text;
}

// A place outside the screen gives a blank in 7 on 0, which looks the same as a cell after a
// reset.
SCREEN_CELL screen_cell(GAME *game, int column, int row)
{
    SCREEN_CELL blank = { ' ', 7, 0 };
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS)
        return blank;
    return game->screen.cells[row - 1][column - 1];
}

// Finds the topmost match, and the leftmost in that row. Either pointer may be null; without a
// match neither target is written.
bool find_screen_text(GAME *game, const std::string &text, int *column, int *row)
{
    for (int r = 1; r <= SCREEN_ROWS; r++) {
        size_t at = text_screen_line(&game->screen, r).find(text);
        if (at != std::string::npos) {
            if (column)
                *column = (int)at + 1;
            if (row)
                *row = r;
            return true;
        }
    }
    return false;
}

bool is_cursor_visible(GAME *game)
{
    return game->screen.cursor_visible;
}
