// What every screen of the game shares: the main datafile's objects, the work bitmap, the fatal exit and the outline routine.
#ifndef ZELTO_GAME_COMMON_H
#define ZELTO_GAME_COMMON_H

#include <allegro.h>

// Objects of molvex.dat, reached by position only (names in the file play no part).
enum {
    MOLVEX_BLOCK_0 = 0,          // 0..6: the 19 x 19 block of colour 0..6
    MOLVEX_BLOCK_6 = 6,
    MOLVEX_HALL_FONT = 7,        // hall-of-fame rows and the name-entry rows
    MOLVEX_LOCK_SAMPLE = 8,      // a piece locks without completing a row
    MOLVEX_QUIT_SAMPLE = 9,      // quitting confirmed
    MOLVEX_LOGO = 10,            // the title logo over the main menu
    MOLVEX_MENU_FONT = 11,       // menus, dialog titles, credits (has glyphs 0x7f..0x81)
    MOLVEX_ROTATE_SAMPLE = 12,   // a rotation; the effect-volume test sound
    MOLVEX_COUNTER_FONT = 13,    // the information box's counters
    MOLVEX_LINES_SAMPLE = 14,    // rows cleared
    MOLVEX_GAME_OVER_SAMPLE = 15,// a new piece no longer fits
    MOLVEX_OBJECT_COUNT = 16
};

// The loaded molvex.dat, kept for the whole run.
extern DATAFILE *main_data;
// 640 x 480 work bitmap at the colour depth (not cleared when made).
extern BITMAP *scratch_buffer;

// Leaves the graphics mode; the terminal then shows a clean text screen, as
// the switch to text mode left the PC's screen.
void return_to_text_mode(void);
// Back to text mode (when a graphics mode is up), print text as it stands,
// exit status 1.
[[noreturn]] void abort_with_message(const char *text);
// Outline through vline and hline: left, right, top, bottom.
void draw_rectangle(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour);

#endif
