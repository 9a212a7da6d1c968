// Where the module player meets the library's mixer: each sample's copy at K times its rate, the frequency limit, the song's gain.
#ifndef ZELTO_MODPLAYER_VOICE_MIX_H
#define ZELTO_MODPLAYER_VOICE_MIX_H

#include "kaplo.h"
#include "survey.h"

#include <cstdint>

// The mixer moves a voice on by floor(frequency x 256 / mixer rate) / 256
// frames per output frame, so a note loses up to one 1/256 step: the lower
// the frequency, the flatter it sounds. A copy of the sample at K times its
// rate, played K times faster, carries K times the fraction bits and the
// error falls K-fold. The copy's frames are the linear interpolation of the
// original's, which is what the mixer plays between two frames anyway.
//
// voice_set_frequency keeps frequency << 12 in an int: 524,288 Hz and above
// overflow. No frequency handed to the library reaches it.
enum {
    MIXER_FREQUENCY_LIMIT = 524288,
    // K is chosen so that every frequency the song was seen to send stays
    // at or below this, which leaves room for what the survey cannot see
    // (an order jump from a key); the limit itself is the last guard.
    MIXER_FREQUENCY_CEILING = MIXER_FREQUENCY_LIMIT / 8 * 7,
    MIXER_LARGEST_K = 16,
};

// Copies may take at most this many times the module's sample data in
// bytes, and this much memory in all; a module that would go over gets a
// smaller K on its largest copies first.
const long long MIX_BYTES_PER_DATA_BYTE = 32;
const long long MIX_BYTES_LIMIT = 64LL * 1024 * 1024;

// One sample as the mixer gets it. A sample without a copy (no frames, or
// no room for one) plays its own data with k 1 and no gain.
struct SAMPLE_COPY {
    SAMPLE sample;   // 16-bit frames, len and loop points k times the original's; data null = no copy
    int32_t k;       // 1, 2, 4, 8 or 16
    int32_t shared;  // -1: the frames are an earlier sample's copy, which owns them
};

// Everything the mixer side holds for one module, built once before it first plays.
struct MODULE_MIX {
    int32_t sample_count;
    SAMPLE_COPY *copies;      // sample_count records, same index as the module's samples
    long long bytes;          // copy data held
    double gain;              // baked into the copies' frames
    SONG_SURVEY survey;
};

// What the mixer side knows of each track's voice: the sample it holds, the
// last frequency the player computed for it, and what the library was handed.
struct MIXED_TRACK {
    int32_t sample;            // 0-based module sample, -1 none
    int32_t k;                 // of the data the voice holds (1: the sample itself)
    int32_t frequency;         // Hz as computed, 0 none since the sample was loaded
    int32_t handed_frequency;  // last frequency handed to the voice
    int32_t handed_position;   // last position handed, in the held data's frames; -1 none
};
extern MIXED_TRACK mixed_tracks[64];

// The factor every sample of the module is played at (1.0 leaves the level
// as the 8-bit data gives it): the one that puts the song at the level every
// song has against its format's reference player.
double pick_song_gain(const KAPLO *module);

// The largest K of 1, 2, 4, 8, 16 that keeps top_frequency * K at or below
// the ceiling (16 for a sample never sent a frequency).
int choose_copy_factor(long long top_frequency);

// Builds the copy of original at k times its rate (loop as the sample's
// loop_type bits) with the gain applied around the middle: 0, or -1 when
// memory is short (no copy then). The frames past a forward loop's end
// continue from its start, a back-and-forth loop mirrors at its last frame,
// and the last frame of an unlooped sample is held.
int build_sample_copy(SAMPLE_COPY *copy, const SAMPLE *original, int loop_type, int k, double gain);

// Surveys the song, picks K per sample and builds the copies, once per
// module (a module that has them is left alone): when the module is loaded,
// and at its first start for one built some other way. Called before the
// song sounds, from the main thread (the survey takes the player's lock).
void prepare_module_mix(KAPLO *module);
void free_module_mix(KAPLO *module);
// -1 when spl is one of the module's samples or one of their copies.
int check_module_owns_sample(const KAPLO *module, const SAMPLE *spl);

// The voice calls of the sequencer's output. track is the track (0..63),
// voice its library voice (-1: no voice, only the record above changes).
void forget_voice_samples();
void load_voice_sample(int track, int voice, const KAPLO *module, int sample);
void place_voice(int track, int voice, int position);   // a frame of the original sample
void tune_voice(int track, int voice, int64_t frequency); // Hz as the player computes it

// Reads the mixer's output rate (when the player opens on a sound driver).
void read_mixer_rate();
// What voice_set_frequency gets for frequency (already K times the
// player's) at a mixer of that rate (0 unknown): the frequency whose step is
// the nearest to it, held below the limit.
int64_t choose_mixer_frequency(int64_t frequency, int rate);

#endif
