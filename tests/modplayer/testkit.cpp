// Builds in-memory modules and drives the player's tick for the player tests.
#include "testkit.h"

#include "modfile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

// Tests get a song here in two ways: make_test_module fills a KAPLO directly and set_cell edits
// its cells, or put_be16 and put_mod_cell patch the raw bytes of a MOD that write_test_file saves
// for the loader. The player is shared by the whole test program, so reopen_test_player comes
// before a test's first tick. The put_ helpers check no bounds: the string must already be long
// enough.
KAPLO *make_test_module(int channels, int pattern_count, int rows, int sample_count, int sample_length)
{
    KAPLO *m = (KAPLO *)alloc_zeroed(sizeof(KAPLO));
    snprintf(m->name, sizeof m->name, "test module");
    m->channel_count = channels;
    m->pattern_count = pattern_count;
    m->song_length = pattern_count;
    for (int i = 0; i < pattern_count && i < 256; i++)
        m->orders[i] = i;
    for (int i = 0; i < 64; i++)
        m->channel_pan[i] = (i % 4 == 0 || i % 4 == 3) ? 0 : 255;
    m->speed = 6;
    m->tempo = 125;
    m->global_volume = 64;
    m->patterns = (PATTERN_INFO *)alloc_zeroed(pattern_count * (int)sizeof(PATTERN_INFO));
    for (int p = 0; p < pattern_count; p++) {
        m->patterns[p].rows = rows;
        m->patterns[p].notes = (NOTE_INFO *)alloc_zeroed(rows * channels * (int)sizeof(NOTE_INFO));
    }
    m->sample_count = sample_count;
    m->sample_info = (SAMPLE_INFO *)alloc_zeroed(sample_count * (int)sizeof(SAMPLE_INFO));
    m->samples = (SAMPLE *)alloc_zeroed(sample_count * (int)sizeof(SAMPLE));
    for (int s = 0; s < sample_count; s++) {
        SAMPLE_INFO &info = m->sample_info[s];
        info.length = sample_length;
        info.c2spd = 8363;
        info.volume = 64;
        SAMPLE &spl = m->samples[s];
        spl.bits = 8;
        spl.freq = 1000;
        spl.priority = 192;
        spl.len = sample_length;
        spl.loop_end = sample_length;
        spl.param = -1;
        unsigned char *data = (unsigned char *)alloc_zeroed(sample_length);
        // Sixteen frames of 0x40, then sixteen of 0xC0, both 64 away from the unsigned middle
        // 0x80: frame 20 gives 20 / 16 = 1, odd, so 0xC0.
        for (int k = 0; k < sample_length; k++)
            data[k] = (k / 16) % 2 ? 0xC0 : 0x40;
        spl.data = data;
    }
    return m;
}

void set_cell(KAPLO *m, int pattern, int row, int channel, int sample, int note, int command, int param,
              int volume_column)
{
    NOTE_INFO *c = get_pattern_cell(m, pattern, row, channel);
    c->sample = sample;
    c->note = note;
    c->command = command;
    c->param = param;
    c->volume_column = volume_column;
}

int mod_note(int amiga_period)
{
    // The division drops the rest: period 428 gives 8363, the c2spd of make_test_module's samples.
    // The period must not be 0.
    return 3579546 / amiga_period;
}

void reopen_test_player(int voices)
{
    close_music_player();
    ASSERT_EQ(open_silent_player(voices), 1) << module_error_text;
}

void run_ticks(int n)
{
    for (int i = 0; i < n; i++)
        player_timer_tick();
}

void put_be16(std::string &bytes, size_t at, int value)
{
    bytes[at] = (char)((value >> 8) & 255);
    bytes[at + 1] = (char)(value & 255);
}

void put_mod_cell(std::string &mod, int channels, int row, int channel, int sample, int period, int effect, int param)
{
    size_t at = 1084 + ((size_t)row * channels + channel) * 4;
    // The sample number is split over two bytes: sample 1, period 428 (0x1AC), effect 0xF and
    // param 3 become 01 AC 1F 03.
    mod[at] = (char)((sample & 0xF0) | ((period >> 8) & 15));
    mod[at + 1] = (char)(period & 255);
    mod[at + 2] = (char)(((sample & 15) << 4) | (effect & 15));
    mod[at + 3] = (char)param;
}

std::string write_test_file(const char *tag, const std::string &bytes)
{
    char path[256];
    snprintf(path, sizeof path, "/tmp/zelto_modplayer_%d_%s", (int)getpid(), tag);
    FILE *f = fopen(path, "wb");
    // ASSERT needs a void function, so a failed open is recorded and the path returned all the
    // same.
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}
