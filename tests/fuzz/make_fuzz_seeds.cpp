// Writes the loader fuzz targets' seeds: the game's own songs, each under 64 KB, as MOD (31 and 15 samples), S3M, XM, the player's own format and inside Unreal packages.
#include "../xm/xm_builder.h"
#include "kaplo.h"
#include "songs.h"

#include <allegro.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

typedef std::vector<uint8_t> BYTES;

// Every seed stays below this, as real songs of that size are what the
// targets must run fast on.
static const size_t SEED_LIMIT = 63 * 1024;

// Writes a seed and checks that the player loads it: a seed it cannot load
// would start the fuzzer nowhere.
static bool write_seed(const std::string &path, const BYTES &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool whole = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    bool closed = fclose(f) == 0;
    if (!whole || !closed || bytes.empty() || bytes.size() > SEED_LIMIT) {
        fprintf(stderr, "seed %s not written (%zu bytes)\n", path.c_str(), bytes.size());
        return false;
    }
    KAPLO *loaded = load_music_module(path.c_str());
    if (!loaded) {
        fprintf(stderr, "seed %s does not load: %s\n", path.c_str(), module_error_text);
        return false;
    }
    free_music_module(loaded);
    return true;
}

// The song at half its sample rate: every other frame, loops and middle-C
// rates halved, so that it sounds the same from half the data (a MOD, which
// stores no rate, plays an octave lower).
static void halve_samples(SONG &song)
{
    for (SONG_INSTRUMENT &in : song.instruments) {
        std::vector<int8_t> half;
        for (size_t i = 0; i < in.data.size(); i += 2)
            half.push_back(in.data[i]);
        if (half.size() % 2)
            half.push_back(0);
        in.data = half;
        in.loop_start /= 2;
        in.loop_length /= 2;
        in.c2spd /= 2;
    }
}

// The song's file in the writer's format, its samples halved until it fits.
static BYTES make_fitting(SONG song, BYTES (*write)(const SONG &))
{
    BYTES file = write(song);
    while (file.size() > SEED_LIMIT) {
        halve_samples(song);
        file = write(song);
    }
    return file;
}

// The same MOD with the old layout: 15 sample headers and no tag.
static BYTES make_15_sample_mod(const BYTES &mod)
{
    BYTES old(mod.begin(), mod.begin() + 20 + 15 * 30);
    old.insert(old.end(), mod.begin() + 950, mod.begin() + 1080);
    old.insert(old.end(), mod.begin() + 1084, mod.end());
    return old;
}

// XM cells of a song's cell, with the effects as the XM commands of the same name.
static std::vector<uint8_t> make_xm_cell(const SONG_CELL &c)
{
    int note = c.note == NOTE_CUT ? 97 : c.note;
    int volume = c.volume >= 0 ? 0x10 + c.volume : 0;
    int type = 0, param = c.param;
    switch (c.effect) {
    case FX_NONE: param = 0; break;
    case FX_SPEED:
    case FX_TEMPO: type = 0x0F; break;
    case FX_VOLUME_SLIDE: type = 0x0A; break;
    case FX_ARPEGGIO: type = 0x00; break;
    case FX_VIBRATO: type = 0x04; break;
    case FX_PATTERN_BREAK: type = 0x0D; param = 0; break;
    }
    return packed_cell(note, c.instrument, volume, type, param);
}

