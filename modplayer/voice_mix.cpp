// The copies of a module's samples at K times their rate, the choice of K, the frequency limit and the song's gain.
#include "voice_mix.h"
#include "modfile.h"

#include <allegro.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

MIXED_TRACK mixed_tracks[64];

// The mixer's output rate, read when the player opens (0: unknown).
static int mixer_rate = 0;

// A module whose record could not be allocated plays its own samples; this
// marks it, so that nothing tries again from inside the tick.
static MODULE_MIX no_mix;

// The song's gain. Each format's own tracker, as the reference renderer plays
// it, mixes one voice at a level of its own: a MOD by its channel count, an
// S3M by its header's master volume, an XM always alike. The gain brings
// every song to one level against it, TOP_VOLUME_LEVEL under what the
// reference plays, so that no song is louder than another and the ones that
// drive the reference to full scale still fit below the rails at the top
// music volume. Each figure is what the reference gives a voice against what
// this mixer gives it at the program's one per-voice scaling (a voice at full
// volume in the centre reaches half of full scale on each side), measured on
// captures of single voices and chords.
struct FORMAT_LEVEL {
    int32_t file_format;
    double voice_level;
};
static const FORMAT_LEVEL FORMAT_LEVELS[] = {
    { KAPLO_FILE_MOD, 0.40 },     // 4 channels; 2 to 8 in inverse proportion, more as 8
    { KAPLO_FILE_S3M, 0.385 },    // master volume 48 in stereo, in proportion to it
    { KAPLO_FILE_XM, 0.385 },
    { KAPLO_FILE_NATIVE, 0.385 }, // no reference: as an XM
};
static const double TOP_VOLUME_LEVEL = 0.708;   // -3 dB
enum { MOD_LEVEL_CHANNELS = 4, MOD_FEWEST_CHANNELS = 2, MOD_MOST_CHANNELS = 8 };
enum { S3M_STEREO = 0x80, S3M_LEVEL_MASK = 0x7F, S3M_LEVEL = 48, S3M_LOWEST_LEVEL = 16 };
// An S3M in mono is mixed at 8/11 of the level a stereo one has.
static const double S3M_MONO_LEVEL = 8.0 / 11;

double pick_song_gain(const KAPLO *module)
{
    double level = FORMAT_LEVELS[0].voice_level;
    for (const FORMAT_LEVEL &entry : FORMAT_LEVELS)
        if (entry.file_format == module->file_format)
            level = entry.voice_level;
    if (module->file_format == KAPLO_FILE_MOD) {
        int channels = module->channel_count;
        channels = channels < MOD_FEWEST_CHANNELS ? MOD_FEWEST_CHANNELS
                 : channels > MOD_MOST_CHANNELS ? MOD_MOST_CHANNELS : channels;
        level = level * MOD_LEVEL_CHANNELS / channels;
    } else if (module->file_format == KAPLO_FILE_S3M) {
        // A level of 0 is the tracker's default, 48; below 16 counts as 16.
        int master = module->mixing_level & S3M_LEVEL_MASK;
        master = master == 0 ? S3M_LEVEL : master < S3M_LOWEST_LEVEL ? S3M_LOWEST_LEVEL : master;
        level = level * master / S3M_LEVEL;
        if (!(module->mixing_level & S3M_STEREO))
            level *= S3M_MONO_LEVEL;
    }
    return level * TOP_VOLUME_LEVEL;
}

int choose_copy_factor(long long top_frequency)
{
    int k = MIXER_LARGEST_K;
    while (k > 1 && top_frequency * k > MIXER_FREQUENCY_CEILING)
        k /= 2;
    return k;
}

// Frame p of the original as a 16-bit unsigned value.
static int read_original_frame(const SAMPLE *s, long p)
{
    if (s->bits == 16)
        return ((const uint16_t *)s->data)[p];
    return ((const uint8_t *)s->data)[p] << 8;
}

// The frame the mixer reaches after frame p while playing forward.
static long find_next_frame(const SAMPLE *s, int loop_type, long p)
{
    long len = (long)s->len;
    long loop_start = (long)s->loop_start, loop_end = (long)s->loop_end;
    int looped = (loop_type & 3) && loop_end > loop_start && loop_end <= len;
    if (looped && p == loop_end - 1) {
        if (loop_type & 2)
            return p - 1 >= loop_start ? p - 1 : p;
        return loop_start;
    }
    return p + 1 < len ? p + 1 : p;
}

static int clamp_frame(long long v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : (int)v);
}

