// Conversion between the game's key codes (kept in config.cfg) and Allegro 4.4's key[] indexes.
#ifndef ZELTO_PLATFORM_KEYCODES_H
#define ZELTO_PLATFORM_KEYCODES_H

// The game numbers keys 0..107: 0 none, 1..93 as Allegro (A = 1 ... Pause = 93),
// 94 Yen, 95 Yen 2, 96 Left Shift, 97 Right Shift, 98 Left Control,
// 99 Right Control, 100 Left Alt, 101 Right Alt (AltGr), 102 Left Win,
// 103 Right Win, 104 Menu, 105 Scroll Lock, 106 Num Lock, 107 Caps Lock.
// Allegro 4.4 has these last keys at 115..126 and Yen at 95; "Yen 2" stands
// for its other extra key of that row, ABNT_C1 (94).
enum { GAME_KEY_COUNT = 108 };

// Allegro key[] index of a game key code; 0 for 0 and for codes outside 0..107.
int allegro_key_from_game(int game_code);

// Non-zero while the key with this game code is held (Allegro's key[]); 0 for
// code 0 and for codes outside 0..107.
int is_game_key_held(int game_code);

#endif
