// Protracker MOD files with 31 or 15 samples: detection, loading and description.
#include "loaders.h"
#include "modfile.h"
#include "playstate.h"

#include <algorithm>
#include <cstring>

// One row of the channel tag table: the tag as stored at offset 1080 of a
// 31-sample MOD, its terminating zero, and the channel count it stands for.
struct MOD_TAG {
    char tag[5];
    signed char channels;
};

// Walked in order; the last row is the end sentinel, which no file matches
// and whose 4 channels a loader falls back on for an unknown tag.
static const MOD_TAG mod_tag_table[72] = {
    {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"1CHN", 1}, {"2CHN", 2}, {"3CHN", 3}, {"4CHN", 4},
    {"5CHN", 5}, {"6CHN", 6}, {"7CHN", 7}, {"8CHN", 8}, {"9CHN", 9}, {"10CH", 10}, {"11CH", 11},
    {"12CH", 12}, {"13CH", 13}, {"14CH", 14}, {"15CH", 15}, {"16CH", 16}, {"17CH", 17},
    {"18CH", 18}, {"19CH", 19}, {"20CH", 20}, {"21CH", 21}, {"22CH", 22}, {"23CH", 23},
    {"24CH", 24}, {"25CH", 25}, {"26CH", 26}, {"27CH", 27}, {"28CH", 28}, {"29CH", 29},
    {"30CH", 30}, {"31CH", 31}, {"32CH", 32}, {"33CH", 33}, {"34CH", 34}, {"35CH", 35},
    {"36CH", 36}, {"37CH", 37}, {"38CH", 38}, {"39CH", 39}, {"40CH", 40}, {"41CH", 41},
    {"42CH", 42}, {"43CH", 43}, {"44CH", 44}, {"45CH", 45}, {"46CH", 46}, {"47CH", 47},
    {"48CH", 48}, {"49CH", 49}, {"50CH", 50}, {"51CH", 51}, {"52CH", 52}, {"53CH", 53},
    {"54CH", 54}, {"55CH", 55}, {"56CH", 56}, {"57CH", 57}, {"58CH", 58}, {"59CH", 59},
    {"60CH", 60}, {"61CH", 61}, {"62CH", 62}, {"63CH", 63}, {"64CH", 64}, {"CD81", 8}, {"OKTA", 8},
    {"16CN", 16}, {"32CN", 32}, {"32QX", 4},
};

static const int MOD_TAG_SENTINEL = 71;
static const int MOD_TAG_OFFSET = 1080;

// The row whose tag equals the four bytes, or the sentinel's row.
static int find_mod_tag(const char *tag)
{
    int row = 0;
    while (row < MOD_TAG_SENTINEL && memcmp(mod_tag_table[row].tag, tag, 4) != 0)
        row++;
    return row;
}

int count_used_patterns(const int32_t *orders, int n)
{
    int highest = 0;
    for (int i = 0; i < n; i++)
        if (orders[i] > highest)
            highest = orders[i];
    return highest + 1;
}

int detect_31_sample_mod(const char *path)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return -1;
    char tag[4];
    skip_module_bytes(file, MOD_TAG_OFFSET);
    int got = read_module_bytes(tag, 4, file);
    close_module_file(file);
    if (got != 4)
        return -1;
    return find_mod_tag(tag) < MOD_TAG_SENTINEL ? 1 : -1;
}

// An old MOD carries no tag; all that can be asked of it is that every sample
// header holds fine tune 0 and a volume of at most 64.
int detect_15_sample_mod(const char *path)
{
    PACKFILE *file = open_module_file(path, "rb");
    if (!file)
        return 0;
    skip_module_bytes(file, 20);
    for (int i = 0; i < 15; i++) {
        skip_module_bytes(file, 24);
        int finetune = read_module_byte(file);
        int volume = read_module_byte(file);
        if (finetune != 0 || volume > 64) {
            close_module_file(file);
            return 0;
        }
        skip_module_bytes(file, 4);
    }
    close_module_file(file);
    return 1;
}

