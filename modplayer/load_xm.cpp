// FastTracker 2 XM files, plain or inside an Unreal package: detection, loading and description.
#include "commands.h"
#include "loaders.h"
#include "modfile.h"
#include "playstate.h"

#include <climits>
#include <cstdint>
#include <cstring>

static const char xm_tag[] = "Extended Module: ";
enum {
    XM_TAG_SIZE = 17,
    XM_NAME_SIZE = 20,
    XM_SAMPLE_HEADER_SIZE = 40,
    // Bytes of an instrument header that hold fields the player uses.
    XM_INSTRUMENT_FIELDS = 241,
    // The smallest instrument header: size, name, type and sample count.
    XM_INSTRUMENT_MINIMUM = 29,
    // The fields of a pattern header: length, packing, rows, packed size.
    XM_PATTERN_HEADER_MINIMUM = 9,
    XM_ENVELOPE_POINTS = 12,
};
// One load handles at most this many samples; later ones are not loaded and
// the notes that name them play the silent sample.
static const int XM_MAX_SAMPLES = 256;
// Order entries are bytes: no pattern above 255 is ever played.
static const int XM_MAX_PATTERNS = 256;
// Cells name instruments with one byte.
static const int XM_MAX_INSTRUMENTS = 255;
// FastTracker patterns hold 1 to 256 rows; rows beyond are read and dropped.
static const int XM_MAX_ROWS = 256;
// A pattern that claims no rows plays as an empty one of this many.
static const int XM_EMPTY_PATTERN_ROWS = 64;
static const int XM_MAX_CHANNELS = 64;
// Pattern bytes one load reads at most: far more than 256 patterns of 256
// rows of 64 full cells.
static const long long XM_CELL_BUDGET = 1LL << 26;

// No effect: command 0 with parameter 0.
static const int XM_NO_EFFECT = -1;

// One row per stored effect type (0-9, then A-Z): the internal command,
// the parameter passing unchanged except for E.
static const int xm_effect_table[36] = {
    CMD_ARPEGGIO,               // 0
    CMD_XM_PORTA_UP,            // 1
    CMD_XM_PORTA_DOWN,          // 2
    CMD_TONE_PORTA,             // 3
    CMD_VIBRATO,                // 4
    CMD_XM_TONE_PORTA_VOLSLIDE, // 5
    CMD_XM_VIBRATO_VOLSLIDE,    // 6
    CMD_TREMOLO,                // 7
    CMD_SET_PAN,                // 8
    CMD_SAMPLE_OFFSET,          // 9
    CMD_XM_VOLUME_SLIDE,        // A
    CMD_POSITION_JUMP,          // B
    CMD_SET_VOLUME,             // C
    CMD_PATTERN_BREAK,          // D
    CMD_EXTENDED,               // E: by sub-command
    CMD_SPEED_TEMPO,            // F
    CMD_GLOBAL_VOLUME,          // G
    CMD_GLOBAL_VOLUME_SLIDE,    // H
    XM_NO_EFFECT,               // I
    XM_NO_EFFECT,               // J
    CMD_KEY_OFF,                // K
    CMD_ENVELOPE_POSITION,      // L
    XM_NO_EFFECT,               // M
    XM_NO_EFFECT,               // N
    XM_NO_EFFECT,               // O
    CMD_PAN_SLIDE,              // P
    XM_NO_EFFECT,               // Q
    CMD_MULTI_RETRIGGER,        // R
    XM_NO_EFFECT,               // S
    CMD_TREMOR,                 // T
    XM_NO_EFFECT,               // U
    XM_NO_EFFECT,               // V
    XM_NO_EFFECT,               // W
    CMD_EXTRA_FINE_PORTA,       // X
    XM_NO_EFFECT,               // Y
    XM_NO_EFFECT,               // Z
};

