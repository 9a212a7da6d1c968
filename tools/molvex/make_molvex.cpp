// Writes the main datafile molvex.dat: its sixteen objects in the order the game indexes them.
#include <cstdio>
#include <string>

#include "molvex_parts.h"

// Makes each picture, font and sound in turn, adds it to one builder under its name, and writes
// the result to the path given. The order of the add calls fixes the object numbers: a new object
// put in before FONT_MENU would move that font from 11 to 12 and shift all later ones too.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT.dat\n", argv[0]);
    return 2;
  }
  DATAFILE_BUILDER d;
  static const char *const block_names[BLOCK_COLOURS] = {
      "BLOCK_RED", "BLOCK_ORANGE", "BLOCK_YELLOW", "BLOCK_GREEN", "BLOCK_CYAN", "BLOCK_BLUE", "BLOCK_PURPLE"};
  // k picks both the name and the colour, so block_names must keep the order of the colour table.
  for (int k = 0; k < BLOCK_COLOURS; k++) add_bitmap_object(d, block_names[k], make_block_picture(k));  // 0-6
  add_font_object(d, "FONT_HALL", make_hall_font());                                 // 7
  add_sample_object(d, "SFX_LAND", SOUND_RATE, make_landing_sound());                // 8
  add_sample_object(d, "SFX_QUIT", SOUND_RATE, make_quit_sound());                   // 9
  add_bitmap_object(d, "TITLE_LOGO", make_title_logo());                             // 10
  add_font_object(d, "FONT_MENU", make_menu_font());                                 // 11
  add_sample_object(d, "SFX_ROTATE", SOUND_RATE, make_rotation_sound());             // 12
  add_font_object(d, "FONT_COUNTER", make_counter_font());                           // 13
  add_sample_object(d, "SFX_ROWS", SOUND_RATE, make_rows_cleared_sound());           // 14
  add_sample_object(d, "SFX_GAME_LOST", SOUND_RATE, make_game_lost_sound());         // 15
  return write_datafile(d, argv[1]) ? 0 : 1;
}
