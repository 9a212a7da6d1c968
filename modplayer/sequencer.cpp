// The sequencer: one timer call advances the current module by one tick and hands every track to its voice.
#include "sequencer.h"
#include "commands.h"
#include "effects.h"
#include "instruments.h"
#include "playstate.h"
#include "voice_mix.h"

#include <allegro.h>
#include <cstdint>
#include <dpmi.h>
#include <mutex>

// ---- Module access that never leaves the module's records ----

// Rows of pattern p; a number that names no pattern plays as 64 empty rows.
static int pattern_rows(const KAPLO *m, int p)
{
    if (p < 0 || p >= m->pattern_count || !m->patterns)
        return 64;
    return m->patterns[p].rows;
}

static int song_length_of(const KAPLO *m)
{
    int n = m->song_length;
    return n < 0 ? 0 : (n > 256 ? 256 : n);
}

static int channel_count_of(const KAPLO *m)
{
    int n = m->channel_count;
    return n < 0 ? 0 : (n > 64 ? 64 : n);
}

static const NOTE_INFO empty_cell = {0, 0, 0, 0, 0};

// The cell of track t in the current row (an empty cell where the position
// lies outside the pattern's cells). Every format stores parameters of at
// most 0x14F; a larger one from a damaged file is held to 16 bits so that
// no command's arithmetic can overflow.
static NOTE_INFO current_cell(const KAPLO *m, int t)
{
    int p = playback_state.pattern;
    int r = playback_state.row;
    if (p < 0 || p >= m->pattern_count || !m->patterns || !m->patterns[p].notes)
        return empty_cell;
    if (r < 0 || r >= m->patterns[p].rows)
        return empty_cell;
    NOTE_INFO cell = *get_pattern_cell(m, p, r, t);
    if (cell.param < 0 || cell.param > 0xFFFF)
        cell.param = cell.param < 0 ? 0 : 0xFFFF;
    return cell;
}

// The cell's 0-based sample, -1 for none. A sample number beyond the
// module's samples counts as none; in instrument mode the number names an
// instrument, which the keymap turns into a sample.
static int cell_sample(const KAPLO *m, const NOTE_INFO *c)
{
    int s = c->sample - 1;
    if (s < 0 || (!(m->flags & KAPLO_INSTRUMENT_MODE) && s >= m->sample_count))
        return -1;
    return s;
}

// pattern = orders[order] when the order lies inside the song.
static void take_order_pattern(const KAPLO *m)
{
    int order = playback_state.order;
    if (order >= 0 && order < song_length_of(m))
        playback_state.pattern = m->orders[order];
}

// ---- Timer rate ----

long compute_tick_period(int tempo)
{
    int64_t beats = (int64_t)playback_state.tempo_percent * 24 * tempo / 100;
    // No valid rate exists below one beat a minute (a tempo of 0 or a tempo
    // slide gone below it): run at that slowest rate instead.
    if (beats < 1)
        beats = 1;
    long period = (long)(71590860LL / beats);
    return period < 1 ? 1 : period;
}

int silent_run = 0;

int install_player_tick()
{
    // Without the library's timer (tests and tools that drive the tick by
    // hand) there is nothing to install.
    if (!timer_driver || silent_run == -1)
        return -1;
    return install_int_ex(player_timer_tick, compute_tick_period(playback_state.tempo));
}

VOICE_OUTPUT voice_output[64];

// ---- Row commands ----

void request_position_jump(int param)
{
    KAPLO *m = current_module;
    int song_length = m ? song_length_of(m) : 0;
    if (allow_last_order_jump == -1) {
        playback_state.jump_order = param + 1;
        if (playback_state.loop == -1 && param >= song_length)
            playback_state.jump_order = 1;
    } else {
        if (playback_state.order >= song_length - 1)
            return;
        playback_state.jump_order = param + 1;
    }
    if (playback_state.jump_row == 0)
        playback_state.jump_row = 1;
}