// A song as an XM: its notes and samples, and on every instrument the
// envelopes and fade-out a tracker musician would give it.
static BYTES make_xm_file(const SONG &song)
{
    XM_RECIPE xm;
    xm.name = song.title;
    xm.channels = song.channels;
    xm.orders = song.orders;
    xm.speed = song.speed;
    xm.tempo = song.tempo;
    for (const std::vector<SONG_CELL> &cells : song.patterns) {
        XM_PATTERN_RECIPE p;
        p.rows = SONG_ROWS;
        for (const SONG_CELL &c : cells) {
            std::vector<uint8_t> cell = make_xm_cell(c);
            p.packed.insert(p.packed.end(), cell.begin(), cell.end());
        }
        xm.patterns.push_back(p);
    }
    for (size_t i = 0; i < song.instruments.size(); i++) {
        const SONG_INSTRUMENT &in = song.instruments[i];
        XM_SAMPLE_RECIPE s;
        s.data = encode_delta8(std::vector<int>(in.data.begin(), in.data.end()));
        s.volume = in.volume;
        s.pan = 64 + (int)(i * 37 % 128);
        double semitones = 12 * std::log2(in.c2spd / 8363.0);
        s.relative_note = (int)std::floor(semitones);
        s.fine_tune = (int)((semitones - s.relative_note) * 128);
        if (in.loop_length > 0) {
            s.type = 1;
            s.loop_start = (uint32_t)in.loop_start;
            s.loop_length = (uint32_t)in.loop_length;
        }
        XM_INSTRUMENT_RECIPE instrument;
        instrument.samples = {s};
        instrument.volume.points = {{0, 64}, {6, 52}, {30, 40}, {90, 0}};
        instrument.volume.type = 3;
        instrument.volume.sustain = 2;
        if (i % 2) {
            instrument.panning.points = {{0, 32}, {20, 48}, {40, 16}};
            instrument.panning.type = 5;
            instrument.panning.loop_end = 2;
        }
        instrument.fadeout = 0x300;
        xm.instruments.push_back(instrument);
    }
    return build_xm_file(xm);
}