int build_sample_copy(SAMPLE_COPY *copy, const SAMPLE *original, int loop_type, int k, double gain)
{
    memset(copy, 0, sizeof *copy);
    copy->k = 1;
    long len = (long)original->len;
    if (len <= 0 || !original->data || (original->bits != 8 && original->bits != 16) || original->stereo)
        return 0;
    int shift = 0;
    while ((1 << shift) < k)
        shift++;
    k = 1 << shift;
    uint16_t *frames = (uint16_t *)malloc((size_t)len * k * sizeof(uint16_t));
    if (!frames)
        return -1;
    // Frame j of the copy lies r/k of the way from original frame p to the
    // next one: (a k + (b - a) r) / k, times the gain, in 16 fraction bits.
    long long gain_q16 = llround(gain * 65536.0);
    int drop = shift + 16;
    long long half = 1LL << (drop - 1);
    uint16_t *out = frames;
    for (long p = 0; p < len; p++) {
        int a = read_original_frame(original, p) - 32768;
        int b = read_original_frame(original, find_next_frame(original, loop_type, p)) - 32768;
        long long w = (long long)a * k;
        for (int r = 0; r < k; r++, w += b - a)
            *out++ = (uint16_t)(clamp_frame((w * gain_q16 + half) >> drop) + 32768);
    }
    copy->k = k;
    copy->sample = *original;
    copy->sample.bits = 16;
    copy->sample.data = frames;
    copy->sample.len = (unsigned long)len * k;
    copy->sample.loop_start = original->loop_start * k;
    copy->sample.loop_end = original->loop_end * k;
    copy->sample.freq = original->freq * k;
    return 0;
}

// Copy bytes of sample i at factor k.
static long long measure_copy_bytes(const KAPLO *m, int i, int k)
{
    return m->samples[i].len > 0 ? (long long)m->samples[i].len * k * 2 : 0;
}

// The module's sample data in bytes, each block counted once however many
// samples play it (a loader lets samples that start at one place of the
// file share their data).
static long long measure_sample_data_bytes(const KAPLO *m)
{
    long long bytes = 0;
    for (int i = 0; i < m->sample_count; i++) {
        const SAMPLE &s = m->samples[i];
        if (s.data && find_data_holder(m->samples, i) != i)
            continue;
        unsigned long longest = s.len;
        for (int j = i + 1; s.data && j < m->sample_count; j++)
            if (m->samples[j].data == s.data && m->samples[j].len > longest)
                longest = m->samples[j].len;
        bytes += (long long)longest * (s.bits == 16 ? 2 : 1);
    }
    return bytes;
}

// The first sample that plays the same frames the same way as sample i
// (its own index when none does): the two can share one copy.
static int find_copy_twin(const KAPLO *m, int i)
{
    const SAMPLE &s = m->samples[i];
    for (int j = 0; j < i; j++) {
        const SAMPLE &t = m->samples[j];
        if (t.data == s.data && s.data && t.len == s.len && t.bits == s.bits && t.stereo == s.stereo &&
            t.loop_start == s.loop_start && t.loop_end == s.loop_end &&
            (m->sample_info[j].loop_type & 3) == (m->sample_info[i].loop_type & 3))
            return j;
    }
    return i;
}

// Halves the K of the largest copies until the copies fit the budget; a
// copy that cannot fit even at K 1 is dropped (k 0).
static void fit_copy_factors(const KAPLO *m, int *k)
{
    long long bytes = 0;
    for (int i = 0; i < m->sample_count; i++)
        bytes += measure_copy_bytes(m, i, k[i]);
    long long budget = measure_sample_data_bytes(m) * MIX_BYTES_PER_DATA_BYTE;
    if (budget > MIX_BYTES_LIMIT)
        budget = MIX_BYTES_LIMIT;
    while (bytes > budget) {
        int largest = -1;
        for (int i = 0; i < m->sample_count; i++)
            if (k[i] > 0 && (largest < 0 || measure_copy_bytes(m, i, k[i]) > measure_copy_bytes(m, largest, k[largest])))
                largest = i;
        if (largest < 0 || measure_copy_bytes(m, largest, k[largest]) == 0)
            break;
        bytes -= measure_copy_bytes(m, largest, k[largest]);
        k[largest] = k[largest] > 1 ? k[largest] / 2 : 0;
        bytes += measure_copy_bytes(m, largest, k[largest]);
    }
}