void request_pattern_break(int param)
{
    KAPLO *m = current_module;
    if (!m)
        return;
    int song_length = song_length_of(m);
    if (playback_state.jump_order == 0)
        playback_state.jump_order = playback_state.order + 2;
    playback_state.jump_row = ((param >> 4) & 15) * 10 + (param & 15) + 1;
    if (playback_state.loop == -1 && playback_state.jump_order > song_length)
        playback_state.jump_order = 1;
    int target_order = playback_state.jump_order - 1;
    if (target_order >= 0 && target_order < song_length) {
        int rows = pattern_rows(m, m->orders[target_order]);
        // A pattern without rows has no last row: break to its row 0, which
        // plays as empty and moves on.
        if (playback_state.jump_row - 1 >= rows)
            playback_state.jump_row = rows > 0 ? rows : 1;
    }
}

void set_speed_or_tempo(int param)
{
    if (param <= 0)
        return;
    if (param <= 32) {
        playback_state.speed = param;
        return;
    }
    playback_state.tempo = param;
    install_player_tick();
}

void handle_pattern_loop(int track, int param)
{
    TRACK_STATE &t = track_states[track];
    int y = param & 15;
    if (y == 0) {
        t.loop_row = playback_state.row;
        return;
    }
    if (t.loop_count > 0)
        t.loop_count--;
    else
        t.loop_count = y;
    if (t.loop_count > 0)
        t.loop_pending = -1;
    else
        t.loop_row = playback_state.row + 1;
}

void step_note_delay(int track)
{
    TRACK_STATE &t = track_states[track];
    if (playback_state.tick == t.note_delay) {
        t.retrigger = -1;
        t.note_delay = 0;
    } else {
        t.retrigger = 0;
    }
}

// ---- The command table ----

// A cell's note for the tone portamento set-ups that add the sample's
// relative note: the note plus relative_note when the cell has one, else 0.
static int note_with_relative(int track, const NOTE_INFO *cell)
{
    return cell->note > 0 ? cell->note + track_states[track].relative_note : 0;
}

static void row_position_jump(int track, int param) { request_position_jump(param); }
static void row_pattern_break(int track, int param) { request_pattern_break(param); }
static void row_speed_or_tempo(int track, int param) { set_speed_or_tempo(param); }
static void row_s3m_speed(int track, int param) { set_s3m_speed(param); }
static void row_s3m_tempo(int track, int param) { set_s3m_tempo(param); }
static void row_global_volume(int track, int param) { set_global_volume(param); }

// Pattern loop and pattern delay live in the extended command's row pass.
static void row_extended(int track, int param)
{
    if (param >= 0x60 && param <= 0x6F)
        handle_pattern_loop(track, param);
    else if (param >= 0xE0 && param <= 0xEF) {
        // A speed from a damaged file may be huge: hold the product in range.
        int64_t delay = (int64_t)(param & 15) * playback_state.speed;
        playback_state.pattern_delay = (int)(delay > INT32_MAX ? INT32_MAX : (delay < 0 ? 0 : delay));
    }
}

