// Scream Tracker 3 S3M files, plain or inside an Unreal package: detection, loading and description.
#include "loaders.h"
#include "modfile.h"
#include "playstate.h"

#include <cstring>

// Channel settings and channel-to-track map of the file being loaded.
static unsigned char s3m_channel_settings[32];
static signed char s3m_channel_map[32];

// Cells can name instruments 1 to 255 only, so headers that promise more
// are held to that before anything is allocated for them.
static const int S3M_MAX_SAMPLES = 255;
// Order entries are bytes below 254, so no pattern above 253 is ever played;
// the channel scan also looks at no more stored patterns than this.
static const int S3M_MAX_PATTERNS = 256;
// A packed pattern's length is a 16-bit field: no pattern is longer, so a
// stream that reads on past this is damaged and ends here.
static const int S3M_MAX_PACKED_PATTERN = 65535;
static const int S3M_SIGNATURE_OFFSET = 44;
static const int S3M_DEFAULT_PAN_FLAG = 252;

// One row per stored command number: the internal command it becomes.
// Numbers out of the table, and rows of 0, are no effect.
static const int s3m_effect_table[27] = {
    0,  // 0: none
    16, // A: set speed
    11, // B: position jump
    13, // C: pattern break
    17, // D: volume slide
    18, // E: portamento down
    19, // F: portamento up
    3,  // G: tone portamento
    4,  // H: vibrato
    20, // I: tremor
    21, // J: arpeggio
    22, // K: vibrato and volume slide
    23, // L: tone portamento and volume slide
    0,  // M: not played
    0,  // N: not played
    9,  // O: sample offset
    0,  // P: not played
    24, // Q: retrigger and volume change
    25, // R: tremolo
    14, // S: extended, by sub-command
    26, // T: tempo
    27, // U: fine vibrato
    28, // V: global volume
    0,  // W: not played
    29, // X: panning
    0,  // Y: not played
    0,  // Z: not played
};

// One row per S sub-command x: the extended command's parameter base, which
// y is added to; -1 is no effect.
static const int s3m_extended_table[16] = {
    -1,    // S0: not played
    0x30,  // S1: glissando
    0x50,  // S2: finetune
    0x40,  // S3: vibrato waveform
    0x70,  // S4: tremolo waveform
    -1,    // S5: not played
    -1,    // S6: not played
    -1,    // S7: not played
    0x80,  // S8: panning
    -1,    // S9: not played
    0x100, // SA: stereo control
    0x60,  // SB: pattern loop
    0xC0,  // SC: note cut
    0xD0,  // SD: note delay
    0xE0,  // SE: pattern delay
    -1,    // SF: not played
};

int detect_s3m_module(const char *path)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    char tag[4] = {0, 0, 0, 0};
    skip_module_bytes(file, S3M_SIGNATURE_OFFSET);
    read_module_bytes(tag, 4, file);
    close_module_file(file);
    return memcmp(tag, "SCRM", 4) == 0 ? 1 : -1;
}

int find_s3m_in_umx(const char *path)
{
    int found = find_tag_in_umx(path, "SCRM", 4);
    // The tag sits at byte 44 of the S3M header, whose start is wanted.
    return found > 0 ? found - S3M_SIGNATURE_OFFSET : found;
}

int describe_s3m_module(const char *path, int offset, MODULE_SUMMARY *out)
{
    static const MODULE_KIND plain = {3, "S3M"}, packaged = {7, "Unreal S3M (UMX)"};
    return describe_module_name(path, offset, out, &plain, &packaged, 0, 28);
}

// Rewrites a stored note byte into the player's frequency-coded note.
static void convert_s3m_note(int32_t *note)
{
    if (*note == 254) {
        *note = -1;
        return;
    }
    if (*note < 0) {
        *note = 0;
        return;
    }
    int semitone = *note & 15, octave = *note >> 4;
    if (semitone > 11) {
        *note = 0;
        return;
    }
    int period = octave_period_table[semitone] >> octave;
    *note = period ? 3579546 / period : 0;
}

// Rewrites a stored command and parameter into an internal command.
static void convert_s3m_effect(int32_t *command, int32_t *param)
{
    if (*param < 0)
        *param = 0;
    if (*command < 0 || *command >= (int)(sizeof s3m_effect_table / sizeof s3m_effect_table[0])
        || s3m_effect_table[*command] == 0) {
        *command = 0;
        *param = 0;
        return;
    }
    *command = s3m_effect_table[*command];
    if (*command != 14)
        return;
    int base = s3m_extended_table[(*param >> 4) & 15];
    if (base < 0) {
        *command = 0;
        *param = 0;
        return;
    }
    *param = base + (*param & 15);
}

