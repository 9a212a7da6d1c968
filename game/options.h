// The options menus: keys, key-repeat speeds, background changes, music order, translucency, voices and volumes.
#ifndef ZELTO_GAME_OPTIONS_H
#define ZELTO_GAME_OPTIONS_H

#include <stdint.h>

enum { KEY_NAME_COUNT = 131 };

// Display names of the game's key codes (0 "???" is an undefined key).
extern const char *const key_names[KEY_NAME_COUNT];

extern char *options_items[];
extern char *key_mode_items[];
extern char *one_player_key_items[];
extern char *two_player_key_items[];
extern char *sensitivity_items[];
extern char *undefined_keys_items[];

void run_options_menu(void);
int run_key_mode_menu(void);
void define_keys_one_player(void);
void define_keys_two_players(void);
int adjust_sensitivity(void);
// Waits until a key that may be assigned (1..107 but F1-F12 and Esc) is held.
int wait_assignable_key(void);
// Undefines every other key of the n equal to keys[k].
void clear_duplicate_keys(int32_t *keys, int k, int n);
// -1 when one of the n keys is undefined (0), else 0.
int find_undefined_key(const int32_t *keys, int n);
// Name of a key code; codes outside the table read as undefined.
const char *name_of_key(int32_t code);

#endif