static void set_arpeggio(int t, const NOTE_INFO *c) { setup_arpeggio(t, c->param); }
static void set_porta_up(int t, const NOTE_INFO *c) { setup_portamento_up(t, c->param); }
static void set_porta_down(int t, const NOTE_INFO *c) { setup_portamento_down(t, c->param); }
static void set_tone_porta(int t, const NOTE_INFO *c) { setup_tone_portamento(t, c->param, note_with_relative(t, c)); }
static void set_vibrato(int t, const NOTE_INFO *c) { setup_vibrato(t, c->param, 5); }
static void set_tone_porta_volslide(int t, const NOTE_INFO *c)
{
    setup_tone_portamento(t, 0, c->note);
    setup_volume_slide(t, c->param);
}
static void set_vibrato_volslide(int t, const NOTE_INFO *c)
{
    setup_vibrato(t, 0, 5);
    setup_volume_slide(t, c->param);
}
static void set_tremolo(int t, const NOTE_INFO *c) { setup_tremolo(t, c->param, 6); }
static void set_pan(int t, const NOTE_INFO *c) { track_states[t].pan = c->param; }
static void set_sample_offset(int t, const NOTE_INFO *c)
{
    if (c->note <= 0 && cell_sample(current_module, c) < 0)
        return;
    TRACK_STATE &s = track_states[t];
    s.sample_offset_on = -1;
    s.retrigger = -1;
    if (c->param != 0)
        s.sample_offset = c->param * 256;
}
static void set_volume_slide(int t, const NOTE_INFO *c) { setup_volume_slide(t, c->param); }
static void set_volume(int t, const NOTE_INFO *c) { track_states[t].volume = c->param; }
static void set_extended(int t, const NOTE_INFO *c) { run_extended_command(t, c->param); }
static void set_s3m_volslide(int t, const NOTE_INFO *c) { setup_s3m_volume_slide(t, c->param); }
static void set_s3m_porta_down(int t, const NOTE_INFO *c) { setup_s3m_portamento_down(t, c->param); }
static void set_s3m_porta_up(int t, const NOTE_INFO *c) { setup_s3m_portamento_up(t, c->param); }
static void set_tremor(int t, const NOTE_INFO *c) { setup_tremor(t, c->param); }
static void set_s3m_arpeggio(int t, const NOTE_INFO *c) { setup_s3m_arpeggio(t, c->param); }
static void set_s3m_vibrato_volslide(int t, const NOTE_INFO *c)
{
    setup_vibrato(t, 0, 5);
    setup_s3m_volume_slide(t, c->param);
}
static void set_s3m_tone_porta_volslide(int t, const NOTE_INFO *c)
{
    setup_tone_portamento(t, 0, c->note);
    setup_s3m_volume_slide(t, c->param);
}
static void set_multi_retrigger(int t, const NOTE_INFO *c) { setup_multi_retrigger(t, c->param); }
static void set_s3m_tremolo(int t, const NOTE_INFO *c) { setup_tremolo(t, c->param, 7); }
static void set_fine_vibrato(int t, const NOTE_INFO *c) { setup_vibrato(t, c->param, 7); }
static void set_s3m_pan(int t, const NOTE_INFO *c) { set_s3m_panning(t, c->param); }
static void set_xm_porta_up(int t, const NOTE_INFO *c) { setup_xm_portamento_up(t, c->param); }
static void set_xm_porta_down(int t, const NOTE_INFO *c) { setup_xm_portamento_down(t, c->param); }
static void set_xm_tone_porta_volslide(int t, const NOTE_INFO *c)
{
    setup_tone_portamento(t, 0, note_with_relative(t, c));
    setup_xm_volume_slide(t, c->param);
}
static void set_xm_vibrato_volslide(int t, const NOTE_INFO *c)
{
    setup_vibrato(t, 0, 5);
    setup_xm_volume_slide(t, c->param);
}
static void set_xm_volslide(int t, const NOTE_INFO *c) { setup_xm_volume_slide(t, c->param); }
static void set_key_off(int t, const NOTE_INFO *c)
{
    TRACK_STATE &s = track_states[t];
    s.released = -1;
    if (!(s.volume_envelope.flags & 1))
        s.volume = 0;
}
static void set_envelope_pos(int t, const NOTE_INFO *c) { set_envelope_position(&track_states[t].volume_envelope, c->param); }
static void set_pan_slide(int t, const NOTE_INFO *c) { setup_panning_slide(t, c->param); }
static void set_extra_fine_porta(int t, const NOTE_INFO *c) { apply_extra_fine_portamento(t, c->param); }

// One row per internal command: the work of the row pass (all channels,
// before any note starts) and the set-up of the track pass. What continues
// over the row's ticks is driven by the on-flags the set-ups raise (the
// volume column raises some of them too): see the step tables below.
struct COMMAND_ROW {
    void (*row_pass)(int track, int param);
    void (*setup)(int track, const NOTE_INFO *cell);
};

