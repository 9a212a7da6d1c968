// The settings file config.cfg: reading with repairs, writing, and the default files.
#include "settings.h"

KEY_SET one_player_keys = {0, 0, 0, 0, 0};
KEY_SET two_player_keys[2] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
int32_t change_background = -1;
int32_t music_order = -1;
int32_t alpha_level = 119;
int32_t voice_count = 64;
int32_t sfx_volume = 119;
int32_t music_volume = 255;

const unsigned char default_config[CONFIG_FILE_SIZE] = {
    82, 83, 85, 1, 19,       // one player: Left, Right, Down, A, S
    6, 8, 7, 1, 19,          // two players, player 1: F, H, G, A, S
    82, 83, 85, 68, 69,      // two players, player 2: Left, Right, Down, ";", grave
    255, 255,                // background changes on, music in order
    119, 64, 255, 119,       // translucency, voices, effect volume, music volume
    5, 2, 10, 5, 2, 10       // speeds of player 1, then player 2
};

void apply_config_bytes(const unsigned char *bytes, int count) {}
void make_config_bytes(unsigned char bytes[CONFIG_FILE_SIZE]) {}
void create_default_files(void) {}
void load_config(void) {}
void save_config(void) {}
