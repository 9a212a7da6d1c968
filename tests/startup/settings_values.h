// The 27 settings as the game holds them, in the order of config.cfg: for tests and fuzz targets that compare them.
#ifndef ZELTO_TESTS_STARTUP_SETTINGS_VALUES_H
#define ZELTO_TESTS_STARTUP_SETTINGS_VALUES_H

#include <cstdint>
#include <vector>

#include "playfield.h"
#include "settings.h"

inline std::vector<int32_t> current_settings()
{
    std::vector<int32_t> v;
    for (const KEY_SET *k : {&one_player_keys, &two_player_keys[0], &two_player_keys[1]})
        for (int32_t key : {k->key_left, k->key_right, k->key_down, k->key_rotate_ccw, k->key_rotate_cw})
            v.push_back(key);
    for (int32_t s : {change_background, music_order, alpha_level, voice_count, sfx_volume, music_volume})
        v.push_back(s);
    for (const PLAYER_STATE &p : players)
        for (int32_t s : {p.x_speed, p.y_speed, p.rotate_speed})
            v.push_back(s);
    return v;
}

#endif
