// Options menus, each drawn and driven by the dialog engine; settings change at once and are saved on leaving.
#include "options.h"

#include <allegro.h>
#include <stdio.h>
#include <string.h>

#include "dialog.h"
#include "drawing.h"
#include "kaplo.h"
#include "keycodes.h"
#include "music.h"
#include "playfield.h"
#include "settings.h"
#include "sound.h"
#include "common.h"
#include "tick_wait.h"

// Each key is named by what is printed on it: 69 is Allegro's quote key and
// 72 its comma key.
const char *const key_names[KEY_NAME_COUNT] = {
    "???",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "0 (Pad)", "1 (Pad)", "2 (Pad)", "3 (Pad)", "4 (Pad)", "5 (Pad)", "6 (Pad)", "7 (Pad)", "8 (Pad)", "9 (Pad)",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Escape", "~", "-", "=", "Backspace", "Tab", "[", "]", "Enter", ";", "'", "\\", "\\", ",", ".", "/",
    "Space", "Insert", "Delete", "Home", "End", "Page Up", "Page Down", "Left", "Right", "Up", "Down",
    "/ (Pad)", "*", "- (Pad)", "+ (Pad)", "Del (Pad)", "Enter (Pad)", "Print Screen", "Pause", "Yen", "Yen 2",
    "Left Shift", "Right Shift", "Left Control", "Right Control", "Left Alt", "Right Alt", "Left Win",
    "Right Win", "Menu Key", "Scroll Lock", "Num Lock", "Caps Lock",
    "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key",
    "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key",
    "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key", "Unknown Key",
    "Unknown Key", "Unknown Key",
};

enum { ROW_SIZE = 48, KEYS_PER_SET = 5 };

static char option_rows[6][ROW_SIZE];
static char options_end[2];
char *options_items[] = {(char *)"Options Menu", (char *)"Define Keys", (char *)"Adjust Keyboard Sensitivity",
                         option_rows[0], option_rows[1], option_rows[2], option_rows[3], option_rows[4],
                         option_rows[5], options_end};

static char key_mode_end[2];
char *key_mode_items[] = {(char *)"Select Player Mode", (char *)"1 Player Mode", (char *)"2 Players Mode",
                          key_mode_end};

static char one_key_rows[KEYS_PER_SET][ROW_SIZE];
static char one_key_end[2] = {1, 0};
char *one_player_key_items[] = {(char *)"Define Keys Menu", (char *)"PLAYER 1", one_key_rows[0], one_key_rows[1],
                                one_key_rows[2], one_key_rows[3], one_key_rows[4], one_key_end};

static char two_key_rows[2][KEYS_PER_SET][ROW_SIZE];
static char two_key_end[2] = {1, 0};
char *two_player_key_items[] = {(char *)"Define Keys Menu", (char *)"PLAYER 1",
                                two_key_rows[0][0], two_key_rows[0][1], two_key_rows[0][2], two_key_rows[0][3],
                                two_key_rows[0][4], (char *)" ", (char *)"PLAYER 2",
                                two_key_rows[1][0], two_key_rows[1][1], two_key_rows[1][2], two_key_rows[1][3],
                                two_key_rows[1][4], two_key_end};

static char speed_rows[2][3][ROW_SIZE];
static char sensitivity_end[2] = {1, 0};
char *sensitivity_items[] = {(char *)"Adjust Keyboard Sensitivity", (char *)"Player 1",
                             speed_rows[0][0], speed_rows[0][1], speed_rows[0][2], (char *)" ", (char *)"Player 2",
                             speed_rows[1][0], speed_rows[1][1], speed_rows[1][2], sensitivity_end};

static char undefined_end[2];
char *undefined_keys_items[] = {(char *)"Some Keys Are Undefined", (char *)"Please define it", undefined_end};

// Key row labels in the order of a KEY_SET.
static const char *const key_labels[KEYS_PER_SET] = {"Left", "Right", "Down", "Rotate \x7f", "Rotate \x80"};

const char *name_of_key(int32_t code)
{
    if (code < 0 || code >= KEY_NAME_COUNT)
        return key_names[0];
    return key_names[code];
}

// The five codes of a set in the order left, right, down, anticlockwise, clockwise.
static void read_key_set(const KEY_SET *set, int32_t *keys)
{
    keys[0] = set->key_left;
    keys[1] = set->key_right;
    keys[2] = set->key_down;
    keys[3] = set->key_rotate_ccw;
    keys[4] = set->key_rotate_cw;
}

static void write_key_set(KEY_SET *set, const int32_t *keys)
{
    set->key_left = keys[0];
    set->key_right = keys[1];
    set->key_down = keys[2];
    set->key_rotate_ccw = keys[3];
    set->key_rotate_cw = keys[4];
}

static FONT *menu_font(void)
{
    return (FONT *)main_data[MOLVEX_MENU_FONT].dat;
}

static void draw_menu(char **items, int title_lines, MENU_LAYOUT *layout, DIALOG_EXTRA_CALLBACK extra)
{
    font = menu_font();
    draw_dialog(background_picture, screen, layout, items, title_lines, font, font, -1, extra,
                makecol(160, 160, 160));
}

