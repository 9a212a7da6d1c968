// Fuzz target for the XM loader and the instrument playback: every input is tried as it is, as changes to a whole XM, and played.
#include "../loaders/fuzz_support.h"
#include "loaders.h"
#include "sequencer.h"

// The test builder writes the whole module the changes are made to; it is
// compiled into this target, which links only the program's libraries.
#include "../xm/xm_builder.cpp"

#include <allegro.h>

namespace {

// Kinds of the summary.
enum { XM = 4, PACKAGED_XM = 8 };

// A module with every part the loader reads: patterns of both cell kinds,
// instruments with envelopes, 8- and 16-bit samples with loops.
std::vector<uint8_t> make_template()
{
    XM_RECIPE recipe;
    recipe.channels = 3;
    recipe.orders = {0, 1, 0, 2};
    recipe.patterns.resize(2);
    recipe.patterns[0].rows = 4;
    recipe.patterns[1].rows = 3;
    int effects[][2] = {{0x0A, 0x12}, {0x01, 0x04}, {0x0E, 0x92}, {0x11, 0x01}, {0x15, 0x08}, {0x19, 0x21},
                        {0x03, 0x20}, {0x21, 0x12}, {0x14, 0x00}, {0x0C, 0x30}, {0x06, 0x02}, {0x02, 0x08}};
    int k = 0;
    for (XM_PATTERN_RECIPE &p : recipe.patterns)
        for (int r = 0; r < p.rows; r++)
            for (int c = 0; c < recipe.channels; c++, k++) {
                int *e = effects[k % 12];
                std::vector<uint8_t> cell = k % 2 ? plain_cell(40 + k, 1 + k % 2, 0x10 + k, e[0], e[1])
                                                  : packed_cell(k % 5 ? 50 + k : 97, k % 3, 0, e[0], e[1]);
                p.packed.insert(p.packed.end(), cell.begin(), cell.end());
            }
    XM_INSTRUMENT_RECIPE first;
    XM_SAMPLE_RECIPE s8;
    s8.data = encode_delta8({0, 40, 80, 40, 0, -40, -80, -40});
    s8.type = 1;
    s8.loop_start = 2;
    s8.loop_length = 4;
    XM_SAMPLE_RECIPE s16;
    s16.data = encode_delta16({0, 9000, 18000, 9000, 0, -9000});
    s16.type = 0x12;
    s16.loop_length = 12;
    first.samples = {s8, s16};
    for (int n = 0; n < 96; n++)
        first.keymap[n] = n % 2;
    first.volume.points = {{0, 64}, {4, 20}, {9, 50}};
    first.volume.type = 7;
    first.volume.sustain = 1;
    first.volume.loop_end = 2;
    first.panning.points = {{0, 0}, {6, 64}};
    first.panning.type = 5;
    first.panning.loop_end = 1;
    first.fadeout = 0x800;
    XM_INSTRUMENT_RECIPE second;
    second.samples = {s8};
    recipe.instruments = {first, second};
    return build_xm_file(recipe);
}

// Ticks a module is played for: ten rows at the usual speed of 6, as many
// rows as ticks at speed 1, which takes the effects through their steps and
// the envelopes through their first points; playing on would mostly repeat
// the same steps on new rows.
const int PLAYED_TICKS = 64;

// Plays a loaded module for a while on the silent driver.
void play_module(KAPLO *m)
{
    static bool open = false;
    if (!open) {
        install_sound(DIGI_NONE, MIDI_NONE, nullptr);
        open = open_music_player(8) == 1;
    }
    if (!open || !m)
        return;
    start_module_playback(m, -1);
    for (int i = 0; i < PLAYED_TICKS; i++)
        player_timer_tick();
    halt_module_playback();
}

void try_file(const uint8_t *data, size_t size)
{
    const char *path = write_fuzz_input(data, size);
    const int kind = find_input_kind(path);
    KAPLO *m = load_xm_module(path, 0);
    if (m && !find_module_fault(m))
        play_module(m);
    check_and_free_module(m);
    int offset = find_xm_in_umx(path);
    if (offset > 0)
        check_and_free_module(load_xm_module(path, offset));
    load_through_dispatcher(path, kind, {XM, PACKAGED_XM});
    remove_fuzz_input();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try_file(data, size);
    // A short input also as changes to a whole module: each byte is mixed
    // into the template's byte at its position. A longer one (a seed from a
    // real song and what grows from it) would only fold into noise.
    static const std::vector<uint8_t> whole = make_template();
    if (size > whole.size())
        return 0;
    std::vector<uint8_t> changed = whole;
    for (size_t i = 0; i < size; i++)
        changed[i] ^= data[i];
    try_file(changed.data(), changed.size());
    return 0;
}