// Reads packed pattern bytes with a budget; -1 at the end of the file or of
// the budget, so a damaged stream can never run on.
struct S3M_PATTERN_READER {
    MODULE_READER *source;
    int left;
};

static int read_pattern_byte(S3M_PATTERN_READER *reader)
{
    if (reader->left <= 0)
        return -1;
    reader->left--;
    int c = read_reader_byte(reader->source);
    if (c < 0)
        reader->left = 0;
    return c;
}

// Walks one packed pattern of 64 rows. Decoding, the entries go into the
// cells of their channels' tracks (channels without a track land in a scratch
// cell and are dropped); marking, every entry goes to the scratch cell and
// its channel, when enabled, is marked in s3m_channel_map. A stream that ends
// early keeps the rows decoded so far.
static void walk_s3m_pattern(MODULE_READER *file, KAPLO *module, NOTE_INFO *cells, int tracks, bool marking)
{
    S3M_PATTERN_READER reader = {file, S3M_MAX_PACKED_PATTERN};
    NOTE_INFO scratch;
    int row = 0;
    while (row < 64) {
        int what = read_pattern_byte(&reader);
        if (what < 0)
            return;
        if (what == 0) {
            row++;
            continue;
        }
        int channel = what & 31;
        if (marking && s3m_channel_settings[channel] <= 31)
            s3m_channel_map[channel] = 1;
        int track = marking ? -1 : s3m_channel_map[channel];
        NOTE_INFO *cell = track >= 0 ? &cells[row * tracks + track] : &scratch;
        if (what & 0x20) {
            cell->note = read_pattern_byte(&reader);
            int instrument = read_pattern_byte(&reader);
            convert_s3m_note(&cell->note);
            cell->sample = (instrument < 0 || instrument > module->sample_count) ? 0 : instrument;
        }
        if (what & 0x40) {
            int volume = read_pattern_byte(&reader);
            cell->volume_column = volume < 0 ? 0 : volume + 16;
        }
        if (what & 0x80) {
            cell->command = read_pattern_byte(&reader);
            cell->param = read_pattern_byte(&reader);
            convert_s3m_effect(&cell->command, &cell->param);
        }
    }
}

// Marks, in s3m_channel_map, the enabled channels one packed pattern uses.
static void scan_s3m_pattern_channels(MODULE_READER *file, KAPLO *module)
{
    walk_s3m_pattern(file, module, nullptr, 0, true);
}

// Decodes one packed pattern into a cell grid of the given number of tracks.
static void read_s3m_pattern(MODULE_READER *file, KAPLO *module, NOTE_INFO *cells, int tracks)
{
    walk_s3m_pattern(file, module, cells, tracks, false);
}

// Where a sample's data lies and how much of it the sample wants. Samples
// whose data starts at one position in one width play one block, loaded once.
struct S3M_SAMPLE_DATA {
    long long position;    // from the module start; -1: the sample has no data to load
    long long frames;      // wanted, already held to what the file has there
    int sixteen_bit;
    long long block;       // frames the block holds, once loaded
};

// Everything one load needs besides the module itself.
struct S3M_LOAD {
    MODULE_READER reader;
    int sample_format;     // 1: signed data
    int default_pan_flag;
    int stored_patterns;   // patterns whose parapointers are kept
    int *parapointers;     // instruments first, then patterns; byte offsets, -1 absent
    unsigned char default_pans[32];
    S3M_SAMPLE_DATA data[S3M_MAX_SAMPLES];
    // Bytes the distinct data blocks may still take: together never more
    // than the file holds, however many headers point into one stretch.
    long long data_budget;
};

// Moves to a byte position from the module start. 0 on success; 1 when the
// position lies outside the file (its reads then give -1); -1 when the file
// cannot be opened again.
static int seek_s3m_position(S3M_LOAD *load, long long position)
{
    MODULE_READER *r = &load->reader;
    if (seek_module_reader(r, position) < 0)
        return -1;
    return (position < 0 || position >= r->size || !r->file) ? 1 : 0;
}

// Why a step of the load failed.
enum { S3M_NO_MEMORY = -1, S3M_NO_REOPEN = -2 };

static KAPLO *fail_s3m_load(S3M_LOAD *load, KAPLO *module, const char *message)
{
    write_module_error("%s", message);
    free(load->parapointers);
    close_module_reader(&load->reader);
    free_music_module(module);
    return nullptr;
}

static KAPLO *fail_s3m_reopen(S3M_LOAD *load, KAPLO *module)
{
    free(load->parapointers);
    free_music_module(module);
    write_module_error("Unable to open %s", load->reader.path);
    return nullptr;
}

