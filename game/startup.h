// Program entry and start-up: the colour-depth menu, the start-up steps and the text-screen helpers they use.
#ifndef ZELTO_GAME_STARTUP_H
#define ZELTO_GAME_STARTUP_H

#include <allegro.h>

// Start-up fills main_data and scratch_buffer.
#include "common.h"

// 15, 16, 24 or 32: the depth of the graphics mode and of every bitmap.
extern int colour_depth;
// The five lines of the colour-depth menu and an empty end marker.
extern const char *colour_depth_items[];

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
