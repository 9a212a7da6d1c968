// The player interface: opening on the library's voices, starting, stopping, pausing and stepping a module, levels.
#include "kaplo.h"
#include "effects.h"
#include "instruments.h"
#include "modfile.h"
#include "playstate.h"
#include "sequencer.h"
#include "voice_mix.h"

#include <cstdlib>
#include <dpmi.h>
#include <mutex>

// Runs the public controls over one shared player: opening claims library voices on a silent
// sample, starting a module resets the shared records and installs the timer tick, and the tick
// then does the playing. The controls mostly change playback_state under the lock and leave the
// tick to act on it, while stopping, pausing and master volume also reach the voices at once. A
// player must be opened before a song can sound, and a module must go through free_music_module so
// that neither the tick nor a voice still refers to it.
static int player_open_flag = 0;
// Zero-length sample that voices hold while no module sample is assigned. It outlives closing, and
// the next open reuses it.
static SAMPLE *init_sample = nullptr;

int accept_15_sample_mods = 0;
// At -1 a position jump also works in the last order; with other values request_position_jump
// ignores it there. Atomic because the tick reads it while the game may set it without the lock.
std::atomic<int> allow_last_order_jump{-1};
int s3m_map_all_channels = -1;

// Held by every operation here for its whole run (playstate.h).
typedef std::lock_guard<std::recursive_mutex> PLAYBACK_GUARD;

