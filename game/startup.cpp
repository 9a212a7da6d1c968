// Program start-up: the colour-depth menu and the start-up steps from the random seed to the 60 Hz tick.
#include "startup.h"

#include <cstdio>
#include <cstdlib>

int colour_depth = 16;
DATAFILE *main_data = nullptr;
BITMAP *scratch_buffer = nullptr;
const char *colour_depth_items[] = {
    "1. 15 bits (32768 colors)",
    "2. 16 bits (65536 colors)",
    "3. 24 bits (16.7 million colors)",
    "4. 32 bits (16.7 million colors)",
    "5. Exit",
    "",
};

void abort_with_message(const char *text)
{
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    printf("%s", text);
    exit(1);
}

void draw_rectangle(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour)
{
    vline(bitmap, x1, y1, y2, colour);
    vline(bitmap, x2, y1, y2, colour);
    hline(bitmap, x1, y1, x2, colour);
    hline(bitmap, x1, y2, x2, colour);
}

void set_text_colours(int foreground, int background) {}
void print_centred_line(int row, const char *text) {}
void print_title_bar(void) {}
int run_text_menu(const char *const *items, int column, int row) { return -1; }
void choose_colour_depth(void) {}
void initialise_game(void) {}
void lock_interrupt_code(void) {}
void install_library(void) {}
void init_sound(void) {}
void init_module_player(void) {}
void init_mp3_player(void) {}
void load_main_datafile(void) {}
void create_buffers(void) {}
void show_sound_driver(void) {}
void set_graphics_mode(void) {}