int describe_protracker_module(const char *path, int samples, MODULE_SUMMARY *out)
{
    if (samples != 15 && samples != 31) {
        write_module_error("MOD must have 15 or 31 samples");
        return -1;
    }
    if (!out)
        return -1;
    out->type = samples == 15 ? 1 : 2;
    strcpy(out->type_name, samples == 15 ? "MOD (15 Samples)" : "MOD (31 Samples)");
    PACKFILE *file = open_module_file(path, "rb");
    if (!file) {
        write_module_error("Unable to open %s", path);
        return -1;
    }
    read_module_bytes(out->name, 20, file);
    close_module_file(file);
    return 1;
}

// Gives up a half-built module: message, file closed, everything freed.
static KAPLO *fail_mod_load(KAPLO *module, PACKFILE *file, const char *message)
{
    write_module_error("%s", message);
    close_module_file(file);
    free_music_module(module);
    return nullptr;
}

// A word count of 1 is how trackers write "nothing" for lengths and loops.
static int words_to_bytes(int words)
{
    return words == 1 ? 0 : words * 2;
}

static void read_mod_sample_header(PACKFILE *file, SAMPLE_INFO *info)
{
    skip_module_bytes(file, 22);
    int length = read_be_u16(file);
    int finetune = read_module_byte(file);
    int volume = read_module_byte(file);
    int loop_start = read_be_u16(file);
    int loop_length = read_be_u16(file);
    info->length = words_to_bytes(length);
    info->c2spd = mod_finetune_c2spd[finetune & 15];
    info->volume = volume;
    info->loop_start = loop_start * 2;
    info->loop_end = words_to_bytes(loop_length);
    info->loop_type = info->loop_end > 0 ? 1 : 0;
}

// One cell: b0 b1 b2 b3 as a big-endian value.
static void decode_mod_cell(uint32_t value, NOTE_INFO *cell)
{
    int b0 = value >> 24, b1 = (value >> 16) & 255, b2 = (value >> 8) & 255, b3 = value & 255;
    int period = ((b0 & 15) << 8) | b1;
    cell->sample = (b0 & 0xF0) | (b2 >> 4);
    cell->note = period ? 3579546 / period : 0;
    cell->volume_column = 0;
    cell->command = b2 & 15;
    cell->param = b3;
}

// Sets the library loop from the header's loop start and length (bytes). A
// loop that runs past the data is cut at its end; one that is left with no
// length (it starts at or behind the end) is dropped, so the mixer never
// reads outside the data.
static void set_mod_sample_loop(SAMPLE_INFO *info, SAMPLE *sample)
{
    sample->loop_start = 0;
    sample->loop_end = sample->len;
    if (!(info->loop_type & 1))
        return;
    unsigned long start = (unsigned long)(uint32_t)info->loop_start;
    unsigned long end = start + (unsigned long)(uint32_t)info->loop_end;
    if (end > sample->len)
        end = sample->len;
    if (end <= start) {
        info->loop_type = 0;
        return;
    }
    sample->loop_start = start;
    sample->loop_end = end;
}