// Holds the library loop to the data; a loop left with no length plays unlooped.
static void hold_s3m_sample_loop(SAMPLE_INFO *info, SAMPLE *sample)
{
    if (sample->loop_end > sample->len)
        sample->loop_end = sample->len;
    if (sample->loop_end <= sample->loop_start) {
        sample->loop_start = 0;
        info->loop_type = 0;
    }
}

// Reads frames of sample data at the current position as unsigned 8-bit.
static void read_s3m_sample_data(S3M_LOAD *load, unsigned char *data, int frames, int sixteen_bit)
{
    if (!sixteen_bit) {
        read_reader_block(&load->reader, data, frames);
    } else {
        // Keep the high byte of each little-endian word.
        unsigned char words[8192];
        for (int done = 0; done < frames;) {
            int n = frames - done < 4096 ? frames - done : 4096;
            int got = read_reader_block(&load->reader, words, n * 2);
            for (int i = 0; i < n; i++)
                data[done + i] = 2 * i + 1 < got ? words[2 * i + 1] : 0xFF;
            done += n;
        }
    }
    if (load->sample_format == 1)
        for (int i = 0; i < frames; i++)
            data[i] ^= 0x80;
}

// Reads sample i's header and notes where its data lies: 0, S3M_NO_MEMORY
// or S3M_NO_REOPEN. A sample without data to load gets its empty block here.
static int read_s3m_sample_header(S3M_LOAD *load, KAPLO *module, int i)
{
    SAMPLE_INFO *info = &module->sample_info[i];
    SAMPLE *sample = &module->samples[i];
    S3M_SAMPLE_DATA *where = &load->data[i];
    MODULE_READER *r = &load->reader;
    where->position = -1;
    where->frames = 0;
    where->sixteen_bit = 0;
    if (seek_s3m_position(load, load->parapointers[i]) < 0)
        return S3M_NO_REOPEN;
    int type = read_reader_byte(r);
    if (type != 1) {
        sample->data = alloc_empty_sample_data();
        return sample->data ? 0 : S3M_NO_MEMORY;
    }
    if (seek_module_reader(r, r->at + 12) < 0) // file name
        return S3M_NO_REOPEN;
    int pointer_high = read_reader_byte(r);
    int pointer_low = read_reader_le_u16(r);
    uint32_t length = (uint32_t)read_reader_le_u32(r);
    uint32_t loop_start = (uint32_t)read_reader_le_u32(r);
    uint32_t loop_end = (uint32_t)read_reader_le_u32(r);
    int volume = read_reader_byte(r);
    read_reader_byte(r);
    read_reader_byte(r);
    int flags = read_reader_byte(r);
    int rate = read_reader_le_u32(r);
    if (seek_module_reader(r, r->at + 12 + 28) < 0) // tracker scratch and sample name
        return S3M_NO_REOPEN;
    char signature[4] = {0, 0, 0, 0};
    read_reader_block(r, signature, 4);

    info->length = (int32_t)length;
    info->loop_start = (int32_t)loop_start;
    info->loop_end = (int32_t)loop_end;
    info->c2spd = rate & 0xFFFF;
    info->volume = volume;
    info->loop_type = flags >= 0 ? (flags & 1) : 0;
    sample->bits = 8;
    sample->stereo = 0;
    sample->freq = info->c2spd;
    sample->priority = 192;
    sample->param = -1;
    sample->len = 0;
    sample->loop_start = loop_start;
    sample->loop_end = loop_end;

    // The data lies at 16 x the data pointer; a sample can hold no more
    // frames than the file has bytes for there.
    if (memcmp(signature, "SCRS", 4) != 0 || pointer_high < 0 || pointer_low < 0) {
        // No "SCRS": the sample keeps its volume, rate and loop points but
        // has no data, and never loops.
        info->loop_type = 0;
        sample->data = alloc_empty_sample_data();
        return sample->data ? 0 : S3M_NO_MEMORY;
    }
    where->sixteen_bit = flags >= 0 && (flags & 4);
    where->position = 16LL * (pointer_high * 65536LL + pointer_low);
    long long available = where->position < r->size ? (r->size - where->position) / (where->sixteen_bit ? 2 : 1) : 0;
    where->frames = length < available ? (long long)length : available;
    return 0;
}

static bool is_same_s3m_block(const S3M_SAMPLE_DATA *a, const S3M_SAMPLE_DATA *b)
{
    return a->position == b->position && a->sixteen_bit == b->sixteen_bit;
}

