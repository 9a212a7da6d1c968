// Playback records shared by the interface, the sequencer and the effects, with the pitch, volume and pan arithmetic.
#ifndef ZELTO_MODPLAYER_PLAYSTATE_H
#define ZELTO_MODPLAYER_PLAYSTATE_H

#include "kaplo.h"
#include <atomic>
#include <cstdint>
#include <mutex>

// One envelope as it runs on a track.
struct ENVELOPE_STATE {
    int32_t values[12];
    int32_t positions[12];
    int32_t flags;          // bit 0 on, bit 1 sustain, bit 2 loop
    int32_t points;
    int32_t loop_start;
    int32_t loop_end;
    int32_t sustain_start;
    int32_t sustain_end;
    int32_t current;        // point passed
    int32_t next;           // point heading for
    int32_t tick;
    int32_t value;          // output; 64 (volume) or 32 (pan) while off
};

// One track's playing state. Flags hold -1 on, 0 off. (row) = cleared at every row.
struct TRACK_STATE {
    ENVELOPE_STATE volume_envelope;
    ENVELOPE_STATE pan_envelope;
    int32_t instrument;
    int32_t sample;
    int32_t volume;
    int32_t note;
    int32_t period;
    int32_t c2spd;
    int32_t relative_note;
    int32_t pan;
    int32_t retrigger;                 // (row)
    int32_t released;
    int32_t fadeout_level;
    int32_t fadeout_step;
    int32_t out_volume;
    int32_t out_period;
    int32_t out_pan;
    int32_t pan_slide;                 // (row)
    int32_t pan_slide_memory;
    int32_t volcol_pan_left_memory;
    int32_t volcol_pan_right_memory;
    int32_t mod_porta_on;              // (row)
    int32_t mod_porta_slide;
    int32_t mod_fine_porta_memory;
    int32_t s3m_porta_on;              // (row)
    int32_t s3m_porta_normal;
    int32_t s3m_porta_fine;
    int32_t xm_porta_up_on;            // (row)
    int32_t xm_porta_up_slide;
    int32_t xm_porta_down_on;          // (row)
    int32_t xm_porta_down_slide;
    int32_t xm_fine_porta_down_memory;
    int32_t xm_fine_porta_up_memory;
    int32_t xm_extra_fine_up_memory;
    int32_t xm_extra_fine_down_memory;
    int32_t volume_slide;              // (row)
    int32_t s3m_slide_on;              // (row)
    int32_t s3m_slide_fine;
    int32_t s3m_slide_normal;
    int32_t xm_slide_on;               // (row)
    int32_t xm_slide;
    int32_t xm_fine_vol_up_memory;
    int32_t xm_fine_vol_down_memory;
    int32_t loop_pending;
    int32_t loop_count;
    int32_t loop_row;
    int32_t tremolo_on;                // (row)
    int32_t tremolo_wave;
    int32_t tremolo_pos;               // signed 8-bit position
    int32_t tremolo_speed;
    int32_t tremolo_depth;
    int32_t tremolo_shift;
    int32_t vibrato_on;                // (row)
    int32_t vibrato_wave;
    int32_t vibrato_pos;               // signed 8-bit position
    int32_t vibrato_speed;
    int32_t vibrato_depth;
    int32_t vibrato_shift;
    int32_t porta_on;                  // (row)
    int32_t porta_speed;
    int32_t porta_target;
    int32_t arpeggio_on;               // (row)
    int32_t arpeggio_param;
    int32_t tremor_on;                 // (row)
    int32_t tremor_counter;
    int32_t tremor_param;
    int32_t note_delay;                // (row)
    int32_t note_cut;                  // (row)
    int32_t retrig_interval;           // (row)
    int32_t multi_retrig_on;           // (row)
    int32_t multi_retrig_interval;
    int32_t multi_retrig_change;
    int32_t sample_offset_on;          // (row)
    int32_t sample_offset;
    int32_t global_slide_on;
    int32_t global_slide;
};

// The song position and levels.
//
// One lock guards the player: playback_lock. Every interface operation that
// reads or changes these records, the track records, current_module,
// owned_voices or master_music_volume holds it for its whole run (waiting
// for a tick that is running), and the timer tick only tries it: a tick
// that finds the lock held does nothing and is lost. Holding the lock is
// what the player's busy flag means.
//
// The one field read without the lock is `playing`: the game's main loop
// polls it (check_module_playing) to learn that a song has ended, which the
// tick may decide at any moment, and taking the lock there would cost the
// tick its calls. It alone is atomic here; the other atomic the tick reads
// is allow_last_order_jump (kaplo.h), a switch the game sets without the lock.
struct PLAYBACK_STATE {
    int32_t max_voices;
    int32_t tick;          // -1 before the first tick or after a forced jump
    int32_t row;
    int32_t pattern;
    int32_t order;
    int32_t flags;
    int32_t tempo;
    int32_t speed;
    int32_t tempo_percent; // 1..400
    int32_t pitch_percent; // 1..400
    int32_t global_volume; // 0..64
    int32_t jump_row;      // target row + 1; 0 = none
    int32_t jump_order;    // target order + 1; 0 = none
    int32_t pattern_delay; // further ticks the row is held
    int32_t forced_jump;   // interface jump: row + 1; 0 = none
    int32_t forced_order;  // interface jump: order + 1
    int32_t loop;          // -1 the song restarts at its end
    int32_t paused;
    std::atomic<int32_t> playing;   // the last field: the survey saves the others as bytes
};

extern PLAYBACK_STATE playback_state;
extern TRACK_STATE track_states[64];
extern KAPLO *current_module;
extern int master_music_volume;   // 0..255
extern int owned_voices[64];      // library voice of track i; -1 none

// Puts the song position, the tracks and the voice records to the start of
// module (loop as for start_module_playback) and makes it the current one,
// touching neither voices nor the timer.
void reset_song_state(KAPLO *module, int loop);

// Recursive, because the tick calls start_module_playback and jump_to_order
// itself, with the lock held.
extern std::recursive_mutex playback_lock;

// Constant tables.
extern const int32_t linear_frequency_table[768];
extern const uint16_t xm_amiga_period_table[104];
extern const int32_t octave_period_table[12];
extern const int32_t vibrato_sine_table[32];
extern const int32_t mod_finetune_c2spd[16];

// Pitch, volume and pan arithmetic (integer only, usable inside the tick).
int compute_note_period(int note, int ft);
int compute_period_frequency(int period);
int shift_period_by_semitones(int period, int n);
int compute_voice_volume(int track);
int compute_voice_pan(int track);
int map_instrument_note(int instrument, int note);
int blend_envelope_points(int x, int x0, int x1, int y0, int y1);
NOTE_INFO *get_pattern_cell(const KAPLO *module, int pattern, int row, int track);

#endif