static int clamp_int(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// Keeps loops inside the 64-entry arrays. It gives 0 before the first successful open, so those
// loops then do nothing.
static int voice_limit()
{
    return clamp_int(playback_state.max_voices, 0, 64);
}

int open_music_player(int voices)
{
    if (player_open_flag == -1)
        return 1;
    register_module_datafile_type();
    if (voices < 1 || voices > 64)
        return -1;
    if (!init_sample) {
        init_sample = (SAMPLE *)alloc_zeroed(sizeof(SAMPLE));
        if (!init_sample) {
            write_module_error("Unable to setup initialization sample");
            return -1;
        }
    }
    init_sample->bits = 8;
    init_sample->stereo = 0;
    init_sample->freq = 1000;
    init_sample->priority = 192;
    init_sample->len = 0;
    init_sample->loop_start = 0;
    init_sample->loop_end = 0;
    init_sample->param = -1;
    // The block of an earlier open is no longer held by any voice (closing
    // gave them all back), so it is released rather than lost.
    free(init_sample->data);
    init_sample->data = alloc_empty_sample_data();
    if (!init_sample->data) {
        write_module_error("KAPLO : Not enough memory to setup initialization sample");
        free(init_sample);
        init_sample = nullptr;
        return -1;
    }

    PLAYBACK_GUARD guard(playback_lock);
    int failed = 0;
    for (int i = 0; i < voices; i++) {
        int v = allocate_voice(init_sample);
        owned_voices[i] = v;
        if (v == -1) {
            failed = 1;
            continue;
        }
        track_states[i].volume = 0;
        voice_set_volume(v, 0);
        voice_start(v);
    }
    if (failed) {
        for (int i = 0; i < voices; i++) {
            if (owned_voices[i] != -1) {
                deallocate_voice(owned_voices[i]);
                owned_voices[i] = -1;
            }
        }
        write_module_error("KAPLO : Unable to allocate enough voices");
        return -1;
    }
    playback_state.max_voices = voices;
    read_mixer_rate();
    playback_state.playing = 0;
    playback_state.tempo_percent = 100;
    playback_state.pitch_percent = 100;
    player_open_flag = -1;
    atexit(close_music_player);
    lock_tick_code_and_state();
    lock_effect_code();
    lock_s3m_effect_code();
    lock_xm_effect_code();
    lock_player_api_code();
    return 1;
}

// Stops every voice below max_voices and silences it.
static void stop_all_voices()
{
    int n = voice_limit();
    for (int i = 0; i < n; i++) {
        int v = owned_voices[i];
        if (v < 0)
            continue;
        voice_stop(v);
        voice_set_volume(v, 0);
    }
}

// Leaves the timer installed: with current_module null, each later tick returns at once. Voices
// stay owned for the next song.
void halt_module_playback()
{
    PLAYBACK_GUARD guard(playback_lock);
    if (!current_module)
        return;
    playback_state.playing = 0;
    playback_state.order = 0;
    stop_all_voices();
    current_module = nullptr;
}

void close_music_player()
{
    halt_module_playback();
    // Removed outside the lock: the library waits for a callback that is
    // running, and the callback never waits for us, but keeping the two
    // locks apart leaves no doubt.
    remove_int(player_timer_tick);
    PLAYBACK_GUARD guard(playback_lock);
    for (int i = 0; i < 64; i++) {
        if (owned_voices[i] >= 0)
            deallocate_voice(owned_voices[i]);
        owned_voices[i] = -1;
    }
    player_open_flag = 0;
}

// Resets one track for a new song.
static void reset_track(int i, const KAPLO *module)
{
    TRACK_STATE &t = track_states[i];
    int out_pan = t.out_pan;
    int extra_up = t.xm_extra_fine_up_memory;
    int extra_down = t.xm_extra_fine_down_memory;
    int pan = t.pan;
    t = TRACK_STATE();
    t.out_pan = out_pan;
    t.xm_extra_fine_up_memory = extra_up;
    t.xm_extra_fine_down_memory = extra_down;
    t.fadeout_level = 32768;
    t.tremolo_shift = 6;
    t.vibrato_shift = 5;
    t.arpeggio_on = -1;
    t.volume_envelope.value = 64;
    t.pan_envelope.value = 32;
    t.c2spd = (module->flags & KAPLO_INSTRUMENT_MODE) ? 0 : 8363;
    // channel_pan is read only for tracks that have a voice; the others keep their earlier pan.
    t.pan = i < playback_state.max_voices ? module->channel_pan[i] : pan;
}

void reset_song_state(KAPLO *module, int loop)
{
    playback_state.flags = module->flags;
    for (int i = 0; i < 64; i++) {
        reset_track(i, module);
        voice_output[i] = VOICE_OUTPUT();
        voice_output[i].sample = -1;
        voice_output[i].position = -1;
    }
    forget_voice_samples();
    playback_state.tick = -1;
    playback_state.row = 0;
    playback_state.order = 0;
    playback_state.pattern = module->orders[0];
    playback_state.tempo = module->tempo;
    playback_state.speed = module->speed;
    playback_state.global_volume = module->global_volume;
    playback_state.jump_row = 0;
    playback_state.jump_order = 0;
    playback_state.pattern_delay = 0;
    playback_state.loop = loop != 0 ? -1 : 0;
    playback_state.paused = 0;
    playback_state.playing = -1;
    current_module = module;
}

int start_module_playback(KAPLO *module, int loop)
{
    if (!module) {
        write_module_error("Can't play a KAPLO pointer with null value");
        return -1;
    }
    PLAYBACK_GUARD guard(playback_lock);
    if (current_module)
        halt_module_playback();
    // The first start surveys the song and builds the mixer's copies; a
    // restart from inside the tick finds them made.
    prepare_module_mix(module);
    reset_song_state(module, loop);
    return install_player_tick();
}

// Gives every voice that still holds one of the module's samples the silent
// sample instead, so that no voice points into freed sound data (a later
// continue_playback would otherwise start it again).
static void release_module_voices(const KAPLO *module)
{
    for (int i = 0; i < 64; i++) {
        int v = owned_voices[i];
        if (v < 0)
            continue;
        if (check_module_owns_sample(module, voice_check(v)) && init_sample) {
            voice_stop(v);
            reallocate_voice(v, init_sample);
            voice_set_volume(v, 0);
        }
    }
}

// Frees each sample's data block once: samples that play one block of the
// file (S3M instruments pointing at the same data) hold the same pointer.
static void free_sample_data(SAMPLE *samples, int count)
{
    for (int i = 0; i < count; i++)
        if (find_data_holder(samples, i) == i)
            free(samples[i].data);
}

void free_music_module(KAPLO *module)
{
    if (!module)
        return;
    {
        PLAYBACK_GUARD guard(playback_lock);
        if (current_module == module)
            halt_module_playback();
        release_module_voices(module);
        free_module_mix(module);
    }
    free(module->sample_info);
    free(module->instruments);
    if (module->patterns) {
        for (int i = 0; i < module->pattern_count; i++)
            free(module->patterns[i].notes);
        free(module->patterns);
    }
    if (module->samples) {
        free_sample_data(module->samples, module->sample_count);
        free(module->samples);
    }
    free(module);
}

void suspend_playback()
{
    PLAYBACK_GUARD guard(playback_lock);
    playback_state.paused = -1;
    int n = voice_limit();
    for (int i = 0; i < n; i++)
        if (owned_voices[i] >= 0)
            voice_stop(owned_voices[i]);
}

void continue_playback()
{
    PLAYBACK_GUARD guard(playback_lock);
    playback_state.paused = 0;
    int n = voice_limit();
    for (int i = 0; i < n; i++) {
        int v = owned_voices[i];
        // Allegro reports a negative position for a voice that has finished, so sounds that ended
        // before the pause are not played again.
        if (v >= 0 && voice_get_position(v) >= 0)
            voice_start(v);
    }
}

void flip_playback_pause()
{
    PLAYBACK_GUARD guard(playback_lock);
    // Resumes only a song that is both playing and paused; every other state leads to a suspend.
    if (playback_state.playing == -1 && playback_state.paused == -1)
        continue_playback();
    else
        suspend_playback();
}

// Stores a forced jump to row 0 of order target (at least order 0).
static void request_forced_jump(long target)
{
    PLAYBACK_GUARD guard(playback_lock);
    // Far beyond any song (which ends it) without overflowing the store.
    if (target > (1L << 20))
        target = 1L << 20;
    playback_state.forced_jump = 1;
    // Both fields are stored plus one so that 0 can mean no request: order 3 is kept as 4, and -1
    // becomes 1, which is order 0. A later request replaces a pending one.
    playback_state.forced_order = target < 0 ? 1 : (int)target + 1;
}

// The lock comes before the order is read: a step read before it would
// count from an order that a tick running meanwhile has already left.
void skip_to_next_order()
{
    PLAYBACK_GUARD guard(playback_lock);
    request_forced_jump((long)playback_state.order + 1);
}

void skip_to_previous_order()
{
    PLAYBACK_GUARD guard(playback_lock);
    // From order 0 this asks for -1, which is held to order 0 and makes the tick start the module
    // afresh.
    request_forced_jump((long)playback_state.order - 1);
}

void jump_to_order(int n)
{
    request_forced_jump(n);
}

int check_module_playing()
{
    return playback_state.playing;
}

int check_playback_suspended()
{
    PLAYBACK_GUARD guard(playback_lock);
    // The paused flag can outlast a halted song, so it counts only while one is playing.
    return playback_state.playing == -1 ? playback_state.paused : 0;
}

void set_music_master_volume(int v)
{
    PLAYBACK_GUARD guard(playback_lock);
    master_music_volume = clamp_int(v, 0, 255);
    int n = voice_limit();
    for (int i = 0; i < n; i++)
        if (owned_voices[i] >= 0)
            voice_set_volume(owned_voices[i], compute_voice_volume(i));
}

int get_music_master_volume()
{
    PLAYBACK_GUARD guard(playback_lock);
    return master_music_volume;
}

void set_tempo_percent(int p)
{
    PLAYBACK_GUARD guard(playback_lock);
    playback_state.tempo_percent = clamp_int(p, 1, 400);
    // Reinstalling gives the running timer its new period at once. At tempo 125, 100 percent gives
    // 71590860 / 3000 = 23863 and 200 percent gives 11931.
    if (playback_state.playing == -1)
        install_player_tick();
}

void set_pitch_percent(int p)
{
    PLAYBACK_GUARD guard(playback_lock);
    // Needs no timer change, since output_track scales each frequency by it on the next tick; 200
    // raises the pitch an octave.
    playback_state.pitch_percent = clamp_int(p, 1, 400);
}

SAMPLE *fetch_module_sample(KAPLO *module, int i)
{
    if (!module) {
        write_module_error("KAPLO pointer passed in is a NULL value");
        return nullptr;
    }
    if (i < 0 || i >= module->sample_count || !module->samples) {
        write_module_error("Incorrect value of no sample found");
        return nullptr;
    }
    // Points into the module's own array, so it is valid only until free_music_module and must not
    // be freed by the caller.
    return &module->samples[i];
}

void lock_module_samples(KAPLO *module)
{
    if (!module || !module->samples)
        return;
    for (int i = 0; i < module->sample_count; i++)
        lock_sample(&module->samples[i]);
}

void lock_player_api_code()
{
    // The tick itself calls these when a song loops or a jump lands on order 0, so they too must
    // be resident during the interrupt.
    _go32_dpmi_lock_code((void *)jump_to_order, 256);
    _go32_dpmi_lock_code((void *)start_module_playback, 1024);
    _go32_dpmi_lock_code((void *)halt_module_playback, 256);
}
