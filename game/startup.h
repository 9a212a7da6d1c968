// Program entry and start-up: the colour-depth menu, the start-up steps, and the globals and helpers every screen shares.
#ifndef ZELTO_GAME_STARTUP_H
#define ZELTO_GAME_STARTUP_H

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

// 15, 16, 24 or 32: the depth of the graphics mode and of every bitmap.
extern int colour_depth;
// The loaded molvex.dat, kept for the whole run.
extern DATAFILE *main_data;
// 640 x 480 work bitmap at colour_depth (not cleared when made).
extern BITMAP *scratch_buffer;
// The five lines of the colour-depth menu and an empty end marker.
extern const char *colour_depth_items[];

// Back to text mode, print text as it stands, exit status 1.
[[noreturn]] void abort_with_message(const char *text);
// Outline through vline and hline: left, right, top, bottom.
void draw_rectangle(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour);

// Text-screen helpers.
void set_text_colours(int foreground, int background);
void print_centred_line(int row, const char *text);
void print_title_bar(void);
// A vertical menu on the text screen: 1 + the chosen line, or -1 for Esc.
int run_text_menu(const char *const *items, int column, int row);

// The colour-depth menu: sets colour_depth or ends the program with status 0.
void choose_colour_depth(void);
// The whole start-up sequence, from the random seed to the 60 Hz tick.
void initialise_game(void);

// Start-up steps; each succeeds or ends the program.
void lock_interrupt_code(void);
void install_library(void);
void init_sound(void);
void init_module_player(void);
void init_mp3_player(void);
void load_main_datafile(void);
void create_buffers(void);
void show_sound_driver(void);
void set_graphics_mode(void);

#endif