// One row per E sub-command x: the extended command's parameter base, which
// y is added to; XM_NO_EFFECT is no effect. The fine slides get bases above
// 0xFF of their own, since FastTracker keeps their memories apart from the
// Protracker ones.
static const int xm_extended_table[16] = {
    XM_NO_EFFECT, // E0: filter
    0x110,        // E1: fine portamento up
    0x120,        // E2: fine portamento down
    0x30,         // E3: glissando
    0x40,         // E4: vibrato waveform
    XM_NO_EFFECT, // E5: fine tune
    0x60,         // E6: pattern loop
    0x70,         // E7: tremolo waveform
    XM_NO_EFFECT, // E8
    0x90,         // E9: retrigger
    0x130,        // EA: fine volume up
    0x140,        // EB: fine volume down
    0xC0,         // EC: note cut
    0xD0,         // ED: note delay
    0xE0,         // EE: pattern delay
    XM_NO_EFFECT, // EF
};

// Rewrites a stored effect type and parameter into an internal command.
static void convert_xm_effect(int32_t *command, int32_t *param)
{
    int type = *command;
    int internal = (type >= 0 && type < 36) ? xm_effect_table[type] : XM_NO_EFFECT;
    if (internal == XM_NO_EFFECT) {
        *command = 0;
        *param = 0;
        return;
    }
    *command = internal;
    if (internal != CMD_EXTENDED)
        return;
    int base = xm_extended_table[(*param >> 4) & 15];
    if (base == XM_NO_EFFECT) {
        *command = 0;
        *param = 0;
        return;
    }
    *param = base + (*param & 15);
}

int detect_xm_module(const char *path)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    char head[XM_TAG_SIZE];
    int n = read_module_bytes(head, XM_TAG_SIZE, file);
    close_module_file(file);
    return (n == XM_TAG_SIZE && memcmp(head, xm_tag, XM_TAG_SIZE) == 0) ? 1 : -1;
}

int find_xm_in_umx(const char *path)
{
    return find_tag_in_umx(path, xm_tag, XM_TAG_SIZE);
}

int describe_xm_module(const char *path, int offset, MODULE_SUMMARY *out)
{
    static const MODULE_KIND plain = {4, "XM"}, packaged = {8, "Unreal XM (UMX)"};
    return describe_module_name(path, offset, out, &plain, &packaged, XM_TAG_SIZE, XM_NAME_SIZE);
}

static int get_block_u16(const unsigned char *b, int at)
{
    return b[at] | b[at + 1] << 8;
}

