// The player's own module format: a little-endian image of the in-memory module with run-length coded pattern streams.
#include <string.h>

#include "loaders.h"
#include "modfile.h"

static const char native_signature[] = "KAPLO 01 module : ";
enum { SIGNATURE_SIZE = 18, NAME_SIZE = 28, ENVELOPE_POINTS = 12 };

// Limits of the in-memory module; a file beyond them, or one that ends
// early, is refused. Values the player copes with (a pattern without rows,
// a keymap entry past the samples, which plays the last sample, a speed or
// tempo of 0, envelope points past the ones in use) load as stored.
enum { MAX_CHANNELS = 64, MAX_ORDERS = 256, MAX_ROWS = 256, MAX_INSTRUMENTS = 256,
       MAX_SAMPLES = 4096, MAX_SAMPLE_FRAMES = 16 * 1024 * 1024 };
// Order entries are bytes, so no pattern past the first 256 is ever played;
// the file's later patterns are left unread. A pattern of 256 rows of 64
// tracks takes 320 KB from about 650 bytes of streams that pass over every
// cell, so a file of 65535 of them would claim 20 GB.
enum { MAX_PLAYED_PATTERNS = 256 };
static const char damaged_message[] = "KAPLO module is damaged or breaks the player's limits";

int detect_native_module(const char *path)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return -1;
    char head[SIGNATURE_SIZE];
    const int n = read_module_bytes(head, SIGNATURE_SIZE, file);
    close_module_file(file);
    return (n == SIGNATURE_SIZE && memcmp(head, native_signature, SIGNATURE_SIZE) == 0) ? 1 : -1;
}

int describe_native_module(PACKFILE *file, MODULE_SUMMARY *out)
{
    out->type = 6;
    strcpy(out->type_name, "KPL");
    skip_module_bytes(file, SIGNATURE_SIZE);
    read_module_bytes(out->name, 29, file);
    return 1;
}

// Reads one envelope's twelve points, count, flags, sustain and loop points.
static int read_envelope(PACKFILE *file, int32_t *positions, int32_t *values, int32_t *points, int32_t *flags,
                         int32_t *sustain_start, int32_t *sustain_end, int32_t *loop_start, int32_t *loop_end)
{
    for (int i = 0; i < ENVELOPE_POINTS; i++) {
        positions[i] = read_le_u16(file);
        values[i] = read_le_u16(file);
    }
    *points = read_module_byte(file);
    *flags = read_module_byte(file);
    *sustain_start = *sustain_end = read_module_byte(file);
    *loop_start = read_module_byte(file);
    *loop_end = read_module_byte(file);
    // An envelope holds twelve points; the sustain and loop numbers stay as
    // stored, since the envelope code leaves off a sustain or loop whose
    // points it does not have.
    if (*points > ENVELOPE_POINTS)
        *points = ENVELOPE_POINTS;
    return *points >= 0 && *flags >= 0 && *sustain_start >= 0 && *loop_start >= 0 && *loop_end >= 0;
}

static int read_instrument(PACKFILE *file, INSTRUMENT_INFO *instrument)
{
    for (int i = 0; i < 96; i++) {
        instrument->keymap[i] = read_module_byte(file);
        if (instrument->keymap[i] < 0)
            return 0;
    }
    if (!read_envelope(file, instrument->vol_env_positions, instrument->vol_env_values, &instrument->vol_env_points,
                       &instrument->vol_env_flags, &instrument->vol_env_sustain_start,
                       &instrument->vol_env_sustain_end, &instrument->vol_env_loop_start,
                       &instrument->vol_env_loop_end))
        return 0;
    if (!read_envelope(file, instrument->pan_env_positions, instrument->pan_env_values, &instrument->pan_env_points,
                       &instrument->pan_env_flags, &instrument->pan_env_sustain_start,
                       &instrument->pan_env_sustain_end, &instrument->pan_env_loop_start,
                       &instrument->pan_env_loop_end))
        return 0;
    instrument->fadeout = read_le_u16(file);
    return instrument->fadeout >= 0;
}

