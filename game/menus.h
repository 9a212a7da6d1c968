// The main menu, the three new-game menus and the quit dialogs.
#ifndef ZELTO_GAME_MENUS_H
#define ZELTO_GAME_MENUS_H

#include <stdint.h>

// Runs the main menu until quitting is confirmed; returns 1.
int run_main_menu(void);
// Number of players, starting level and starting height, then the game.
void run_new_game_menus(void);
// 0 stay, 1 quit confirmed (after the music fade and the quit sample), -2 Esc.
int confirm_quit(void);
// Fills the quit dialog with a random joke; returns its title lines (1).
int pick_quit_joke(void);
// "Exit to Menu ?" over hidden fields during a game: 1 yes, 0 no or Esc.
int confirm_exit_to_menu(int players_in_game);

// The lists, for the tests and for the options that redraw them.
extern char *main_menu_items[];
extern char *player_count_items[];
extern char *level_items[];
extern char *height_items[];
extern char *quit_items[];
extern char *exit_to_menu_items[];

#endif