static uint32_t get_block_u32(const unsigned char *b, int at)
{
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Why a step of the load failed.
enum { XM_OK = 0, XM_NO_MEMORY = -1, XM_NO_REOPEN = -2 };

// ---- Patterns ----

// The next byte of a cell; with no reader, a byte past the file's end.
static int read_cell_byte(MODULE_READER *r)
{
    return r ? read_reader_byte(r) : -1;
}

// Decodes one packed cell from the file's current position into a NOTE_INFO
// (with no reader: as read past the file's end). Bytes the file does not hold
// read as -1, and the cell is decoded from them as from any other byte.
static void read_xm_cell(const KAPLO *module, MODULE_READER *r, NOTE_INFO *cell)
{
    int b = read_cell_byte(r);
    int note = 0, instrument = 0, volume = 0, command = 0, param = 0;
    if (b & 0x80) {
        if (b & 1)
            note = read_cell_byte(r);
        if (b & 2)
            instrument = read_cell_byte(r);
        if (b & 4)
            volume = read_cell_byte(r);
        if (b & 8)
            command = read_cell_byte(r);
        if (b & 16)
            param = read_cell_byte(r);
    } else {
        note = b;
        instrument = read_cell_byte(r);
        volume = read_cell_byte(r);
        command = read_cell_byte(r);
        param = read_cell_byte(r);
    }
    if (instrument > module->instrument_count) {
        instrument = 0;
        note = 0;
    }
    if (note == 97) {
        note = -2;
    } else if (note > 97) {
        note = 0;
        instrument = 0;
    }
    cell->note = note;
    cell->sample = instrument;
    cell->volume_column = volume;
    cell->command = command;
    cell->param = param;
    convert_xm_effect(&cell->command, &cell->param);
}

// Decodes rows x channels stored cells into a pattern's block, by count: the
// packed size only locates the next pattern. Cells beyond the kept tracks go
// to a scratch cell; rows beyond the kept ones are not read. Once the file
// has ended, or the load has read its budget of cell bytes (a hostile file
// may claim 65535 channels in each of 256 patterns and make every pattern
// read to the file's end), every later cell reads as past the end, so the
// kept ones left are filled with that cell at once.
static void read_xm_pattern(const KAPLO *module, MODULE_READER *r, PATTERN_INFO *pattern, int stored_rows,
                            int stored_channels, long long *budget)
{
    NOTE_INFO scratch;
    int channels = module->channel_count;
    int rows = stored_rows < pattern->rows ? stored_rows : pattern->rows;
    for (int row = 0; row < rows; row++) {
        for (int channel = 0; channel < stored_channels; channel++) {
            if (r->at >= r->size || *budget <= 0) {
                NOTE_INFO end_cell;
                read_xm_cell(module, nullptr, &end_cell);
                int first = channel < channels ? row * channels + channel : (row + 1) * channels;
                for (int k = first; k < rows * channels; k++)
                    pattern->notes[k] = end_cell;
                return;
            }
            long long before = r->at;
            read_xm_cell(module, r, channel < channels ? &pattern->notes[row * channels + channel] : &scratch);
            *budget -= r->at - before;
        }
    }
}

// ---- Samples ----

// One sample header as read, in file order over all instruments.
struct XMWAV {
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_length;
    int32_t volume;
    int32_t fine_tune;     // signed
    int32_t type;          // AND 0x1F
    int32_t pan;
    int32_t relative_note; // signed
    int32_t vibrato_type;
    int32_t vibrato_sweep;
    int32_t vibrato_depth;
    int32_t vibrato_rate;
};

// Undoes the delta coding of frames stored values into unsigned 8-bit data;
// 16-bit values keep their high byte.
static void decode_xm_sample(MODULE_READER *r, unsigned char *data, int frames, int sixteen_bit)
{
    unsigned char chunk[4096];
    int step = sixteen_bit ? 2 : 1;
    int per_chunk = (int)sizeof chunk / step;
    unsigned sum = 0;
    for (int done = 0; done < frames;) {
        int n = frames - done < per_chunk ? frames - done : per_chunk;
        read_reader_block(r, chunk, n * step);
        for (int i = 0; i < n; i++) {
            if (sixteen_bit) {
                sum = (sum + get_block_u16(chunk, 2 * i)) & 0xFFFF;
                data[done + i] = (unsigned char)((sum >> 8) ^ 0x80);
            } else {
                sum = (sum + chunk[i]) & 0xFF;
                data[done + i] = (unsigned char)(sum ^ 0x80);
            }
        }
        done += n;
    }
}

static void set_library_sample(SAMPLE *sample, long long frames, long long loop_start, long long loop_end)
{
    sample->bits = 8;
    sample->stereo = 0;
    sample->freq = 1000;
    sample->priority = 192;
    sample->param = -1;
    sample->len = (unsigned long)frames;
    sample->loop_start = (unsigned long)loop_start;
    sample->loop_end = (unsigned long)loop_end;
}

// Fills sample i's records from its header; the data it can hold are the
// bytes the file has from its data offset on. XM_OK, XM_NO_MEMORY or XM_NO_REOPEN.
static int build_xm_sample(MODULE_READER *r, KAPLO *module, int i, const XMWAV *wav, long long data_offset)
{
    int sixteen_bit = (wav->type & 0x10) != 0;
    long long available = data_offset < r->size ? r->size - data_offset : 0;
    long long bytes = wav->length < available ? wav->length : available;
    long long frames = sixteen_bit ? bytes / 2 : bytes;
    long long loop_start = sixteen_bit ? wav->loop_start / 2 : wav->loop_start;
    long long loop_end = (long long)wav->loop_start + wav->loop_length;
    if (sixteen_bit)
        loop_end /= 2;

    SAMPLE_INFO *info = &module->sample_info[i];
    info->length = (int32_t)wav->length;
    info->c2spd = wav->fine_tune + 128;
    info->relative_note = wav->relative_note;
    info->volume = wav->volume;
    info->pan = wav->pan;
    info->loop_start = (int32_t)wav->loop_start;
    info->loop_end = (int32_t)(wav->loop_start + wav->loop_length);
    info->loop_type = wav->type & 7;
    info->vibrato_type = wav->vibrato_type;
    info->vibrato_sweep = wav->vibrato_sweep;
    info->vibrato_depth = wav->vibrato_depth;
    info->vibrato_rate = wav->vibrato_rate;

    // The loop is held to the data; a loop left empty cannot be played
    // (the mixer would never leave it), so the sample plays unlooped.
    if (loop_end > frames)
        loop_end = frames;
    if (loop_start > loop_end || ((info->loop_type & 3) && loop_end <= loop_start)) {
        loop_start = 0;
        info->loop_type = 0;
    }
    set_library_sample(&module->samples[i], frames, loop_start, loop_end);

    unsigned char *data = (unsigned char *)(frames > 0 ? alloc_zeroed((int)frames) : alloc_empty_sample_data());
    if (!data)
        return XM_NO_MEMORY;
    module->samples[i].data = data;
    if (frames > 0) {
        if (seek_module_reader(r, data_offset) < 0)
            return XM_NO_REOPEN;
        decode_xm_sample(r, data, (int)frames, sixteen_bit);
    }
    return XM_OK;
}

// ---- Instruments ----

static int hold_point_count(int n)
{
    return n < 0 ? 0 : (n > XM_ENVELOPE_POINTS ? XM_ENVELOPE_POINTS : n);
}

// Copies one envelope's twelve points (position, then value) from a header.
static void read_envelope_points(const unsigned char *header, int at, int32_t *positions, int32_t *values)
{
    for (int k = 0; k < XM_ENVELOPE_POINTS; k++) {
        positions[k] = get_block_u16(header, at + 4 * k);
        values[k] = get_block_u16(header, at + 4 * k + 2);
    }
    // Envelopes start at tick 0, whatever is stored.
    positions[0] = 0;
}

// Fills an instrument's record from its header fields. first is the global
// index of its first sample; keymap entries keep the index plus one here.
static void fill_xm_instrument(INSTRUMENT_INFO *ins, const unsigned char *h, long long first)
{
    for (int k = 0; k < 96; k++) {
        long long entry = h[33 + k] + first + 1;
        // Every index behind the loaded samples plays the silent one.
        ins->keymap[k] = (int32_t)(entry > XM_MAX_SAMPLES + 1 ? XM_MAX_SAMPLES + 1 : entry);
    }
    read_envelope_points(h, 129, ins->vol_env_positions, ins->vol_env_values);
    read_envelope_points(h, 177, ins->pan_env_positions, ins->pan_env_values);
    ins->vol_env_points = hold_point_count(h[225]);
    ins->pan_env_points = hold_point_count(h[226]);
    ins->vol_env_sustain_start = ins->vol_env_sustain_end = h[227];
    ins->vol_env_loop_start = h[228];
    ins->vol_env_loop_end = h[229];
    ins->pan_env_sustain_start = ins->pan_env_sustain_end = h[230];
    ins->pan_env_loop_start = h[231];
    ins->pan_env_loop_end = h[232];
    ins->vol_env_flags = h[233];
    ins->pan_env_flags = h[234];
    ins->fadeout = get_block_u16(h, 239);
    if ((ins->vol_env_flags & 1) && ins->vol_env_points == 0) {
        ins->vol_env_points = 1;
        ins->vol_env_positions[0] = 0;
        ins->vol_env_values[0] = 0;
    }
}

// ---- The load ----

struct XM_LOAD {
    MODULE_READER reader;
    XMWAV *wav;            // XM_MAX_SAMPLES headers
    long long *offsets;    // their data offsets from the module start
    long long sample_total; // samples of all instruments, loaded or not
    long long cell_budget;  // pattern bytes the load may still read
};

static KAPLO *fail_xm_load(XM_LOAD *load, KAPLO *module, const char *message)
{
    write_module_error("%s", message);
    free(load->wav);
    free(load->offsets);
    close_module_reader(&load->reader);
    free_music_module(module);
    return nullptr;
}

static KAPLO *fail_xm_reopen(XM_LOAD *load, KAPLO *module)
{
    free(load->wav);
    free(load->offsets);
    close_module_reader(&load->reader);
    free_music_module(module);
    write_module_error("Unable to open %s", load->reader.path);
    return nullptr;
}

// Reads the stored patterns from position on; gives the position behind them.
static int read_xm_patterns(XM_LOAD *load, KAPLO *module, int stored_patterns, int stored_channels,
                            long long *position)
{
    MODULE_READER *r = &load->reader;
    for (int p = 0; p < stored_patterns; p++) {
        if (*position >= r->size)
            break; // the remaining patterns are not in the file
        if (seek_module_reader(r, *position) < 0)
            return XM_NO_REOPEN;
        long long header_length = (uint32_t)read_reader_le_u32(r);
        if (header_length < XM_PATTERN_HEADER_MINIMUM)
            header_length = XM_PATTERN_HEADER_MINIMUM;
        read_reader_byte(r); // packing type
        int stored_rows = read_reader_le_u16(r);
        int packed_size = read_reader_le_u16(r);
        if (stored_rows < 0)
            stored_rows = 0;
        if (packed_size < 0)
            packed_size = 0;
        *position += header_length;
        long long packed_start = *position;
        *position += packed_size;
        if (p >= module->pattern_count)
            continue; // never played: only walked past
        PATTERN_INFO *pattern = &module->patterns[p];
        pattern->rows = stored_rows < 1 ? XM_EMPTY_PATTERN_ROWS
                                        : (stored_rows > XM_MAX_ROWS ? XM_MAX_ROWS : stored_rows);
        pattern->notes = (NOTE_INFO *)alloc_zeroed(pattern->rows * module->channel_count * (int)sizeof(NOTE_INFO));
        if (!pattern->notes)
            return XM_NO_MEMORY;
        if (packed_size > 0) {
            if (seek_module_reader(r, packed_start) < 0)
                return XM_NO_REOPEN;
            read_xm_pattern(module, r, pattern, stored_rows, stored_channels, &load->cell_budget);
        }
    }
    return XM_OK;
}

// Reads every instrument header and collects its sample headers.
static int read_xm_instruments(XM_LOAD *load, KAPLO *module, int stored_instruments, long long position)
{
    MODULE_READER *r = &load->reader;
    unsigned char header[XM_INSTRUMENT_FIELDS];
    unsigned char sample_header[XM_SAMPLE_HEADER_SIZE];
    for (int k = 0; k < stored_instruments; k++) {
        if (position >= r->size)
            break; // the remaining instruments are not in the file: empty
        if (seek_module_reader(r, position) < 0)
            return XM_NO_REOPEN;
        long long size = (uint32_t)read_reader_le_u32(r);
        // The header holds at least the fields read; a smaller size would
        // make the next instrument start inside this one.
        long long held_size = size < XM_INSTRUMENT_MINIMUM ? (long long)XM_INSTRUMENT_MINIMUM : size;
        int field_bytes = held_size < XM_INSTRUMENT_FIELDS ? (int)held_size : (int)XM_INSTRUMENT_FIELDS;
        memset(header, 0, sizeof header);
        read_reader_block(r, header + 4, field_bytes - 4);
        position += held_size;
        int samples = get_block_u16(header, 27);
        if (size < 30 || samples < 1)
            continue;
        if (k < module->instrument_count)
            fill_xm_instrument(&module->instruments[k], header, load->sample_total);
        // The sample headers start where the instrument header ends.
        if (seek_module_reader(r, position) < 0)
            return XM_NO_REOPEN;
        long long data_total = 0;
        long long first = load->sample_total;
        for (int s = 0; s < samples; s++) {
            read_reader_block(r, sample_header, XM_SAMPLE_HEADER_SIZE);
            position += XM_SAMPLE_HEADER_SIZE;
            long long index = first + s;
            uint32_t length = get_block_u32(sample_header, 0);
            if (index < XM_MAX_SAMPLES) {
                XMWAV *w = &load->wav[index];
                w->length = length;
                w->loop_start = get_block_u32(sample_header, 4);
                w->loop_length = get_block_u32(sample_header, 8);
                w->volume = sample_header[12];
                w->fine_tune = (signed char)sample_header[13];
                w->type = sample_header[14] & 0x1F;
                w->pan = sample_header[15];
                w->relative_note = (signed char)sample_header[16];
                w->vibrato_type = header[235];
                w->vibrato_sweep = header[236];
                w->vibrato_depth = header[237];
                w->vibrato_rate = header[238];
                load->offsets[index] = data_total; // behind the headers, made absolute below
            }
            data_total += length;
        }
        for (long long index = first; index < first + samples && index < XM_MAX_SAMPLES; index++)
            load->offsets[index] += position;
        load->sample_total += samples;
        position += data_total;
    }
    return XM_OK;
}

KAPLO *load_xm_module(const char *path, int offset)
{
    KAPLO *module = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    if (!module) {
        write_module_error("Unable to allocate enough memory for KAPLO structure");
        return nullptr;
    }
    XM_LOAD load;
    memset(&load, 0, sizeof load);
    MODULE_READER *r = &load.reader;
    load.cell_budget = XM_CELL_BUDGET;
    if (open_module_reader(r, path, offset) != 0) {
        write_module_error("Unable to open %s", path);
        free_music_module(module);
        return nullptr;
    }
    if (seek_module_reader(r, XM_TAG_SIZE) < 0)
        return fail_xm_reopen(&load, module);

    read_reader_block(r, (unsigned char *)module->name, XM_NAME_SIZE);
    read_reader_byte(r);
    unsigned char skipped[22];
    read_reader_block(r, skipped, 22); // tracker name and version
    long long position = 60 + (long long)(uint32_t)read_reader_le_u32(r);

    module->global_volume = 64;
    module->file_format = KAPLO_FILE_XM;
    int song_length = read_reader_le_u16(r);
    module->restart = read_reader_le_u16(r);
    int stored_channels = read_reader_le_u16(r);
    int stored_patterns = read_reader_le_u16(r);
    int stored_instruments = read_reader_le_u16(r);
    int flags = read_reader_le_u16(r);
    int speed = read_reader_le_u16(r);
    int tempo = read_reader_le_u16(r);
    unsigned char orders[256];
    read_reader_block(r, orders, 256);
    for (int i = 0; i < 256; i++)
        module->orders[i] = orders[i];
    // A file that ends early leaves -1 in the counts: nothing of that kind.
    if (stored_channels < 0)
        stored_channels = 0;
    if (stored_patterns < 0)
        stored_patterns = 0;
    if (stored_instruments < 0)
        stored_instruments = 0;
    module->song_length = song_length < 0 ? 0 : (song_length > 256 ? 256 : song_length);
    module->channel_count = stored_channels < XM_MAX_CHANNELS ? stored_channels : XM_MAX_CHANNELS;
    module->instrument_count = stored_instruments < XM_MAX_INSTRUMENTS ? stored_instruments : XM_MAX_INSTRUMENTS;
    module->flags = (flags & 1) ? 5 : 3;
    module->speed = speed < 1 ? 6 : speed;
    module->tempo = tempo < 1 ? 125 : tempo;

    // Orders naming a pattern the file does not hold play one extra empty pattern.
    int kept_patterns = stored_patterns < XM_MAX_PATTERNS ? stored_patterns : XM_MAX_PATTERNS;
    int built = kept_patterns;
    for (int i = 0; i < module->song_length; i++) {
        if (module->orders[i] >= kept_patterns) {
            module->orders[i] = kept_patterns;
            built = kept_patterns + 1;
        }
    }
    // A song must have a pattern to stand on, even when it names none.
    if (built == 0)
        built = 1;
    module->patterns = (PATTERN_INFO *)alloc_zeroed(built * (int)sizeof(PATTERN_INFO));
    if (!module->patterns)
        return fail_xm_load(&load, module, "Unable to allocate enough memory for PATTERN_INFO");
    module->pattern_count = kept_patterns;
    int result = read_xm_patterns(&load, module, stored_patterns, stored_channels, &position);
    if (result == XM_NO_REOPEN)
        return fail_xm_reopen(&load, module);
    if (result == XM_NO_MEMORY)
        return fail_xm_load(&load, module, "Unable to allocate enough memroy for NOTE_INFO");
    // Patterns the file ends before play as empty ones.
    for (int p = 0; p < kept_patterns; p++) {
        PATTERN_INFO *pattern = &module->patterns[p];
        if (pattern->notes)
            continue;
        pattern->rows = XM_EMPTY_PATTERN_ROWS;
        pattern->notes = (NOTE_INFO *)alloc_zeroed(pattern->rows * module->channel_count * (int)sizeof(NOTE_INFO));
        if (!pattern->notes)
            return fail_xm_load(&load, module, "Unable to allocate enough memroy for NOTE_INFO");
    }
    if (built > kept_patterns) {
        module->pattern_count = built;
        PATTERN_INFO *extra = &module->patterns[kept_patterns];
        extra->rows = XM_EMPTY_PATTERN_ROWS;
        extra->notes = (NOTE_INFO *)alloc_zeroed(extra->rows * module->channel_count * (int)sizeof(NOTE_INFO));
        if (!extra->notes)
            return fail_xm_load(&load, module, "Unable to allocate enough memory for NOTE_INFO");
    }

    module->instruments =
        (INSTRUMENT_INFO *)alloc_zeroed(module->instrument_count * (int)sizeof(INSTRUMENT_INFO));
    if (!module->instruments)
        return fail_xm_load(&load, module, "Unable to allocate enough memory for INSTRUMENT_INFO");
    load.wav = (XMWAV *)alloc_zeroed(XM_MAX_SAMPLES * (int)sizeof(XMWAV));
    load.offsets = (long long *)alloc_zeroed(XM_MAX_SAMPLES * (int)sizeof(long long));
    if (!load.wav || !load.offsets)
        return fail_xm_load(&load, module, "Unable to allocate enough memory for XMWAV");
    if (read_xm_instruments(&load, module, stored_instruments, position) == XM_NO_REOPEN)
        return fail_xm_reopen(&load, module);

    int samples = load.sample_total < XM_MAX_SAMPLES ? (int)load.sample_total : XM_MAX_SAMPLES;
    module->sample_info = (SAMPLE_INFO *)alloc_zeroed((samples + 1) * (int)sizeof(SAMPLE_INFO));
    if (!module->sample_info)
        return fail_xm_load(&load, module, "Unable to allocate enough memory for SAMPLE_INFO");
    module->samples = (SAMPLE *)alloc_zeroed((samples + 1) * (int)sizeof(SAMPLE));
    if (!module->samples)
        return fail_xm_load(&load, module, "Unable to allocate enough memory for SAMPLE");
    module->sample_count = samples;
    for (int i = 0; i < samples; i++) {
        result = build_xm_sample(r, module, i, &load.wav[i], load.offsets[i]);
        if (result == XM_NO_REOPEN)
            return fail_xm_reopen(&load, module);
        if (result == XM_NO_MEMORY)
            return fail_xm_load(&load, module, "Unble to allocate enough memory for sample data");
    }

    // Keymaps now name 0-based samples; 0 (no sample) names the silent one.
    for (int k = 0; k < module->instrument_count; k++)
        for (int n = 0; n < 96; n++) {
            int32_t &entry = module->instruments[k].keymap[n];
            entry = entry > 0 ? entry - 1 : samples;
        }

    set_library_sample(&module->samples[samples], 0, 0, 0);
    module->samples[samples].data = alloc_empty_sample_data();
    if (!module->samples[samples].data)
        return fail_xm_load(&load, module, "Unable to allocate enough memory for sample data");
    module->sample_count = samples + 1;

    free(load.wav);
    free(load.offsets);
    close_module_reader(r);
    lock_module_samples(module);
    return module;
}
