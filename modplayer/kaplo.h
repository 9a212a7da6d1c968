// Public face of the module player: the in-memory module, its records and every operation the game calls.
#ifndef ZELTO_MODPLAYER_KAPLO_H
#define ZELTO_MODPLAYER_KAPLO_H

#include <allegro.h>
#include <atomic>
#include <cstdint>

// One sample's playback parameters.
struct SAMPLE_INFO {
    int32_t length;        // frames as the file gives them (XM keeps bytes)
    int32_t c2spd;         // middle-C rate in Hz, or fine tune + 128 in instrument mode
    int32_t relative_note; // semitones added to every note (instrument mode)
    int32_t volume;        // default volume 0..64
    int32_t pan;           // default pan 0..255 (instrument mode only)
    int32_t loop_start;
    int32_t loop_end;      // a MOD keeps the loop length here
    int32_t loop_type;     // bit 0 loops, bit 1 back and forth
    int32_t vibrato_type;  // automatic vibrato: kept, not played
    int32_t vibrato_sweep;
    int32_t vibrato_depth;
    int32_t vibrato_rate;
};

// One cell of a pattern.
struct NOTE_INFO {
    int32_t sample;        // sample or instrument number, 1-based; 0 = none
    int32_t note;          // frequency-coded or 1..96; 0 none, -1 note cut, -2 key off
    int32_t volume_column; // XM volume-column byte; S3M volume + 16; 0 = nothing
    int32_t command;       // the player's own command number 0..39
    int32_t param;
};

// One pattern: rows x channel_count cells, row by row, each row track by track.
struct PATTERN_INFO {
    NOTE_INFO *notes;
    int32_t rows;
};

// One instrument: keymap, volume and panning envelopes, fade-out.
struct INSTRUMENT_INFO {
    int32_t keymap[96];    // 0-based sample index for notes 1..96
    int32_t vol_env_values[12];
    int32_t vol_env_positions[12];
    int32_t vol_env_points;
    int32_t vol_env_flags; // bit 0 on, bit 1 sustain, bit 2 loop
    int32_t vol_env_sustain_start;
    int32_t vol_env_sustain_end;
    int32_t vol_env_loop_start;
    int32_t vol_env_loop_end;
    int32_t pan_env_values[12];
    int32_t pan_env_positions[12];
    int32_t pan_env_points;
    int32_t pan_env_flags;
    int32_t pan_env_sustain_start;
    int32_t pan_env_sustain_end;
    int32_t pan_env_loop_start;
    int32_t pan_env_loop_end;
    int32_t fadeout;
};

// Bits of KAPLO::flags.
enum {
    KAPLO_INSTRUMENT_MODE = 1,
    KAPLO_AMIGA_PERIODS = 2,
    KAPLO_LINEAR_PERIODS = 4,
};

// The kind of file a module was loaded from (KAPLO::file_format).
enum {
    KAPLO_FILE_NATIVE = 0,
    KAPLO_FILE_MOD = 1,
    KAPLO_FILE_S3M = 2,
    KAPLO_FILE_XM = 3,
};

// One loaded module.
struct KAPLO {
    char name[32];
    SAMPLE_INFO *sample_info;      // sample_count records
    PATTERN_INFO *patterns;        // pattern_count records
    INSTRUMENT_INFO *instruments;  // instrument_count records, or null
    SAMPLE *samples;               // sample_count library samples, same index as sample_info;
                                   // samples that play one block of the file share its data
                                   // (each keeps its own len and loop), freed once
    int32_t song_length;           // 0..256
    int32_t pattern_count;
    int32_t orders[256];
    int32_t channel_pan[64];       // 0 left .. 255 right
    int32_t flags;                 // KAPLO_* bits
    int32_t speed;
    int32_t tempo;
    int32_t restart;
    int32_t channel_count;         // at most 64
    int32_t instrument_count;
    int32_t sample_count;
    int32_t global_volume;         // 0..64
    // What the song's own tracker mixes it by (the song's gain follows them).
    int32_t file_format;           // KAPLO_FILE_*
    int32_t mixing_level;          // an S3M header's master volume byte (bit 7 stereo); 0 in other formats
    struct MODULE_MIX *mix;        // the mixer's copies of the samples (voice_mix.h), null until first played
};

// What read_module_summary tells about a file without loading it.
struct MODULE_SUMMARY {
    int32_t type;       // 1..9
    char type_name[20]; // "MOD (31 Samples)", "S3M", ...
    char name[32];      // the name bytes as stored (up to 29), no terminator added
};

// The player's last error message (at most 79 characters); "\n" until a failure.
extern char module_error_text[80];

// Switches the game writes (-1 yes, 0 no).
extern int accept_15_sample_mods;               // try unsigned files as 15-sample MODs, last of all
extern std::atomic<int> allow_last_order_jump;  // 0: a position jump on the last order is ignored
extern int s3m_map_all_channels;                // S3M channel mapping switch

// Opening and closing the player.
int open_music_player(int voices);   // 1 open, -1 failure
void close_music_player();
void register_module_datafile_type();
void *load_datafile_module(PACKFILE *file, long size);
void destroy_datafile_module(void *data);

// Modules.
KAPLO *load_music_module(const char *path);
int read_module_summary(const char *path, MODULE_SUMMARY *out);
void free_music_module(KAPLO *module);
SAMPLE *fetch_module_sample(KAPLO *module, int i);
void lock_module_samples(KAPLO *module);

// Playback.
int start_module_playback(KAPLO *module, int loop);
void halt_module_playback();
void suspend_playback();
void continue_playback();
void flip_playback_pause();
void skip_to_next_order();
void skip_to_previous_order();
void jump_to_order(int n);
int check_module_playing();
int check_playback_suspended();

// Levels and rates.
void set_music_master_volume(int v);
int get_music_master_volume();
void set_tempo_percent(int p);
void set_pitch_percent(int p);

void lock_player_api_code();

#endif
