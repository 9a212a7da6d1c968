// Test helpers for the effects: small modules built in memory, played tick by tick without the timer.
#include "effect_fixture.h"

#include "sequencer.h"

#include <cstring>

void start_test_module(KAPLO *module)
{
    reopen_test_player(8);
    start_module_playback(module, 0);
}

void finish_test_module(KAPLO *module)
{
    free_music_module(module);
}

std::vector<int> play_ticks(int n, const std::function<int()> &probe)
{
    std::vector<int> values;
    for (int i = 0; i < n; i++) {
        // The probe runs after the tick, so the first value already shows row 0 as its first tick
        // left it; n of 0 gives an empty list.
        player_timer_tick();
        values.push_back(probe());
    }
    return values;
}

void reset_test_tracks()
{
    // Must come before the loop, which sets only the fields whose start value is not zero. Period
    // stays 0, which the effects take as no note yet.
    std::memset(track_states, 0, sizeof track_states);
    for (TRACK_STATE &t : track_states) {
        t.fadeout_level = 32768;
        t.tremolo_shift = 6;
        t.vibrato_shift = 5;
        t.c2spd = 8363;
        t.volume_envelope.value = 64;
        t.pan_envelope.value = 32;
    }
    playback_state.flags = 0;
    playback_state.tick = 0;
    playback_state.speed = 6;
    playback_state.tempo = 125;
    playback_state.global_volume = 64;
}
