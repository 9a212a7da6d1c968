// Songs for the level tests (MOD, S3M and XM of any channel count, MP3s) and their renders by the reference players.
#include "level_songs.h"

#include "mod_builder.h"
#include "music_test_files.h"
#include "s3m_builder.h"
#include "xm_builder.h"

#include <cmath>
#include <cstring>

namespace {

const int CYCLE_FRAMES = 32;
const int FIRST_ROW = 8;
const int LAST_ROW = 31;

// The chord's notes, a different pitch for each track: semitones above the
// lowest C, in three octaves.
const int CHORD[] = { 0, 7, 12, 16, 19, 24, 4, 28, 10, 22, 14, 26, 2, 17, 21, 9 };
const int CHORD_NOTES = sizeof CHORD / sizeof CHORD[0];

// Amiga periods of the three octaves from C-1.
const int PERIODS[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// One cycle as signed 8-bit values.
std::vector<int> make_cycle(bool square)
{
    std::vector<int> cycle;
    for (int k = 0; k < CYCLE_FRAMES; k++)
        cycle.push_back(square ? (k < CYCLE_FRAMES / 2 ? 127 : -128)
                               : (int)lround(127 * sin(2 * M_PI * k / CYCLE_FRAMES)));
    return cycle;
}

// The note of the k-th sounding track: its semitone above the lowest C.
int pick_semitone(int k) { return CHORD[k % CHORD_NOTES]; }

std::string make_mod(const LEVEL_SONG &song)
{
    std::string tag = song.channels == 4 ? "M.K." : song.channels < 10 ? std::to_string(song.channels) + "CHN"
                                                                         : std::to_string(song.channels) + "CH";
    BYTES b = mod_header(31, {{CYCLE_FRAMES / 2, 0, song.volume, 0, CYCLE_FRAMES / 2}}, 1, 127, {0}, tag.c_str());
    std::vector<uint32_t> cells((size_t)64 * song.channels, 0);
    for (int k = 0; k < song.sounding; k++)
        cells[(size_t)FIRST_ROW * song.channels + k] =
            mod_cell(1, PERIODS[pick_semitone(k)], 0, 0);
    cells[(size_t)LAST_ROW * song.channels] |= mod_cell(0, 0, 0x0D, 0);
    for (uint32_t cell : cells)
        b.be32(cell);
    for (int v : make_cycle(song.square))
        b.u8(v & 255);
    return std::string(b.data.begin(), b.data.end());
}

std::string make_s3m(const LEVEL_SONG &song)
{
    S3M_RECIPE recipe;
    recipe.global_volume = 64;
    recipe.speed = 6;
    recipe.tempo = 125;
    recipe.master_volume = song.master_volume;
    for (int c = 0; c < 32; c++)
        recipe.settings[c] = c < song.channels ? (uint8_t)(c % 2 ? 8 + c / 2 % 8 : c / 2 % 8) : 255;
    S3M_SAMPLE_RECIPE sample;
    sample.length = CYCLE_FRAMES;
    sample.loop_end = CYCLE_FRAMES;
    sample.flags = 1;
    for (int v : make_cycle(song.square))
        sample.data.push_back((uint8_t)(v + 128));
    recipe.samples = {sample};
    S3M_PACKED rows;
    rows.end_rows(FIRST_ROW);
    for (int k = 0; k < song.sounding; k++) {
        int semitone = 12 + pick_semitone(k);   // from C-3
        rows.note(k, (3 + semitone / 12) << 4 | semitone % 12, 1).volume(k,
                                                                                           song.volume);
    }
    rows.end_rows(LAST_ROW - FIRST_ROW);
    rows.effect(0, 3, 0).end_rows(64 - LAST_ROW);
    recipe.patterns = {rows.bytes};
    BYTES b = build_s3m(recipe);
    return std::string(b.data.begin(), b.data.end());
}

std::string make_xm(const LEVEL_SONG &song)
{
    XM_RECIPE recipe;
    recipe.channels = song.channels;
    XM_PATTERN_RECIPE pattern;
    for (int row = 0; row < 64; row++)
        for (int c = 0; c < song.channels; c++) {
            int note = row == FIRST_ROW && c < song.sounding ? 37 + pick_semitone(c) : 0;   // from C-3
            std::vector<uint8_t> cell = note ? packed_cell(note, 1, 0x10 + song.volume, 0, 0)
                                      : packed_cell(0, 0, 0, row == LAST_ROW && c == 0 ? 0x0D : 0, 0);
            pattern.packed.insert(pattern.packed.end(), cell.begin(), cell.end());
        }
    recipe.patterns = {pattern};
    XM_SAMPLE_RECIPE sample;
    sample.data = encode_delta8(make_cycle(song.square));
    sample.loop_length = CYCLE_FRAMES;
    sample.type = 1;
    XM_INSTRUMENT_RECIPE instrument;
    instrument.samples = {sample};
    recipe.instruments = {instrument};
    std::vector<uint8_t> bytes = build_xm_file(recipe);
    return std::string(bytes.begin(), bytes.end());
}

// A WAV file's frames (16-bit integers or 32-bit floats, mono or stereo).
AUDIO parse_wav(const std::string &wav)
{
    AUDIO audio;
    int format = 0, channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size;
        memcpy(&size, &wav[at + 4], 4);
        size_t body = at + 8, end = std::min(wav.size(), body + size);
        if (wav.compare(at, 4, "fmt ") == 0 && end - body >= 16) {
            format = (unsigned char)wav[body] | (unsigned char)wav[body + 1] << 8;
            channels = (unsigned char)wav[body + 2];
            bits = (unsigned char)wav[body + 14];
        }
        if (wav.compare(at, 4, "data") == 0 && channels > 0) {
            size_t frame = (size_t)channels * bits / 8;
            for (size_t f = body; frame > 0 && f + frame <= end; f += frame) {
                float side[2];
                for (int c = 0; c < 2; c++) {
                    size_t p = f + (size_t)(c < channels ? c : 0) * bits / 8;
                    if (format == 3 && bits == 32) {
                        memcpy(&side[c], &wav[p], 4);
                    } else {
                        int16_t v;
                        memcpy(&v, &wav[p], 2);
                        side[c] = v / 32768.0f;
                    }
                }
                audio.left.push_back(side[0]);
                audio.right.push_back(side[1]);
            }
        }
        at = body + size + (size & 1);
    }
    return audio;
}

}  // namespace

std::string make_level_song(const LEVEL_SONG &song)
{
    switch (song.format) {
    case LEVEL_MOD:
        return make_mod(song);
    case LEVEL_S3M:
        return make_s3m(song);
    default:
        return make_xm(song);
    }
}

std::string name_level_song(const LEVEL_SONG &song)
{
    static const char *const EXTENSIONS[] = { "mod", "s3m", "xm" };
    const char *extension = EXTENSIONS[song.format];
    return std::string(extension) + std::to_string(song.channels) + "." + extension;
}

AUDIO render_reference(const std::string &path)
{
    std::string wav = path + ".wav";
    bool mp3 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
    std::string command = mp3 ? "lame --quiet --decode '" + path + "' '" + wav + "'"
                              : "openmpt123 --quiet --force --render --samplerate 44100 --float '" + path + "'";
    if (!run_command(command + " >/dev/null 2>&1"))
        return AUDIO();
    AUDIO audio = parse_wav(read_whole_file(wav));
    remove(wav.c_str());
    return audio;
}

double compare_levels_db(double level, double reference)
{
    return 20 * log10(level / reference);
}