static const COMMAND_ROW command_table[COMMAND_COUNT] = {
    /*  0 arpeggio              */ {nullptr, set_arpeggio},
    /*  1 portamento up         */ {nullptr, set_porta_up},
    /*  2 portamento down       */ {nullptr, set_porta_down},
    /*  3 tone portamento       */ {nullptr, set_tone_porta},
    /*  4 vibrato               */ {nullptr, set_vibrato},
    /*  5 tone porta + vol slide*/ {nullptr, set_tone_porta_volslide},
    /*  6 vibrato + vol slide   */ {nullptr, set_vibrato_volslide},
    /*  7 tremolo               */ {nullptr, set_tremolo},
    /*  8 set panning           */ {nullptr, set_pan},
    /*  9 sample offset         */ {nullptr, set_sample_offset},
    /* 10 volume slide          */ {nullptr, set_volume_slide},
    /* 11 position jump         */ {row_position_jump, nullptr},
    /* 12 set volume            */ {nullptr, set_volume},
    /* 13 pattern break         */ {row_pattern_break, nullptr},
    /* 14 extended command      */ {row_extended, set_extended},
    /* 15 set speed or tempo    */ {row_speed_or_tempo, nullptr},
    /* 16 S3M set speed         */ {row_s3m_speed, nullptr},
    /* 17 S3M volume slide      */ {nullptr, set_s3m_volslide},
    /* 18 S3M portamento down   */ {nullptr, set_s3m_porta_down},
    /* 19 S3M portamento up     */ {nullptr, set_s3m_porta_up},
    /* 20 tremor                */ {nullptr, set_tremor},
    /* 21 S3M arpeggio          */ {nullptr, set_s3m_arpeggio},
    /* 22 S3M vibrato + slide   */ {nullptr, set_s3m_vibrato_volslide},
    /* 23 S3M tone porta + slide*/ {nullptr, set_s3m_tone_porta_volslide},
    /* 24 multi retrigger       */ {nullptr, set_multi_retrigger},
    /* 25 S3M tremolo           */ {nullptr, set_s3m_tremolo},
    /* 26 S3M set tempo         */ {row_s3m_tempo, nullptr},
    /* 27 fine vibrato          */ {nullptr, set_fine_vibrato},
    /* 28 set global volume     */ {row_global_volume, nullptr},
    /* 29 S3M set panning       */ {nullptr, set_s3m_pan},
    /* 30 XM portamento up      */ {nullptr, set_xm_porta_up},
    /* 31 XM portamento down    */ {nullptr, set_xm_porta_down},
    /* 32 XM tone porta + slide */ {nullptr, set_xm_tone_porta_volslide},
    /* 33 XM vibrato + slide    */ {nullptr, set_xm_vibrato_volslide},
    /* 34 XM volume slide       */ {nullptr, set_xm_volslide},
    /* 35 global volume slide   */ {setup_global_volume_slide, nullptr},
    /* 36 key off               */ {nullptr, set_key_off},
    /* 37 set envelope position */ {nullptr, set_envelope_pos},
    /* 38 panning slide         */ {nullptr, set_pan_slide},
    /* 39 extra-fine portamento */ {nullptr, set_extra_fine_porta},
};

static const COMMAND_ROW *command_row(int command)
{
    if (command < 0 || command >= COMMAND_COUNT)
        return nullptr;
    return &command_table[command];
}

// ---- The step tables: what runs on the row's later ticks and on every tick ----

static void step_mod_portamento(int t)
{
    track_states[t].period += track_states[t].mod_porta_slide;
    track_states[t].out_period += track_states[t].mod_porta_slide;
}

static void step_mod_volume_slide(int t)
{
    track_states[t].volume += track_states[t].volume_slide;
    track_states[t].out_volume += track_states[t].volume_slide;
}

static void step_retrigger(int t)
{
    if (playback_state.tick % track_states[t].retrig_interval == 0)
        track_states[t].retrigger = -1;
}

static void step_note_cut(int t)
{
    if (playback_state.tick == track_states[t].note_cut)
        track_states[t].volume = track_states[t].out_volume = 0;
}

static void step_note_delay_if_any(int t) { step_note_delay(t); }

// A step runs when its field is on: ON_FLAG fields hold -1 when on,
// NON_ZERO fields run whenever they are not 0.
enum { ON_FLAG, NON_ZERO };

struct STEP_ROW {
    int32_t TRACK_STATE::*field;
    int test;
    void (*step)(int track);
};