static void play_test_sound(void)
{
    play_sample((SAMPLE *)main_data[MOLVEX_ROTATE_SAMPLE].dat, sfx_volume, 128, 1000, 0);
}

static void restart_sound_system(void)
{
    close_music_player();
    remove_sound();
    if (install_game_sound() < 0)
        abort_with_message("Error : Unable to reinitialize sound card\n");
    if (open_music_player(voice_count - 4) < 0)
        abort_with_message("Error : Unable to reinitialize KAPLO\n");
    // A module starts again from its beginning and repeats from now on; an
    // MP3 is carried on by the decoder layer in a stream of the new sound
    // installation.
    start_module_playback(loaded_module, -1);
}

static void write_option_rows(void)
{
    snprintf(option_rows[0], ROW_SIZE, "Change Background : %s", change_background == -1 ? "On" : "Off");
    snprintf(option_rows[1], ROW_SIZE, "Music Order : %s", music_order == -1 ? "Sequential" : "Random");
    snprintf(option_rows[2], ROW_SIZE, "Alpha Level : %d", (int)(15 - alpha_level / 17));
    snprintf(option_rows[3], ROW_SIZE, "Number of Voices : %d", (int)voice_count);
    snprintf(option_rows[4], ROW_SIZE, "Sfx Volume : %d", (int)(sfx_volume / 17));
    snprintf(option_rows[5], ROW_SIZE, "Music Volume : %d", (int)(music_volume / 17));
}

static int32_t toggled(int32_t value)
{
    return value == -1 ? 0 : -1;
}

static int32_t next_voice_count(int32_t v, int up)
{
    static const int32_t counts[4] = {8, 16, 32, 64};
    int i = 0;
    while (i < 4 && counts[i] != v)
        i++;
    if (i == 4)
        i = 0;
    return counts[(i + (up ? 1 : 3)) % 4];
}

// Acts on one option item; up is Enter or Right, otherwise Left.
static void change_option(int item, int up, int enter)
{
    switch (item) {
    case 0:
        if (enter)
            run_key_mode_menu();
        break;
    case 1:
        if (enter)
            adjust_sensitivity();
        break;
    case 2:
        change_background = toggled(change_background);
        break;
    case 3:
        music_order = toggled(music_order);
        break;
    case 4:
        // The number shown is 15 - level / 17, so "up" darkens less.
        alpha_level += up ? -17 : 17;
        if (alpha_level < 0)
            alpha_level = 0;
        if (alpha_level > 255)
            alpha_level = 255;
        set_trans_blender(0, 0, 0, alpha_level);
        break;
    case 5:
        voice_count = next_voice_count(voice_count, up);
        restart_sound_system();
        break;
    case 6:
        sfx_volume += up ? 17 : -17;
        if (sfx_volume > 255)
            sfx_volume = 255;
        else if (sfx_volume < 0)
            sfx_volume = 0;
        else
            play_test_sound();
        break;
    case 7:
        music_volume += up ? 17 : -17;
        if (music_volume > 255)
            music_volume = 255;
        if (music_volume < 0)
            music_volume = 0;
        set_music_master_volume(music_volume);
        break;
    default:
        break;
    }
}

void run_options_menu(void)
{
    for (;;) {
        write_option_rows();
        MENU_LAYOUT layout;
        draw_menu(options_items, 1, &layout, nullptr);
        const int32_t result = run_menu(screen, &layout, nullptr);
        if (result == MENU_ESCAPE) {
            save_config();
            return;
        }
        if (result >= 0)
            change_option(result, 1, 1);
        else if (result <= MENU_RIGHT_BASE)
            change_option(MENU_RIGHT_BASE - result, 1, 0);
        else
            change_option(MENU_LEFT_BASE - result, 0, 0);
    }
}

int run_key_mode_menu(void)
{
    for (;;) {
        MENU_LAYOUT layout;
        draw_menu(key_mode_items, 1, &layout, nullptr);
        const int32_t result = run_menu(screen, &layout, nullptr);
        if (result == 0)
            define_keys_one_player();
        else if (result == 1)
            define_keys_two_players();
        else if (result == MENU_ESCAPE)
            return -1;
    }
}

static void write_key_row(char *row, int label, int32_t code)
{
    snprintf(row, ROW_SIZE, "%s : %s", key_labels[label], name_of_key(code));
}

static void write_waiting_row(char *row, int label)
{
    snprintf(row, ROW_SIZE, "%s : \x81", key_labels[label]);
}

static void show_undefined_notice(void)
{
    MENU_LAYOUT layout;
    draw_menu(undefined_keys_items, 2, &layout, nullptr);
    wait_key_with_music();
}

// One key menu over `count` keys: where each key's row is, which item edits which key.
struct KEYS_DIALOG {
    char **items;
    char *(*row_of_key)(int index);
    int (*key_of_item)(int item);   // -1 for header rows
    DIALOG_EXTRA_CALLBACK extra;
    MENU_SKIP_CALLBACK skip;
    int count;
};

