// The settings file config.cfg: reading with repairs, writing, and the default files.
#include "settings.h"

#include <allegro.h>
#include <cstdio>
#include <cstdlib>

#include "chart.h"
#include "kaplo.h"
#include "common.h"
#include "plain_file.h"
#include "playfield.h"
#include "replace_file.h"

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
    82, 83, 85, 68, 69,      // two players, player 2: Left, Right, Down, ";", "'"
    255, 255,                // background changes on, music in order
    119, 64, 255, 119,       // translucency, voices, effect volume, music volume
    5, 2, 10, 5, 2, 10       // speeds of player 1, then player 2
};

// How a byte of the file becomes a setting. A byte outside its range is
// replaced by a fixed value (never clamped); levels are only rounded down.
enum CONFIG_REPAIR {
    KEEP_RANGE,   // low..high kept, anything else (and end of file) gives fallback
    YES_NO,       // a signed byte: 0 gives 0, anything else (and end of file) -1
    LEVEL,        // rounded down to a multiple of 17; end of file gives 0
    VOICES        // 8, 16, 32, 64 kept, anything else gives 32
};

struct CONFIG_FIELD {
    int32_t *setting;
    CONFIG_REPAIR repair;
    int low, high, fallback;
};

#define KEY_FIELD(k) {&(k), KEEP_RANGE, 0, 107, 0}
#define SPEED_FIELDS(p) \
    {&players[p].x_speed, KEEP_RANGE, 1, 20, 5}, \
    {&players[p].y_speed, KEEP_RANGE, 0, 20, 2}, \
    {&players[p].rotate_speed, KEEP_RANGE, 1, 20, 10}
#define KEY_SET_FIELDS(s) \
    KEY_FIELD((s).key_left), KEY_FIELD((s).key_right), KEY_FIELD((s).key_down), \
    KEY_FIELD((s).key_rotate_ccw), KEY_FIELD((s).key_rotate_cw)

// One row per byte of config.cfg, in file order.
static const CONFIG_FIELD config_fields[CONFIG_FILE_SIZE] = {
    KEY_SET_FIELDS(one_player_keys),
    KEY_SET_FIELDS(two_player_keys[0]),
    KEY_SET_FIELDS(two_player_keys[1]),
    {&change_background, YES_NO, 0, 0, 0},
    {&music_order, YES_NO, 0, 0, 0},
    {&alpha_level, LEVEL, 0, 0, 0},
    {&voice_count, VOICES, 0, 0, 0},
    {&sfx_volume, LEVEL, 0, 0, 0},
    {&music_volume, LEVEL, 0, 0, 0},
    SPEED_FIELDS(0),
    SPEED_FIELDS(1),
};

// Every file the game needs, in the order they are checked.
static const char *const required_files[] = {
    "music.lst", "starwars.mod", "letsdanc.s3m", "molvex.dat", "pictures.dat", "config.cfg", "chart.cfg",
};

// byte is 0..255, or -1 for end of file.
static int32_t repair_config_byte(const CONFIG_FIELD &field, int byte)
{
    switch (field.repair) {
    case KEEP_RANGE:
        return byte >= field.low && byte <= field.high ? byte : field.fallback;
    case YES_NO:
        return byte == 0 ? 0 : -1;
    case LEVEL:
        return byte < 0 ? 0 : byte / 17 * 17;
    case VOICES:
        return byte == 8 || byte == 16 || byte == 32 || byte == 64 ? byte : 32;
    }
    return field.fallback;
}

void apply_config_bytes(const unsigned char *bytes, int count)
{
    for (int i = 0; i < CONFIG_FILE_SIZE; i++)
        *config_fields[i].setting = repair_config_byte(config_fields[i], i < count ? bytes[i] : -1);
}

void make_config_bytes(unsigned char bytes[CONFIG_FILE_SIZE])
{
    for (int i = 0; i < CONFIG_FILE_SIZE; i++)
        bytes[i] = (unsigned char)(*config_fields[i].setting & 255);
}

static void write_default_config(FILE *file)
{
    fwrite(default_config, 1, sizeof default_config, file);
}

static void write_current_config(FILE *file)
{
    unsigned char bytes[CONFIG_FILE_SIZE];
    make_config_bytes(bytes);
    fwrite(bytes, 1, sizeof bytes, file);
}

void create_default_files(void)
{
    if (exists("pictures.dat")) {
        // A default file that cannot be written whole is not left half
        // written: the check below then reports it missing.
        if (!exists("config.cfg"))
            replace_file("config.cfg", write_default_config);
        if (!exists("chart.cfg"))
            write_chart();
    }
    for (const char *name : required_files)
        if (!exists(name)) {
            printf("Error : Unable to find %s\n", name);
            exit(1);
        }
}

void load_config(void)
{
    printf("Loading Config.cfg...");
    FILE *file = open_plain_file("config.cfg", "rb");
    if (!file) {
        printf("\n\n\nError : Unable to open Config.cfg\n\n");
        exit(1);
    }
    unsigned char bytes[CONFIG_FILE_SIZE];
    int count = 0;
    // Bytes beyond the 27th are never read.
    for (int c; count < CONFIG_FILE_SIZE && (c = fgetc(file)) != EOF; count++)
        bytes[count] = (unsigned char)c;
    apply_config_bytes(bytes, count);
    set_music_master_volume(music_volume);
    set_trans_blender(0, 0, 0, alpha_level);
    fclose(file);
    printf("\t\t\t OK\n");
}

bool write_config(void)
{
    return replace_file("config.cfg", write_current_config);
}

// The old file is whole when this ends the program: a save that fails never
// leaves half a file.
void save_config(void)
{
    if (!write_config())
        abort_with_message("Error : Unable to open config.cfg\n");
}