static const STEP_ROW later_tick_steps[] = {
    {&TRACK_STATE::multi_retrig_on, ON_FLAG, step_multi_retrigger},
    {&TRACK_STATE::arpeggio_on, ON_FLAG, apply_arpeggio},
    {&TRACK_STATE::mod_porta_on, ON_FLAG, step_mod_portamento},
    {&TRACK_STATE::volume_slide, NON_ZERO, step_mod_volume_slide},
    {&TRACK_STATE::retrig_interval, NON_ZERO, step_retrigger},
    {&TRACK_STATE::note_cut, NON_ZERO, step_note_cut},
    {&TRACK_STATE::porta_on, ON_FLAG, step_tone_portamento},
    {&TRACK_STATE::note_delay, NON_ZERO, step_note_delay_if_any},
    {&TRACK_STATE::tremor_on, ON_FLAG, step_tremor},
    {&TRACK_STATE::xm_slide_on, ON_FLAG, step_xm_volume_slide},
    {&TRACK_STATE::xm_porta_up_on, ON_FLAG, step_xm_portamento_up},
    {&TRACK_STATE::xm_porta_down_on, ON_FLAG, step_xm_portamento_down},
    {&TRACK_STATE::pan_slide, NON_ZERO, step_panning_slide},
    {&TRACK_STATE::global_slide_on, ON_FLAG, step_global_volume_slide},
};

static const STEP_ROW every_tick_steps[] = {
    {&TRACK_STATE::vibrato_on, ON_FLAG, apply_vibrato},
    {&TRACK_STATE::tremolo_on, ON_FLAG, apply_tremolo},
    {&TRACK_STATE::s3m_slide_on, ON_FLAG, step_s3m_volume_slide},
    {&TRACK_STATE::s3m_porta_on, ON_FLAG, step_s3m_portamento},
};

template <int N>
static void run_steps(const STEP_ROW (&table)[N], int track)
{
    for (int k = 0; k < N; k++) {
        int32_t value = track_states[track].*table[k].field;
        if (table[k].test == ON_FLAG ? value == -1 : value != 0)
            table[k].step(track);
    }
}

// ---- One tick ----