static void put16(BYTES &b, int v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

static void put32(BYTES &b, uint32_t v)
{
    put16(b, (int)(v & 0xFFFF));
    put16(b, (int)(v >> 16));
}

static void put_envelope(BYTES &b, const int32_t *positions, const int32_t *values, int points, int flags,
                         int sustain, int loop_start, int loop_end)
{
    for (int i = 0; i < 12; i++) {
        put16(b, positions[i]);
        put16(b, values[i]);
    }
    for (int v : {points, flags, sustain, loop_start, loop_end})
        b.push_back((uint8_t)v);
}

// One stream value of a cell: the note (a period outside instrument mode), sample, volume, command or parameter.
static int stream_value(const NOTE_INFO &c, int stream, bool instrument_mode)
{
    switch (stream) {
    case 0: return instrument_mode || c.note <= 0 ? c.note : 3579546 / c.note;
    case 1: return c.sample;
    case 2: return c.volume_column;
    case 3: return c.command;
    default: return c.param;
    }
}

// One stream of a pattern in the own format: runs of up to 127 empty
// cells skipped, or of up to 127 values written.
static void put_stream(BYTES &b, const PATTERN_INFO &p, int cells, int stream, bool instrument_mode)
{
    const bool wide = stream == 4 || (stream == 0 && !instrument_mode);
    for (int at = 0; at < cells;) {
        const bool empty = stream_value(p.notes[at], stream, instrument_mode) == 0;
        int run = 1;
        while (at + run < cells && run < 127 &&
               (stream_value(p.notes[at + run], stream, instrument_mode) == 0) == empty)
            run++;
        b.push_back((uint8_t)(empty ? run : 0x80 | run));
        for (int i = at; i < at + run && !empty; i++) {
            int v = stream_value(p.notes[i], stream, instrument_mode);
            if (wide)
                put16(b, v);
            else
                b.push_back((uint8_t)v);
        }
        at += run;
    }
}

// A loaded module written in the player's own format.
static BYTES make_native_file(const KAPLO *m)
{
    BYTES b;
    const char signature[] = "KAPLO 01 module : ";
    b.insert(b.end(), signature, signature + 18);
    b.insert(b.end(), m->name, m->name + 28);
    put16(b, 0);
    for (int v : {m->song_length, m->pattern_count, m->channel_count, m->instrument_count, m->sample_count,
                  m->speed, m->tempo, m->global_volume, m->restart, m->flags})
        put16(b, v);
    for (int c = 0; c < m->channel_count; c++)
        b.push_back((uint8_t)m->channel_pan[c]);
    for (int i = 0; i < m->song_length; i++)
        b.push_back((uint8_t)m->orders[i]);
    for (int i = 0; i < m->instrument_count; i++) {
        const INSTRUMENT_INFO &in = m->instruments[i];
        for (int k = 0; k < 96; k++)
            b.push_back((uint8_t)in.keymap[k]);
        put_envelope(b, in.vol_env_positions, in.vol_env_values, in.vol_env_points, in.vol_env_flags,
                     in.vol_env_sustain_start, in.vol_env_loop_start, in.vol_env_loop_end);
        put_envelope(b, in.pan_env_positions, in.pan_env_values, in.pan_env_points, in.pan_env_flags,
                     in.pan_env_sustain_start, in.pan_env_loop_start, in.pan_env_loop_end);
        put16(b, in.fadeout);
    }
    for (int i = 0; i < m->sample_count; i++) {
        const SAMPLE_INFO &info = m->sample_info[i];
        const SAMPLE &s = m->samples[i];
        put32(b, (uint32_t)s.len);
        if (s.len == 0)
            continue;
        put32(b, (uint32_t)s.loop_start);
        put32(b, (uint32_t)s.loop_end);
        for (int v : {info.vibrato_type, info.vibrato_sweep, info.vibrato_depth, info.vibrato_rate, info.volume,
                      info.pan, info.relative_note})
            b.push_back((uint8_t)v);
        put16(b, info.c2spd);
        b.push_back((uint8_t)s.bits);
        b.push_back((uint8_t)info.loop_type);
        const uint8_t *data = (const uint8_t *)s.data;
        b.insert(b.end(), data, data + s.len * s.bits / 8);
    }
    const bool instrument_mode = m->flags & KAPLO_INSTRUMENT_MODE;
    for (int p = 0; p < m->pattern_count; p++) {
        put16(b, m->patterns[p].rows);
        for (int stream = 0; stream < 5; stream++)
            put_stream(b, m->patterns[p], m->patterns[p].rows * m->channel_count, stream, instrument_mode);
    }
    return b;
}

// The module the player loads from a seed, in the own format.
static BYTES convert_to_native(const std::string &path)
{
    KAPLO *m = load_music_module(path.c_str());
    if (!m)
        return BYTES();
    BYTES native = make_native_file(m);
    free_music_module(m);
    return native;
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s MOD-FOLDER S3M-FOLDER XM-FOLDER NATIVE-FOLDER\n", argv[0]);
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    accept_15_sample_mods = -1;
    const std::string mod = argv[1], s3m = argv[2], xm = argv[3], native = argv[4];
    const BYTES credits = make_fitting(make_credits_song(), make_mod_file);
    const BYTES menu_s3m = make_fitting(make_menu_song(), make_s3m_file);
    const BYTES game_s3m = make_fitting(make_game_song(), make_s3m_file);
    const BYTES menu_xm = make_fitting(make_menu_song(), make_xm_file);
    const BYTES game_xm = make_fitting(make_game_song(), make_xm_file);
    bool ok = write_seed(mod + "/credits.mod", credits) &&
              write_seed(mod + "/credits-15.mod", make_15_sample_mod(credits)) &&
              write_seed(s3m + "/menu.s3m", menu_s3m) && write_seed(s3m + "/game.s3m", game_s3m) &&
              write_seed(s3m + "/game-s3m.umx", wrap_in_unreal_package(game_s3m, 180)) &&
              write_seed(xm + "/menu.xm", menu_xm) && write_seed(xm + "/game.xm", game_xm) &&
              write_seed(xm + "/menu-xm.umx", wrap_in_unreal_package(menu_xm, 240)) &&
              write_seed(native + "/credits.kpl", convert_to_native(mod + "/credits.mod")) &&
              write_seed(native + "/game.kpl", convert_to_native(xm + "/game.xm"));
    return ok ? 0 : 1;
}
