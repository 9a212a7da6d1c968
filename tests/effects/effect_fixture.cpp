// Test helpers for the effects: small modules built in memory, played tick by tick without the timer.
#include "effect_fixture.h"

#include "modfile.h"
#include "sequencer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

KAPLO *build_test_module(int channels, int rows, int patterns, int samples)
{
    KAPLO *m = static_cast<KAPLO *>(alloc_zeroed(sizeof(KAPLO)));
    std::strcpy(m->name, "effect test");
    m->channel_count = channels;
    m->pattern_count = patterns;
    m->song_length = patterns;
    for (int i = 0; i < patterns; i++)
        m->orders[i] = i;
    for (int i = 0; i < 64; i++)
        m->channel_pan[i] = 128;
    m->speed = 6;
    m->tempo = 125;
    m->global_volume = 64;
    m->patterns = static_cast<PATTERN_INFO *>(alloc_zeroed(patterns * sizeof(PATTERN_INFO)));
    for (int p = 0; p < patterns; p++) {
        m->patterns[p].rows = rows;
        m->patterns[p].notes = static_cast<NOTE_INFO *>(alloc_zeroed(rows * channels * sizeof(NOTE_INFO)));
    }
    m->sample_count = samples;
    m->sample_info = static_cast<SAMPLE_INFO *>(alloc_zeroed(samples * sizeof(SAMPLE_INFO)));
    m->samples = static_cast<SAMPLE *>(alloc_zeroed(samples * sizeof(SAMPLE)));
    for (int s = 0; s < samples; s++) {
        m->sample_info[s].length = 8;
        m->sample_info[s].c2spd = 8363;
        m->sample_info[s].volume = 64;
        SAMPLE &data = m->samples[s];
        data.bits = 8;
        data.stereo = 0;
        data.freq = 1000;
        data.priority = 192;
        data.len = 8;
        data.loop_end = 8;
        data.param = -1;
        data.data = alloc_zeroed(8);
        std::memset(data.data, 0x80, 8);
    }
    return m;
}

void put_cell(KAPLO *module, int pattern, int row, int channel, int sample, int note,
              int volume_column, int command, int param)
{
    NOTE_INFO &cell = module->patterns[pattern].notes[row * module->channel_count + channel];
    cell.sample = sample;
    cell.note = note;
    cell.volume_column = volume_column;
    cell.command = command;
    cell.param = param;
}

static void open_test_player()
{
    static bool open = false;
    if (open)
        return;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    install_sound(DIGI_NONE, MIDI_NONE, nullptr);
    open_music_player(8);
    open = true;
}

void start_test_module(KAPLO *module)
{
    open_test_player();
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
        player_timer_tick();
        values.push_back(probe());
    }
    return values;
}

void reset_test_tracks()
{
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