// Gives sample i its data: the block an earlier sample loaded from the same
// place, or a new one as long as the longest of the samples that start
// there wants, held to the load's budget. Each sample then plays as much of
// the block as it wants. 0, S3M_NO_MEMORY or S3M_NO_REOPEN.
static int load_s3m_sample_data(S3M_LOAD *load, KAPLO *module, int i, int sample_count)
{
    S3M_SAMPLE_DATA *where = &load->data[i];
    SAMPLE_INFO *info = &module->sample_info[i];
    SAMPLE *sample = &module->samples[i];
    if (where->position < 0)
        return 0;
    int owner = 0;
    while (owner < i && !is_same_s3m_block(&load->data[owner], where))
        owner++;
    if (owner < i) {
        sample->data = module->samples[owner].data;
        where->block = load->data[owner].block;
    } else {
        long long block = where->frames;
        for (int k = i + 1; k < sample_count; k++)
            if (is_same_s3m_block(&load->data[k], where) && load->data[k].frames > block)
                block = load->data[k].frames;
        if (block > load->data_budget)
            block = load->data_budget;
        load->data_budget -= block;
        where->block = block;
        sample->data = block > 0 ? alloc_zeroed((int)block) : alloc_empty_sample_data();
        if (!sample->data)
            return S3M_NO_MEMORY;
        if (block > 0) {
            if (seek_s3m_position(load, where->position) < 0)
                return S3M_NO_REOPEN;
            read_s3m_sample_data(load, (unsigned char *)sample->data, (int)block, where->sixteen_bit);
        }
    }
    long long frames = where->frames < where->block ? where->frames : where->block;
    sample->len = (unsigned long)frames;
    info->length = (int32_t)frames;
    hold_s3m_sample_loop(info, sample);
    return 0;
}

// Gives tracks to channels and sets the tracks' pans. 0, or -1 when the file
// cannot be opened again.
static int map_s3m_channels(S3M_LOAD *load, KAPLO *module, int sample_count)
{
    memset(s3m_channel_map, -1, sizeof s3m_channel_map);
    if (s3m_map_all_channels == -1) {
        for (int c = 0; c < 32; c++)
            if (s3m_channel_settings[c] <= 31)
                s3m_channel_map[c] = 1;
    } else {
        for (int p = 0; p < load->stored_patterns; p++) {
            int pointer = load->parapointers[sample_count + p];
            int seek = seek_s3m_position(load, pointer < 0 ? -1 : pointer + 2LL);
            if (seek < 0)
                return -1;
            if (seek == 0)
                scan_s3m_pattern_channels(&load->reader, module);
        }
    }
    module->channel_count = 0;
    for (int c = 0; c < 32; c++) {
        if (s3m_channel_map[c] < 0)
            continue;
        int track = module->channel_count++;
        s3m_channel_map[c] = (signed char)track;
        int setting = s3m_channel_settings[c];
        if (setting > 15)
            continue; // synthesiser channels keep pan 0
        module->channel_pan[track] = setting <= 7 ? 64 : 192;
        if (load->default_pan_flag == S3M_DEFAULT_PAN_FLAG && (load->default_pans[c] & 0x20))
            module->channel_pan[track] = (load->default_pans[c] & 15) * 17;
    }
    return 0;
}

