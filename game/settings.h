// The settings file config.cfg: the settings variables, reading with repairs, writing, and the default files.
#ifndef ZELTO_GAME_SETTINGS_H
#define ZELTO_GAME_SETTINGS_H

#include <cstdint>

// One player's five control keys (library key codes 1..107, 0 = undefined),
// in the order of the settings file.
struct KEY_SET {
    int32_t key_left;
    int32_t key_right;
    int32_t key_down;
    int32_t key_rotate_ccw;
    int32_t key_rotate_cw;
};

// Size of config.cfg: one byte per setting.
enum { CONFIG_FILE_SIZE = 27 };

extern KEY_SET one_player_keys;
extern KEY_SET two_player_keys[2];
extern int32_t change_background;  // -1 new picture at every level-up, 0 never
extern int32_t music_order;        // -1 playlist in order, 0 at random
extern int32_t alpha_level;        // 0..255 in steps of 17
extern int32_t voice_count;        // 8, 16, 32 or 64
extern int32_t sfx_volume;         // 0..255 in steps of 17
extern int32_t music_volume;       // 0..255 in steps of 17
// The speeds (x_speed, y_speed, rotate_speed) live in the two player records.

// The 27 bytes of a fresh config.cfg.
extern const unsigned char default_config[CONFIG_FILE_SIZE];

// Write a missing config.cfg and chart.cfg (only when pictures.dat exists),
// then check every required file; a missing one ends the program.
void create_default_files(void);
// Start-up step "Loading Config.cfg...": read and repair every setting.
void load_config(void);
// Write the current settings back to config.cfg (see replace_file): false
// when they could not be saved.
bool write_config(void);
// write_config, and when that fails: text mode, "Error : Unable to open
// config.cfg", exit status 1.
void save_config(void);

// The repairs of load_config as plain data: fill the settings from the
// bytes of a file (count bytes, the rest read as end of file). load_config
// uses it; tests call it directly.
void apply_config_bytes(const unsigned char *bytes, int count);
// The 27 bytes write_config writes for the current settings.
void make_config_bytes(unsigned char bytes[CONFIG_FILE_SIZE]);

#endif