static void run_key_menu(const KEYS_DIALOG *menu, int32_t *keys)
{
    for (;;) {
        for (int i = 0; i < menu->count; i++)
            write_key_row(menu->row_of_key(i), i % KEYS_PER_SET, keys[i]);
        MENU_LAYOUT layout;
        draw_menu(menu->items, 1, &layout, menu->extra);
        const int32_t result = run_menu(screen, &layout, menu->skip);
        if (result == MENU_ESCAPE) {
            if (find_undefined_key(keys, menu->count) == -1) {
                show_undefined_notice();
                continue;
            }
            return;
        }
        if (result < 0)
            continue;
        const int index = menu->key_of_item(result);
        if (index < 0)
            continue;
        write_waiting_row(menu->row_of_key(index), index % KEYS_PER_SET);
        draw_menu(menu->items, 1, &layout, menu->extra);
        keys[index] = wait_assignable_key();
        clear_duplicate_keys(keys, index, menu->count);
    }
}

static char *one_player_row(int index) { return one_key_rows[index]; }
static int one_player_key_of_item(int item) { return (item >= 1 && item <= 5) ? item - 1 : -1; }
static char *two_player_row(int index) { return two_key_rows[index / KEYS_PER_SET][index % KEYS_PER_SET]; }
static int two_player_key_of_item(int item)
{
    if (item >= 1 && item <= 5)
        return item - 1;
    if (item >= 8 && item <= 12)
        return item - 3;
    return -1;
}

void define_keys_one_player(void)
{
    static const KEYS_DIALOG menu = {one_player_key_items, one_player_row, one_player_key_of_item,
                                  draw_header_1p_keys, skip_header_1p_keys, KEYS_PER_SET};
    int32_t keys[KEYS_PER_SET];
    read_key_set(&one_player_keys, keys);
    run_key_menu(&menu, keys);
    write_key_set(&one_player_keys, keys);
}

void define_keys_two_players(void)
{
    static const KEYS_DIALOG menu = {two_player_key_items, two_player_row, two_player_key_of_item,
                                  draw_headers_2p_keys, skip_headers_2p_keys, 2 * KEYS_PER_SET};
    int32_t keys[2 * KEYS_PER_SET];
    read_key_set(&two_player_keys[0], keys);
    read_key_set(&two_player_keys[1], keys + KEYS_PER_SET);
    run_key_menu(&menu, keys);
    write_key_set(&two_player_keys[0], keys);
    write_key_set(&two_player_keys[1], keys + KEYS_PER_SET);
}

int wait_assignable_key(void)
{
    int c = 0;
    for (;;) {
        if (is_game_key_held(c) && !(c >= 47 && c <= 59))   // F1..F12 and Esc (game codes) stay free
            return c;
        c++;
        if (c > 107) {
            c = 1;
            wait_for_tick_or_key();   // the held-key table changes only with a key event
        }
    }
}

void clear_duplicate_keys(int32_t *keys, int k, int n)
{
    for (int i = 0; i < n; i++)
        if (i != k && keys[i] == keys[k])
            keys[i] = 0;
}

int find_undefined_key(const int32_t *keys, int n)
{
    for (int i = 0; i < n; i++)
        if (keys[i] == 0)
            return -1;
    return 0;
}

static int32_t clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

int adjust_sensitivity(void)
{
    for (;;) {
        for (int p = 0; p < 2; p++) {
            players[p].x_speed = clamp(players[p].x_speed, 1, 20);
            players[p].y_speed = clamp(players[p].y_speed, 0, 20);
            players[p].rotate_speed = clamp(players[p].rotate_speed, 1, 20);
            snprintf(speed_rows[p][0], ROW_SIZE, "X speed : %d", (int)players[p].x_speed);
            snprintf(speed_rows[p][1], ROW_SIZE, "Y speed : %d", (int)players[p].y_speed);
            snprintf(speed_rows[p][2], ROW_SIZE, "Rotate speed : %d", (int)players[p].rotate_speed);
        }
        MENU_LAYOUT layout;
        draw_menu(sensitivity_items, 1, &layout, draw_headers_sensitivity);
        const int32_t result = run_menu(screen, &layout, skip_headers_sensitivity);
        if (result == MENU_ESCAPE)
            return -1;
        int item, change;
        if (result >= 0) {
            item = result;
            change = 1;
        } else if (result <= MENU_RIGHT_BASE) {
            item = MENU_RIGHT_BASE - result;
            change = 1;
        } else {
            item = MENU_LEFT_BASE - result;
            change = -1;
        }
        const int p = (item >= 6) ? 1 : 0;
        const int row = (item >= 6) ? item - 6 : item - 1;
        if (item < 1 || item > 8 || row < 0 || row > 2)
            continue;
        int32_t *value = row == 0 ? &players[p].x_speed : row == 1 ? &players[p].y_speed : &players[p].rotate_speed;
        *value += change;
    }
}