// 1 read, 0 damaged (message written), -1 out of memory (message written).
static int read_sample(PACKFILE *file, SAMPLE_INFO *info, SAMPLE *sample)
{
    const int length = read_le_u32(file);
    sample->freq = 1000;
    sample->priority = 192;
    sample->param = -1;
    sample->stereo = 0;
    if (length == 0) {
        sample->bits = 8;
        sample->data = alloc_empty_sample_data();
        if (!sample->data) {
            write_module_error("Unable to allcate enough memory for sample data");
            return -1;
        }
        return 1;
    }
    if (length < 0 || length > MAX_SAMPLE_FRAMES)
        return 0;
    info->length = length;
    sample->len = (unsigned long)length;
    info->loop_start = read_le_u32(file);
    info->loop_end = read_le_u32(file);
    info->vibrato_type = read_module_byte(file);
    info->vibrato_sweep = read_module_byte(file);
    info->vibrato_depth = read_module_byte(file);
    info->vibrato_rate = read_module_byte(file);
    info->volume = read_module_byte(file);
    info->pan = read_module_byte(file);
    info->relative_note = (signed char)read_module_byte(file);
    info->c2spd = read_le_u16(file);
    const int bits = read_module_byte(file);
    info->loop_type = read_module_byte(file);
    if (bits != 8 && bits != 16)
        return 0;
    // Loop points are held inside the sample, so the voice never reads past it.
    if (info->loop_start < 0 || info->loop_start > length)
        info->loop_start = 0;
    if (info->loop_end < info->loop_start || info->loop_end > length)
        info->loop_end = length;
    // An empty loop, forward or back and forth, would play nothing forever:
    // the sample plays unlooped.
    if ((info->loop_type & 3) && info->loop_end <= info->loop_start) {
        info->loop_type = 0;
        info->loop_start = 0;
    }
    sample->loop_start = (unsigned long)info->loop_start;
    sample->loop_end = (unsigned long)info->loop_end;
    sample->bits = bits;
    const int bytes = (int)(((unsigned)length * (unsigned)bits) / 8u);
    sample->data = alloc_zeroed(bytes);
    if (!sample->data) {
        write_module_error("Unable to allocate enough memory for sample data");
        return -1;
    }
    return read_module_bytes(sample->data, bytes, file) == bytes ? 1 : 0;
}

// One value of a stream: a note (by the module's note coding) or a plain byte or word.
enum { STREAM_NOTE, STREAM_SAMPLE, STREAM_VOLUME, STREAM_COMMAND, STREAM_PARAM };

// Reads one value into *value; 0 when the file has ended.
static int read_stream_value(PACKFILE *file, int stream, int instrument_mode, int *value)
{
    const int raw = (stream == STREAM_PARAM || (stream == STREAM_NOTE && !instrument_mode)) ? read_le_u16(file)
                                                                                              : read_module_byte(file);
    if (raw < 0)
        return 0;
    if (stream != STREAM_NOTE)
        *value = raw;
    else if (instrument_mode)
        *value = (signed char)raw;
    else {
        // An Amiga period becomes the note 3579546 / period; 0 and the
        // negative codes (-1 note cut) stay as they are.
        const int period = (int16_t)raw;
        *value = period > 0 ? 3579546 / period : period;
    }
    return 1;
}

static void store_stream_value(NOTE_INFO *cell, int stream, int value)
{
    switch (stream) {
    case STREAM_NOTE: cell->note = value; break;
    case STREAM_SAMPLE: cell->sample = value; break;
    case STREAM_VOLUME: cell->volume_column = value; break;
    case STREAM_COMMAND: cell->command = value; break;
    default: cell->param = value; break;
    }
}

// Decodes the five streams of one pattern; 0 when a run passes the last cell
// or the file ends inside a stream.
static int read_pattern_streams(PACKFILE *file, NOTE_INFO *cells, int count, int instrument_mode)
{
    for (int stream = STREAM_NOTE; stream <= STREAM_PARAM; stream++) {
        int position = 0;
        while (position < count) {
            const int control = read_module_byte(file);
            if (control < 0)
                return 0;
            const int run = control & 127;
            if (position + run > count)
                return 0;
            if (control & 128)
                for (int i = 0; i < run; i++) {
                    int value;
                    if (!read_stream_value(file, stream, instrument_mode, &value))
                        return 0;
                    store_stream_value(&cells[position + i], stream, value);
                }
            position += run;
        }
    }
    return 1;
}

