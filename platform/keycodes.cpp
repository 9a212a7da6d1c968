// The one table between the game's key codes and Allegro 4.4's key[] indexes.
#include "keycodes.h"

#include <allegro.h>

// Game codes 94..107 to Allegro; 0..93 are the same in both.
static const int HIGH_KEYS[GAME_KEY_COUNT - 94] = {
    KEY_YEN,      // 94 Yen
    KEY_ABNT_C1,  // 95 Yen 2
    KEY_LSHIFT,   // 96 Left Shift
    KEY_RSHIFT,   // 97 Right Shift
    KEY_LCONTROL, // 98 Left Control
    KEY_RCONTROL, // 99 Right Control
    KEY_ALT,      // 100 Left Alt
    KEY_ALTGR,    // 101 Right Alt
    KEY_LWIN,     // 102 Left Win
    KEY_RWIN,     // 103 Right Win
    KEY_MENU,     // 104 Menu Key
    KEY_SCRLOCK,  // 105 Scroll Lock
    KEY_NUMLOCK,  // 106 Num Lock
    KEY_CAPSLOCK, // 107 Caps Lock
};

int allegro_key_from_game(int game_code)
{
    if (game_code <= 0 || game_code >= GAME_KEY_COUNT)
        return 0;
    if (game_code < 94)
        return game_code;
    return HIGH_KEYS[game_code - 94];
}

int is_game_key_held(int game_code)
{
    int index = allegro_key_from_game(game_code);
    return index ? key[index] != 0 : 0;
}
