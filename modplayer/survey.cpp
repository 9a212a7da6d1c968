// The silent survey: runs the sequencer over a whole song with no voices and no timer, then puts its state back.
#include "survey.h"
#include "modfile.h"
#include "playstate.h"
#include "sequencer.h"
#include "voice_mix.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

// Everything a tick reads or writes, saved while the survey borrows it.
struct SEQUENCER_SNAPSHOT {
    unsigned char playback[sizeof(PLAYBACK_STATE)];
    int32_t playing;
    TRACK_STATE tracks[64];
    VOICE_OUTPUT outputs[64];
    MIXED_TRACK mixed[64];
    int voices[64];
    KAPLO *module;
};

static SEQUENCER_SNAPSHOT saved_sequencer;

// Rows already played, by order and row; a row found here again while no
// pattern loop is repeating means the song has come round.
static uint8_t rows_played[256][256 / 8];

static void save_sequencer(SEQUENCER_SNAPSHOT *s)
{
    memcpy(s->playback, (const void *)&playback_state, sizeof s->playback);
    s->playing = playback_state.playing;
    memcpy((void *)s->tracks, (const void *)track_states, sizeof s->tracks);
    memcpy((void *)s->outputs, (const void *)voice_output, sizeof s->outputs);
    memcpy(s->mixed, mixed_tracks, sizeof s->mixed);
    memcpy(s->voices, owned_voices, sizeof s->voices);
    s->module = current_module;
}

static void restore_sequencer(const SEQUENCER_SNAPSHOT *s)
{
    // `playing` is read without the lock (playstate.h): it is put back as
    // the atomic it is, after everything that comes before it.
    memcpy((void *)&playback_state, s->playback, offsetof(PLAYBACK_STATE, playing));
    playback_state.playing = s->playing;
    memcpy((void *)track_states, (const void *)s->tracks, sizeof s->tracks);
    memcpy((void *)voice_output, (const void *)s->outputs, sizeof s->outputs);
    memcpy(mixed_tracks, s->mixed, sizeof s->mixed);
    memcpy(owned_voices, s->voices, sizeof s->voices);
    current_module = s->module;
}

static int any_pattern_loop_repeating()
{
    for (int i = 0; i < 64; i++)
        if (track_states[i].loop_count > 0)
            return 1;
    return 0;
}

// 1 when the row just started was played before (and marks it played).
static int check_row_replayed()
{
    int order = playback_state.order, row = playback_state.row;
    if (order < 0 || order >= 256 || row < 0 || row >= 256 || any_pattern_loop_repeating())
        return 0;
    uint8_t bit = (uint8_t)(1u << (row & 7));
    if (rows_played[order][row >> 3] & bit)
        return 1;
    rows_played[order][row >> 3] |= bit;
    return 0;
}

static void note_sent_frequencies(SONG_SURVEY *survey)
{
    for (int i = 0; i < 64; i++) {
        const MIXED_TRACK &t = mixed_tracks[i];
        if (t.sample >= 0 && t.sample < survey->sample_count && t.frequency > survey->samples[t.sample].top_frequency)
            survey->samples[t.sample].top_frequency = t.frequency;
    }
}

long find_survey_tick_limit(int channels)
{
    return SURVEY_TRACK_TICK_LIMIT / (channels < 16 ? 16 : (channels > 64 ? 64 : channels));
}

int survey_song(KAPLO *module, SONG_SURVEY *survey)
{
    memset(survey, 0, sizeof *survey);
    int count = module->sample_count > 0 ? module->sample_count : 0;
    survey->samples = (SAMPLE_SURVEY *)alloc_zeroed((int)(count * sizeof(SAMPLE_SURVEY)));
    if (!survey->samples)
        return -1;
    survey->sample_count = count;

    std::lock_guard<std::recursive_mutex> guard(playback_lock);
    save_sequencer(&saved_sequencer);
    for (int i = 0; i < 64; i++)
        owned_voices[i] = -1;
    playback_state.max_voices = 64;
    playback_state.forced_jump = 0;
    playback_state.forced_order = 0;
    silent_run = -1;
    reset_song_state(module, 0);
    memset(rows_played, 0, sizeof rows_played);
    long limit = find_survey_tick_limit(module->channel_count);
    while (survey->ticks < limit) {
        player_timer_tick();
        survey->ticks++;
        note_sent_frequencies(survey);
        if (!current_module) {
            survey->ended = -1;
            break;
        }
        if (playback_state.tick == 0 && check_row_replayed())
            break;
    }
    silent_run = 0;
    restore_sequencer(&saved_sequencer);
    return 0;
}

void free_song_survey(SONG_SURVEY *survey)
{
    free(survey->samples);
    survey->samples = nullptr;
    survey->sample_count = 0;
}