static KAPLO *fail(KAPLO *module, const char *message)
{
    free_music_module(module);
    write_module_error("%s", message);
    return nullptr;
}

KAPLO *read_native_module(PACKFILE *file)
{
    KAPLO *module = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    if (!module) {
        write_module_error("Unable to allocate enough memory for KAPLO structure");
        return nullptr;
    }
    skip_module_bytes(file, SIGNATURE_SIZE);
    read_module_bytes(module->name, NAME_SIZE, file);
    skip_module_bytes(file, 2);
    module->song_length = read_le_u16(file);
    const int pattern_count = read_le_u16(file);
    module->channel_count = read_le_u16(file);
    const int instrument_count = read_le_u16(file);
    const int sample_count = read_le_u16(file);
    module->speed = read_le_u16(file);
    module->tempo = read_le_u16(file);
    module->global_volume = read_le_u16(file);
    module->restart = read_le_u16(file);
    module->flags = read_le_u16(file);
    // A module stands on at least one pattern.
    if (module->song_length < 0 || module->song_length > MAX_ORDERS || pattern_count < 1 ||
        module->speed < 0 || module->tempo < 0 || module->channel_count < 0 || module->channel_count > MAX_CHANNELS || instrument_count < 0 ||
        instrument_count > MAX_INSTRUMENTS || sample_count < 0 || sample_count > MAX_SAMPLES)
        return fail(module, damaged_message);

    for (int c = 0; c < module->channel_count; c++)
        module->channel_pan[c] = read_module_byte(file);
    for (int i = 0; i < module->song_length; i++) {
        module->orders[i] = read_module_byte(file);
        if (module->orders[i] < 0 || module->orders[i] >= pattern_count)
            return fail(module, damaged_message);
    }

    module->instruments = (INSTRUMENT_INFO *)alloc_zeroed(instrument_count * (int)sizeof(INSTRUMENT_INFO));
    if (!module->instruments)
        return fail(module, "Unable to allocate enough memory for INSTRUMENT_INFO");
    module->instrument_count = instrument_count;
    for (int i = 0; i < instrument_count; i++)
        if (!read_instrument(file, &module->instruments[i]))
            return fail(module, damaged_message);

    module->samples = (SAMPLE *)alloc_zeroed(sample_count * (int)sizeof(SAMPLE));
    module->sample_info = (SAMPLE_INFO *)alloc_zeroed(sample_count * (int)sizeof(SAMPLE_INFO));
    if (!module->samples || !module->sample_info)
        return fail(module, "Unable to allocate enough memory for SAMPLE or SAMPLE_INFO");
    module->sample_count = sample_count;
    for (int i = 0; i < sample_count; i++) {
        const int result = read_sample(file, &module->sample_info[i], &module->samples[i]);
        if (result == 0)
            return fail(module, damaged_message);
        if (result < 0) {
            free_music_module(module);   // the message is already written
            return nullptr;
        }
    }

    const int kept_patterns = pattern_count < MAX_PLAYED_PATTERNS ? pattern_count : MAX_PLAYED_PATTERNS;
    module->patterns = (PATTERN_INFO *)alloc_zeroed(kept_patterns * (int)sizeof(PATTERN_INFO));
    if (!module->patterns)
        return fail(module, "Unable to allocate enough memory for PATTERN_INFO");
    module->pattern_count = kept_patterns;
    const int instrument_mode = module->flags & KAPLO_INSTRUMENT_MODE;
    for (int p = 0; p < kept_patterns; p++) {
        PATTERN_INFO *pattern = &module->patterns[p];
        const int rows = read_le_u16(file);
        if (rows < 0 || rows > MAX_ROWS)
            return fail(module, damaged_message);
        pattern->rows = rows;
        const int cells = rows * module->channel_count;
        pattern->notes = (NOTE_INFO *)alloc_zeroed(cells * (int)sizeof(NOTE_INFO));
        if (!pattern->notes)
            return fail(module, "Unable to allocate enough memory for NOTE_INFO");
        if (!read_pattern_streams(file, pattern->notes, cells, instrument_mode))
            return fail(module, damaged_message);
    }

    lock_module_samples(module);
    return module;
}