KAPLO *load_protracker_module(const char *path, int samples)
{
    if (samples != 15 && samples != 31) {
        write_module_error("MOD must be 15 or 31 instruments");
        return nullptr;
    }
    KAPLO *module = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    if (!module) {
        write_module_error("Unable to allocate enough memory for KAPLO structure");
        return nullptr;
    }
    module->sample_info = (SAMPLE_INFO *)alloc_zeroed(samples * sizeof(SAMPLE_INFO));
    if (!module->sample_info)
        return fail_mod_load(module, nullptr, "Unable to allocate enough memory for SAMPLE_INFO structure");
    module->samples = (SAMPLE *)alloc_zeroed(samples * sizeof(SAMPLE));
    if (!module->samples)
        return fail_mod_load(module, nullptr, "Unable to allocate enough memory for SAMPLE structure");
    module->sample_count = samples;
    module->global_volume = 64;
    module->file_format = KAPLO_FILE_MOD;
    module->speed = 6;
    module->tempo = 125;
    // Amiga channel layout: left, right, right, left.
    for (int i = 0; i < 64; i++)
        module->channel_pan[i] = (i % 4 == 0 || i % 4 == 3) ? 0 : 255;

    PACKFILE *file = open_module_file(path, "rb");
    if (!file) {
        write_module_error("Unable to open %s", path);
        free_music_module(module);
        return nullptr;
    }
    read_module_bytes(module->name, 20, file);
    for (int i = 0; i < samples; i++)
        read_mod_sample_header(file, &module->sample_info[i]);

    // A file that ends inside this block gives -1 for what is missing; an
    // order entry must name an existing pattern, so those read as 0.
    int song_length = read_module_byte(file);
    int restart = read_module_byte(file);
    module->song_length = song_length < 0 ? 0 : song_length;
    module->restart = restart < 0 ? 0 : restart;
    for (int i = 0; i < 128; i++) {
        int entry = read_module_byte(file);
        module->orders[i] = entry < 0 ? 0 : entry;
    }
    module->pattern_count = count_used_patterns(module->orders, 128);

    int tag_row = MOD_TAG_SENTINEL;
    if (samples == 31) {
        char tag[4] = {0, 0, 0, 0};
        read_module_bytes(tag, 4, file);
        tag_row = find_mod_tag(tag);
    }
    module->channel_count = samples == 31 ? mod_tag_table[tag_row].channels : 4;

    module->patterns = (PATTERN_INFO *)alloc_zeroed(module->pattern_count * sizeof(PATTERN_INFO));
    if (!module->patterns)
        return fail_mod_load(module, file, "Unable to allocate enough memory for PATTERN_INFO");
    int cells = 64 * module->channel_count;
    for (int p = 0; p < module->pattern_count; p++) {
        module->patterns[p].notes = (NOTE_INFO *)alloc_zeroed(cells * sizeof(NOTE_INFO));
        if (!module->patterns[p].notes)
            return fail_mod_load(module, file, "Unable to allocate enough memory for NOTE_INFO");
    }
    // A pattern is read in one piece; a cell that is not wholly in the file
    // decodes from the end-of-file value, as a read of it would give.
    static unsigned char pattern_bytes[64 * 64 * 4];
    for (int p = 0; p < module->pattern_count; p++) {
        module->patterns[p].rows = 64;
        int got = read_module_bytes(pattern_bytes, cells * 4, file);
        for (int c = 0; c < cells; c++) {
            const unsigned char *b = pattern_bytes + 4 * c;
            uint32_t value = 4 * c + 4 <= got
                                 ? ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3]
                                 : 0xFFFFFFFFu;
            decode_mod_cell(value, &module->patterns[p].notes[c]);
        }
    }

    for (int i = 0; i < samples; i++) {
        SAMPLE_INFO *info = &module->sample_info[i];
        SAMPLE *sample = &module->samples[i];
        // A header cut off by the end of the file has a length of -1 words.
        if (info->length < 0)
            return fail_mod_load(module, file, "Unable to allocate enough memory for SAMPLE DATA");
        sample->bits = 8;
        sample->stereo = 0;
        sample->freq = 1000;
        sample->priority = 192;
        sample->len = info->length;
        sample->param = -1;
        sample->data = info->length > 0 ? alloc_zeroed(info->length) : alloc_empty_sample_data();
        if (!sample->data && info->length > 0)
            return fail_mod_load(module, file, "Unable to allocate enough memory for SAMPLE DATA");
        set_mod_sample_loop(info, sample);
        // The file's signed bytes become unsigned; data missing at the end of
        // the file becomes silence.
        unsigned char *data = (unsigned char *)sample->data;
        int got = std::max(0, read_module_bytes(data, info->length, file));
        for (int b = 0; b < got; b++)
            data[b] ^= 0x80;
        if (got < info->length)
            memset(data + got, 0x80, (size_t)(info->length - got));
    }

    if (module->restart > module->song_length)
        module->restart = 0;
    close_module_file(file);
    lock_module_samples(module);
    return module;
}
