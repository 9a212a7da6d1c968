// The pieces of the main datafile: block pictures, logo, fonts and sound effects.
#pragma once
#include <cstdint>
#include <vector>

#include "../common/datafile_writer.h"

enum { BLOCK_SIZE = 19, BLOCK_COLOURS = 7 };

// Base colour (0xRRGGBB) of block k, 0..6.
uint32_t get_block_colour(int k);
PICTURE make_block_picture(int k);
// The title logo; the library's mask colour (magenta) where the picture behind shows.
PICTURE make_title_logo();

// The three fonts of the main datafile.
MONO_FONT make_hall_font();     // monospaced, for the hall-of-fame columns
MONO_FONT make_menu_font();     // bold, for menus, titles and the credits
MONO_FONT make_counter_font();  // small, for the information box counters

enum { SOUND_RATE = 22050 };
std::vector<int16_t> make_landing_sound();
std::vector<int16_t> make_quit_sound();
std::vector<int16_t> make_rotation_sound();
std::vector<int16_t> make_rows_cleared_sound();
std::vector<int16_t> make_game_lost_sound();