void prepare_module_mix(KAPLO *module)
{
    if (module->mix)
        return;
    int count = module->samples && module->sample_info && module->sample_count > 0 ? module->sample_count : 0;
    MODULE_MIX *mix = (MODULE_MIX *)alloc_zeroed(sizeof(MODULE_MIX));
    SAMPLE_COPY *copies = (SAMPLE_COPY *)alloc_zeroed((int)(count * sizeof(SAMPLE_COPY)));
    int *k = (int *)alloc_zeroed((int)(count * sizeof(int)));
    int *twin = (int *)alloc_zeroed((int)(count * sizeof(int)));
    if (!mix || !copies || !k || !twin || survey_song(module, &mix->survey) < 0) {
        if (mix)
            free_song_survey(&mix->survey);
        free(mix);
        free(copies);
        free(k);
        free(twin);
        module->mix = &no_mix;
        return;
    }
    mix->sample_count = count;
    mix->copies = copies;
    module->mix = mix;
    // Twins share the copy of the first of them, at the K the highest note
    // of any of them allows; only the first counts against the budget.
    for (int i = 0; i < count; i++) {
        copies[i].k = 1;
        twin[i] = find_copy_twin(module, i);
        k[i] = choose_copy_factor(i < mix->survey.sample_count ? mix->survey.samples[i].top_frequency : 0);
        if (twin[i] != i) {
            if (k[i] < k[twin[i]])
                k[twin[i]] = k[i];
            k[i] = 0;
        }
    }
    fit_copy_factors(module, k);
    mix->gain = pick_song_gain(module);
    for (int i = 0; i < count; i++) {
        if (twin[i] != i) {
            copies[i] = copies[twin[i]];
            copies[i].shared = copies[i].sample.data ? -1 : 0;
            continue;
        }
        if (k[i] == 0)
            continue;
        build_sample_copy(&copies[i], &module->samples[i], module->sample_info[i].loop_type, k[i], mix->gain);
        if (copies[i].sample.data)
            mix->bytes += (long long)copies[i].sample.len * 2;
    }
    free(k);
    free(twin);
}

void free_module_mix(KAPLO *module)
{
    MODULE_MIX *mix = module->mix;
    module->mix = nullptr;
    if (!mix || mix == &no_mix)
        return;
    for (int i = 0; i < mix->sample_count; i++)
        if (!mix->copies[i].shared)
            free(mix->copies[i].sample.data);
    free(mix->copies);
    free_song_survey(&mix->survey);
    free(mix);
}

int check_module_owns_sample(const KAPLO *module, const SAMPLE *spl)
{
    if (module->samples && spl >= module->samples && spl < module->samples + module->sample_count)
        return -1;
    const MODULE_MIX *mix = module->mix;
    if (mix && mix->copies) {
        for (int i = 0; i < mix->sample_count; i++)
            if (spl == &mix->copies[i].sample)
                return -1;
    }
    return 0;
}

void forget_voice_samples()
{
    for (int i = 0; i < 64; i++)
        mixed_tracks[i] = MIXED_TRACK{-1, 1, 0, 0, -1};
}

void load_voice_sample(int track, int voice, const KAPLO *module, int sample)
{
    const MODULE_MIX *mix = module->mix;
    const SAMPLE_COPY *copy = mix && sample < mix->sample_count ? &mix->copies[sample] : nullptr;
    int has_copy = copy && copy->sample.data;
    MIXED_TRACK &t = mixed_tracks[track];
    t.sample = sample;
    t.k = has_copy ? copy->k : 1;
    t.frequency = 0;
    t.handed_position = -1;
    if (voice < 0)
        return;
    reallocate_voice(voice, has_copy ? &copy->sample : &module->samples[sample]);
    int loop_type = module->sample_info[sample].loop_type;
    if (loop_type & 1)
        voice_set_playmode(voice, PLAYMODE_LOOP);
    if (loop_type & 2)
        voice_set_playmode(voice, PLAYMODE_LOOP | PLAYMODE_BIDIR);
}

void place_voice(int track, int voice, int position)
{
    MIXED_TRACK &t = mixed_tracks[track];
    t.handed_position = (int)((long long)position * t.k);
    if (voice >= 0)
        voice_set_position(voice, t.handed_position);
}

void read_mixer_rate()
{
    mixer_rate = get_mixer_frequency();
}

int64_t choose_mixer_frequency(int64_t frequency, int rate)
{
    if (frequency <= 0)
        return 0;
    // The step nearest to the one asked for, then the lowest frequency the
    // mixer turns into that step: the error is at most half a step, where
    // the plain frequency loses up to a whole one.
    if (rate > 0) {
        int64_t step = (frequency * 512 / rate + 1) / 2;
        int64_t f = (step * rate + 255) / 256;
        if (step > 0)
            frequency = f;
    }
    return frequency < MIXER_FREQUENCY_LIMIT - 1 ? frequency : MIXER_FREQUENCY_LIMIT - 1;
}

void tune_voice(int track, int voice, int64_t frequency)
{
    MIXED_TRACK &t = mixed_tracks[track];
    t.frequency = (int32_t)(frequency > INT32_MAX ? INT32_MAX : (frequency < 0 ? 0 : frequency));
    t.handed_frequency = (int)choose_mixer_frequency(frequency * t.k, mixer_rate);
    if (voice >= 0)
        voice_set_frequency(voice, t.handed_frequency);
}