static int clamp_int(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// A jump requested through the interface. Returns 1 when the
// module was started afresh (the call ends there).
static int take_forced_jump(KAPLO *m, int voice_count)
{
    playback_state.row = playback_state.forced_jump - 1;
    playback_state.order = playback_state.forced_order - 1;
    take_order_pattern(m);
    playback_state.tick = -1;
    playback_state.forced_jump = 0;
    playback_state.forced_order = 0;
    playback_state.jump_row = 0;
    playback_state.jump_order = 0;
    for (int i = 0; i < voice_count; i++) {
        track_states[i].porta_target = 0;
        track_states[i].loop_row = 0;
        track_states[i].loop_count = 0;
    }
    for (int i = 0; i < voice_count; i++) {
        track_states[i].volume = 0;
        int v = owned_voices[i];
        if (v >= 0) {
            voice_set_volume(v, 0);
            voice_stop(v);
        }
    }
    if (playback_state.order == 0) {
        start_module_playback(m, playback_state.loop);
        return 1;
    }
    return 0;
}

// The move to the next row, a jump target or a loop start.
static void change_row(KAPLO *m, int voiced, int voice_count)
{
    playback_state.tick = 0;
    for (int i = 0; i < voiced; i++) {
        if (track_states[i].loop_pending == -1 && track_states[i].loop_count > 0) {
            playback_state.jump_row = track_states[i].loop_row + 1;
            playback_state.jump_order = playback_state.order + 1;
        }
    }
    if (playback_state.jump_row != 0) {
        playback_state.row = playback_state.jump_row - 1;
        playback_state.order = playback_state.jump_order - 1;
        take_order_pattern(m);
        playback_state.jump_row = 0;
        playback_state.jump_order = 0;
        return;
    }
    playback_state.row += 1;
    if (playback_state.row >= pattern_rows(m, playback_state.pattern)) {
        playback_state.row = 0;
        playback_state.order += 1;
        take_order_pattern(m);
        for (int i = 0; i < voice_count; i++) {
            track_states[i].loop_row = 0;
            track_states[i].loop_count = 0;
        }
    }
}

// The end of the song. Returns 1 when the call ends here.
static int end_song_if_done(KAPLO *m, int voice_count)
{
    int song_length = song_length_of(m);
    if (playback_state.order < song_length)
        return 0;
    for (int i = 0; i < voice_count; i++)
        if (owned_voices[i] >= 0)
            voice_stop(owned_voices[i]);
    // A song with no order to play cannot loop: it ends like a single run.
    if (playback_state.loop == 0 || song_length == 0) {
        current_module = nullptr;
        playback_state.playing = 0;
        return 1;
    }
    start_module_playback(m, -1);
    // A restart position outside the song would restart it on every call
    // without a sound: such a song starts again from its first order.
    jump_to_order(m->restart < song_length ? m->restart : 0);
    return 1;
}

static void clear_row_fields(TRACK_STATE &t)
{
    t.pan_slide = 0;
    t.mod_porta_on = 0;
    t.s3m_slide_on = 0;
    t.xm_slide_on = 0;
    t.xm_porta_down_on = 0;
    t.xm_porta_up_on = 0;
    t.s3m_porta_on = 0;
    t.sample_offset_on = 0;
    t.porta_on = 0;
    t.multi_retrig_on = 0;
    t.arpeggio_on = 0;
    t.vibrato_on = 0;
    t.tremolo_on = 0;
    t.tremor_on = 0;
    t.retrigger = 0;
    t.note_delay = 0;
    t.note_cut = 0;
    t.volume_slide = 0;
    t.retrig_interval = 0;
}

static int is_portamento_cell(const NOTE_INFO *c)
{
    return c->command == CMD_TONE_PORTA || c->command == CMD_TONE_PORTA_VOLSLIDE ||
           c->command == CMD_XM_TONE_PORTA_VOLSLIDE || (c->volume_column >= 0xF0 && c->volume_column <= 0xFF);
}

// One track's cell at tick 0: note start, note off, volume column, the command's set-up.
static void start_track_row(KAPLO *m, int i)
{
    TRACK_STATE &t = track_states[i];
    const NOTE_INFO cell = current_cell(m, i);
    const NOTE_INFO *c = &cell;
    int instrument_mode = m->flags & KAPLO_INSTRUMENT_MODE;
    clear_row_fields(t);
    int s = cell_sample(m, c);
    int portamento = is_portamento_cell(c);
    if (portamento && s >= 0) {
        int k = instrument_mode ? map_instrument_note(s, t.note) : s;
        if (k >= 0 && k < m->sample_count && m->sample_info)
            t.volume = m->sample_info[k].volume;
    }
    if (!portamento && (c->note > 0 || s >= 0)) {
        t.tremor_counter = 0;
        t.porta_target = 0;
        if (t.vibrato_wave <= 2)
            t.vibrato_pos = 0;
        if (t.tremolo_wave <= 2)
            t.tremolo_pos = 0;
        if (instrument_mode)
            trigger_instrument_note(i, c->note, s);
        else
            trigger_tracker_note(i, c->note, s);
    }
    if (c->note < 0)
        handle_note_off(i, c->note);
    if (c->volume_column > 15)
        run_volume_column(i, c->volume_column, c->note);
    const COMMAND_ROW *row = command_row(c->command);
    if (row && row->setup)
        row->setup(i, c);
    t.out_pan = t.pan;
    t.out_volume = t.volume;
    t.out_period = t.period;
}

// One track's values to its voice. The voice calls that hand it a sample, a
// position or a frequency go through the mixer side (voice_mix.h). A track
// without a voice (the silent survey) runs the same way and only its records
// change.
static void output_track(KAPLO *m, int i)
{
    TRACK_STATE &t = track_states[i];
    VOICE_OUTPUT &out = voice_output[i];
    int v = owned_voices[i];
    if (t.out_period < 4)
        t.out_period = 4;
    t.volume = clamp_int(t.volume, 0, 64);
    t.out_volume = clamp_int(t.out_volume, 0, 64);
    t.pan = clamp_int(t.pan, 0, 255);
    t.out_pan = clamp_int(t.out_pan, 0, 255);
    int sample_ok = t.sample >= 0 && t.sample < m->sample_count && m->samples && m->sample_info;
    if (t.retrigger == -1) {
        if (!sample_ok)
            t.retrigger = 0;   // nothing to start
        else
            load_voice_sample(i, v, m, t.sample);
    }
    if (t.sample_offset_on == -1) {
        if (sample_ok) {
            const SAMPLE *spl = &m->samples[t.sample];
            if (t.sample_offset >= 0 && (unsigned long)t.sample_offset < spl->len) {
                place_voice(i, v, t.sample_offset);
                out.position = t.sample_offset;
            } else if (m->sample_info[t.sample].loop_type & 1) {
                // An offset past the end of a looped sample starts its loop.
                place_voice(i, v, (int)spl->loop_start);
                out.position = (int)spl->loop_start;
            } else {
                // Past the end of an unlooped sample there is nothing to play.
                if (v >= 0)
                    voice_stop(v);
                t.retrigger = 0;
            }
        }
        t.sample_offset_on = 0;
    }
    if (t.period > 0) {
        int64_t f = (int64_t)compute_period_frequency(t.out_period) * playback_state.pitch_percent / 100;
        tune_voice(i, v, f);
        out.frequency = (int)f;
    }
    step_envelope(&t.volume_envelope, 64, t.released);
    step_envelope(&t.pan_envelope, 32, t.released);
    out.volume = compute_voice_volume(i);
    out.pan = compute_voice_pan(i);
    if (v >= 0) {
        voice_set_volume(v, out.volume);
        voice_set_pan(v, out.pan);
    }
    out.touched = -1;
    if (t.released == -1) {
        t.fadeout_level -= t.fadeout_step;
        if (t.fadeout_level < 0)
            t.fadeout_level = 0;
    }
    if (t.retrigger == -1) {
        if (v >= 0)
            voice_start(v);
        out.started = -1;
        out.sample = t.sample;
        t.retrigger = 0;
    }
}

static void run_tick()
{
    KAPLO *m = current_module;
    if (!m || playback_state.paused == -1)
        return;
    int voice_count = clamp_int(playback_state.max_voices, 0, 64);
    int channels = channel_count_of(m);
    int voiced = channels < voice_count ? channels : voice_count;
    for (int i = 0; i < voice_count; i++) {
        voice_output[i].touched = 0;
        voice_output[i].started = 0;
        voice_output[i].position = -1;
    }

    if (playback_state.forced_jump != 0 && take_forced_jump(m, voice_count))
        return;

    playback_state.tick += 1;
    if (playback_state.tick >= playback_state.speed && playback_state.pattern_delay > 0) {
        playback_state.pattern_delay -= 1;
        return;
    }
    if (playback_state.tick >= playback_state.speed)
        change_row(m, voiced, voice_count);
    if (end_song_if_done(m, voice_count))
        return;

    if (playback_state.tick == 0) {
        for (int i = 0; i < channels; i++) {
            const NOTE_INFO c = current_cell(m, i);
            track_states[i].global_slide_on = 0;
            track_states[i].loop_pending = 0;
            const COMMAND_ROW *row = command_row(c.command);
            if (row && row->row_pass)
                row->row_pass(i, c.param);
        }
        for (int i = 0; i < voiced; i++)
            start_track_row(m, i);
    } else {
        for (int i = 0; i < voiced; i++)
            run_steps(later_tick_steps, i);
    }
    for (int i = 0; i < voiced; i++)
        run_steps(every_tick_steps, i);
    for (int i = 0; i < voiced; i++)
        if (track_states[i].note_delay == 0)
            output_track(m, i);
}

void player_timer_tick()
{
    // A tick that finds the main thread inside the interface is lost; it
    // never waits (playstate.h).
    std::unique_lock<std::recursive_mutex> guard(playback_lock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    run_tick();
}

static void player_timer_tick_end() {}

void lock_tick_code_and_state()
{
    _go32_dpmi_lock_code((void *)player_timer_tick,
                         (unsigned long)((char *)player_timer_tick_end - (char *)player_timer_tick));
    _go32_dpmi_lock_data(&playback_state, sizeof playback_state);
    _go32_dpmi_lock_data(&master_music_volume, sizeof master_music_volume);
    _go32_dpmi_lock_data(&current_module, sizeof current_module);
}