KAPLO *load_s3m_module(const char *path, int offset)
{
    S3M_LOAD load;
    memset(&load, 0, sizeof load);
    MODULE_READER *r = &load.reader;
    if (open_module_reader(r, path, offset) != 0) {
        write_module_error("Unable to open %s", path);
        return nullptr;
    }
    KAPLO *module = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    if (!module)
        return fail_s3m_load(&load, nullptr, "Unable to allocate enough memory for KAPLO structure");

    read_reader_block(r, module->name, 28);
    read_reader_le_u32(r); // end-of-text byte, file type and two reserved bytes
    int order_count = read_reader_le_u16(r);
    int instrument_count = read_reader_le_u16(r);
    int pattern_count = read_reader_le_u16(r);
    if (order_count < 0)
        order_count = 0;
    if (instrument_count < 0)
        instrument_count = 0;
    if (pattern_count < 0)
        pattern_count = 0;
    int sample_count = instrument_count < S3M_MAX_SAMPLES ? instrument_count : S3M_MAX_SAMPLES;
    load.stored_patterns = pattern_count < S3M_MAX_PATTERNS ? pattern_count : S3M_MAX_PATTERNS;
    module->song_length = order_count;
    module->sample_count = sample_count;
    module->pattern_count = pattern_count;

    module->sample_info = (SAMPLE_INFO *)alloc_zeroed(sample_count * sizeof(SAMPLE_INFO));
    module->samples = (SAMPLE *)alloc_zeroed(sample_count * sizeof(SAMPLE));
    if (!module->sample_info || !module->samples)
        return fail_s3m_load(&load, module, "Unable to allocate enough memory for SAMPLE or SAMPLE_INFO");

    read_reader_le_u16(r); // flags
    read_reader_le_u16(r); // tracker version
    load.sample_format = read_reader_le_u16(r);
    read_reader_le_u32(r); // "SCRM"
    int global_volume = read_reader_byte(r);
    int speed = read_reader_byte(r);
    int tempo = read_reader_byte(r);
    int master_volume = read_reader_byte(r);
    read_reader_byte(r); // click removal
    load.default_pan_flag = read_reader_byte(r);
    unsigned char reserved[10];
    read_reader_block(r, reserved, 10);
    // Settings the file does not hold read as 255: no channel.
    unsigned char settings[32];
    int settings_read = read_reader_block(r, settings, 32);
    memset(s3m_channel_settings, 255, sizeof s3m_channel_settings);
    memcpy(s3m_channel_settings, settings, (size_t)settings_read);
    module->global_volume = global_volume < 0 ? 0 : global_volume;
    module->file_format = KAPLO_FILE_S3M;
    module->mixing_level = master_volume < 0 ? 0 : master_volume;
    module->speed = speed > 0 ? speed : 6;
    module->tempo = tempo > 0 ? tempo : 125;

    // Every order byte is read, since the parapointers follow them; the 254
    // and 255 markers are dropped and the first 256 entries kept.
    int kept = 0;
    for (int i = 0; i < order_count; i++) {
        int entry = read_reader_byte(r);
        if (entry >= 0 && entry < 254 && kept < 256)
            module->orders[kept++] = entry;
    }

    load.parapointers = (int *)alloc_zeroed((sample_count + load.stored_patterns) * sizeof(int));
    if (!load.parapointers)
        return fail_s3m_load(&load, module, "Unable to allocate enough memory for parapointer");
    // All parapointers are read so that the default pans behind them are
    // found; only those of the samples and patterns kept are stored.
    for (int i = 0; i < instrument_count; i++) {
        int pointer = read_reader_le_u16(r);
        if (i < sample_count)
            load.parapointers[i] = pointer < 0 ? -1 : pointer * 16;
    }
    for (int i = 0; i < pattern_count; i++) {
        int pointer = read_reader_le_u16(r);
        if (i < load.stored_patterns)
            load.parapointers[sample_count + i] = pointer < 0 ? -1 : pointer * 16;
    }
    if (load.default_pan_flag == S3M_DEFAULT_PAN_FLAG)
        read_reader_block(r, load.default_pans, 32);

    // Every header first, so that the samples sharing a block are known
    // before it is loaded.
    load.data_budget = r->size;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < sample_count; i++) {
            int result = pass == 0 ? read_s3m_sample_header(&load, module, i)
                                   : load_s3m_sample_data(&load, module, i, sample_count);
            if (result == S3M_NO_REOPEN)
                return fail_s3m_reopen(&load, module);
            if (result == S3M_NO_MEMORY)
                return fail_s3m_load(&load, module, "Unable to allocate enough memory for data sample");
        }
    }

    if (map_s3m_channels(&load, module, sample_count) < 0)
        return fail_s3m_reopen(&load, module);
    module->song_length = kept;

    int built = count_used_patterns(module->orders, kept);
    module->patterns = (PATTERN_INFO *)alloc_zeroed(built * sizeof(PATTERN_INFO));
    if (!module->patterns)
        return fail_s3m_load(&load, module, "Unable to allocate enough memory for PATTERN_INFO");
    module->pattern_count = built;
    int cells = 64 * module->channel_count;
    for (int p = 0; p < built; p++) {
        module->patterns[p].rows = 64;
        module->patterns[p].notes = (NOTE_INFO *)alloc_zeroed(cells * sizeof(NOTE_INFO));
        if (!module->patterns[p].notes)
            return fail_s3m_load(&load, module, "Unable to allocate enough memory for NOTE_INFO");
    }
    for (int p = 0; p < built && p < load.stored_patterns; p++) {
        int pointer = load.parapointers[sample_count + p];
        int seek = seek_s3m_position(&load, pointer < 0 ? -1 : pointer + 2LL);
        if (seek < 0)
            return fail_s3m_reopen(&load, module);
        if (seek == 0)
            read_s3m_pattern(r, module, module->patterns[p].notes, module->channel_count);
    }

    free(load.parapointers);
    close_module_reader(r);
    lock_module_samples(module);
    return module;
}
