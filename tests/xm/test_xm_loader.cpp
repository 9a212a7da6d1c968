// XM loader, detector, describer and Unreal package scan: files built byte by byte, checked field by field, and damaged files.
#include "../loaders/fuzz_support.h"
#include "loader_fixture.h"
#include "loaders.h"
#include "module_memory.h"
#include "playstate.h"
#include "sequencer.h"
#include "xm_builder.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The values are plain 8-bit sample levels, stored as differences from one value to the next,
// which is how an XM file holds them. The loader has to sum them up again, so a test states levels
// here and compares levels after loading.
XM_SAMPLE_RECIPE make_sample(const std::vector<int> &values)
{
    XM_SAMPLE_RECIPE s;
    s.data = encode_delta8(values);
    return s;
}

// One instrument of n small samples whose keymap plays sample `key` everywhere.
XM_INSTRUMENT_RECIPE make_instrument(int samples, int key = 0)
{
    XM_INSTRUMENT_RECIPE ins;
    // Sample i holds the level i three times, so samples of one instrument differ in content.
    // Sample 0 loads as 0x80 0x80 0x80, since loading also flips the sign bit.
    for (int i = 0; i < samples; i++)
        ins.samples.push_back(make_sample({i, i, i}));
    // The key is not held to the number of samples. Tests rely on this: make_instrument(1, 3)
    // names a sample that the instrument does not have.
    memset(ins.keymap, key, sizeof ins.keymap);
    return ins;
}

// The smallest song the tests start from: one pattern of 4 rows and one instrument with one
// sample. The other fields keep the recipe's defaults, among them two channels, and a test changes
// just the fields it is about.
XM_RECIPE make_song()
{
    XM_RECIPE recipe;
    recipe.patterns.resize(1);
    recipe.patterns[0].rows = 4;
    recipe.instruments.push_back(make_instrument(1));
    return recipe;
}

// The offset is where the XM data begins in the file, 0 for a plain module. The temporary file
// object ends with this call, so the module must not need the file afterwards. The caller owns the
// result and hands it to LOADED or to free_music_module.
KAPLO *load_xm_bytes(const std::vector<uint8_t> &bytes, int offset = 0)
{
    TEMP_FILE file(bytes);
    return load_xm_module(file.path.c_str(), offset);
}

KAPLO *load_xm_recipe(const XM_RECIPE &recipe)
{
    return load_xm_bytes(build_xm_file(recipe));
}

// A loaded module that the player can use safely, or a failed test.
void expect_playable(const KAPLO *m)
{
    // ASSERT leaves this helper on a null module, so find_module_fault is only asked about a real
    // one.
    ASSERT_NE(m, nullptr) << module_error_text;
    const char *fault = find_module_fault(m);
    // A null text means that nothing is wrong. The message behind << is only put together when the
    // check fails, so a null pointer is not printed.
    EXPECT_EQ(fault, nullptr) << fault;
}

// The detector has three answers that callers must keep apart: 1 for an XM file, -1 for a file
// that opens but is something else, 0 for a file that cannot be opened.
TEST(XmDetect, SignatureFileAndMissingFile)
{
    TEMP_FILE xm(build_xm_file(make_song()));
    EXPECT_EQ(detect_xm_module(xm.path.c_str()), 1);
    std::vector<uint8_t> other = build_xm_file(make_song());
    // Index 16 is the last byte of the 17 byte signature, the space behind the colon. A detector
    // that compared one byte too few would still take this file for an XM.
    other[16] = '_'; // "Extended Module_"
    TEMP_FILE not_xm(other);
    EXPECT_EQ(detect_xm_module(not_xm.path.c_str()), -1);
    // Ten bytes end inside the signature. The file did open, so the answer is -1 and not 0.
    TEMP_FILE short_file(std::vector<uint8_t>(other.begin(), other.begin() + 10));
    EXPECT_EQ(detect_xm_module(short_file.path.c_str()), -1);
    EXPECT_EQ(detect_xm_module(missing_file_path().c_str()), 0);
}

TEST(XmLoader, HeaderFields)
{
    XM_RECIPE recipe = make_song();
    recipe.channels = 5;
    // The restart position lies behind the song's single order and is still expected back as
    // stored.
    recipe.restart = 3;
    recipe.speed = 254;
    recipe.tempo = 201;
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(std::string(m->name), "Twenty byte XM name!");
    // The name fills all 20 bytes of its field, leaving no room for a terminator in the file, so
    // the loader has to add the zero at index 20 itself.
    EXPECT_EQ(m->name[20], 0);
    EXPECT_EQ(m->channel_count, 5);
    EXPECT_EQ(m->restart, 3);
    EXPECT_EQ(m->speed, 254);
    EXPECT_EQ(m->tempo, 201);
    EXPECT_EQ(m->global_volume, 64);
    EXPECT_EQ(m->song_length, 1);
    EXPECT_EQ(m->instrument_count, 1);
    EXPECT_NE(m->instruments, nullptr);
    // All 64 entries are set, not just those of the 5 channels the song uses.
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(m->channel_pan[i], 0);
    EXPECT_EQ(m->patterns[0].rows, 4);
}

TEST(XmLoader, FlagsSpeedAndTempoDefaults)
{
    // Bit 0 of the stored flags alone decides the result: set gives 5, clear gives 3. So 3 gives 5
    // and 2 gives 3, bit 1 having no effect. A stored speed of 0 becomes 6 and a tempo of 0
    // becomes 125; other values pass unchanged.
    struct { int flags, speed, tempo, want_flags, want_speed, want_tempo; } cases[] = {
        {1, 0, 0, 5, 6, 125},
        {0, 3, 90, 3, 3, 90},
        {2, 1, 32, 3, 1, 32},
        {3, 31, 255, 5, 31, 255},
    };
    for (auto c : cases) {
        XM_RECIPE recipe = make_song();
        recipe.flags = c.flags;
        recipe.speed = c.speed;
        recipe.tempo = c.tempo;
        LOADED m(load_xm_recipe(recipe));
        ASSERT_NE(m.module, nullptr) << module_error_text;
        EXPECT_EQ(m->flags, c.want_flags) << c.flags;
        EXPECT_EQ(m->speed, c.want_speed);
        EXPECT_EQ(m->tempo, c.want_tempo);
    }
}

TEST(XmLoader, OrdersNamingMissingPatternsPlayOneExtraEmptyPattern)
{
    XM_RECIPE recipe = make_song();
    recipe.patterns.assign(4, XM_PATTERN_RECIPE());
    // Four patterns exist, 0 to 3, so orders 7 and 200 name missing ones. The song length of 5
    // leaves the sixth order outside the song.
    recipe.orders = {0, 1, 7, 3, 200, 200};
    recipe.song_length = 5;
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(m->pattern_count, 5);
    // Orders 7 and the first 200 now point to pattern 4, the extra one behind the four of the
    // file. The last 200 lies past the song length and is not rewritten.
    int want[] = {0, 1, 4, 3, 4, 200};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(m->orders[i], want[i]) << i;
    EXPECT_EQ(m->patterns[4].rows, 64);
    // Two channels are the recipe's default, so 64 rows take 64 x 2 cells, and each must be free
    // of notes.
    for (int i = 0; i < 64 * 2; i++)
        EXPECT_EQ(m->patterns[4].notes[i].note, 0);
}

TEST(XmLoader, PatternWithoutPackedDataIsEmpty)
{
    XM_RECIPE recipe = make_song();
    recipe.patterns[0].rows = 32;
    // A size of 0 means that no cell bytes follow this pattern's header, yet its 32 rows still
    // count. Reading cells here would take the next pattern's header for notes.
    recipe.patterns[0].packed_size = 0;
    recipe.patterns.push_back(XM_PATTERN_RECIPE());
    recipe.patterns[1].rows = 2;
    recipe.patterns[1].packed = packed_cell(50, 1, 0, 0, 0);
    recipe.orders = {0, 1};
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(m->patterns[0].rows, 32);
    for (int i = 0; i < 32 * 2; i++)
        EXPECT_EQ(m->patterns[0].notes[i].note, 0);
    // The next pattern starts right behind the first one's header.
    EXPECT_EQ(m->patterns[1].rows, 2);
    EXPECT_EQ(cell_at(m.module, 1, 0, 0).note, 50);
}

TEST(XmLoader, PackedAndPlainCells)
{
    XM_RECIPE recipe = make_song();
    // Each of the four instruments has one sample, so instrument n plays the n-th sample, and 5 is
    // the first instrument number that is out of range.
    recipe.instruments.assign(4, make_instrument(1));
    recipe.channels = 2;
    recipe.patterns[0].rows = 4;
    // Cells are stored row by row, channel by channel inside a row. With two channels, each pair
    // of add calls below makes one row.
    std::vector<uint8_t> &p = recipe.patterns[0].packed;
    auto add = [&](const std::vector<uint8_t> &cell) { p.insert(p.end(), cell.begin(), cell.end()); };
    add(packed_cell(49, 2, 0, 0, 0));           // row 0: note and instrument only
    add(plain_cell(49, 2, 0x30, 0x0A, 0x12));  // volume column and A12
    add(packed_cell(97, 3, 0, 0, 0));           // row 1: key off keeps the instrument
    add(packed_cell(98, 3, 0x40, 0, 0));        // note above 97: no note, no instrument
    add(packed_cell(50, 5, 0, 0, 0));           // row 2: instrument beyond the module's
    add(packed_cell(97, 5, 0x20, 0, 0));        //        also with key off
    add({0x80});                                // row 3: an empty packed cell
    add(packed_cell(0, 0, 0, 0x0F, 0x06));      //        F06 alone
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    // An instrument beyond the module's clears both note and sample, even for a key off, while the
    // volume column stays: row 2 keeps 0x20 in track 1. A valid key off becomes note -2. Effect A
    // arrives as command 34, effect F as 15.
    struct { int row, track, sample, note, volume, command, param; } want[] = {
        {0, 0, 2, 49, 0, 0, 0},
        {0, 1, 2, 49, 0x30, 34, 0x12},
        {1, 0, 3, -2, 0, 0, 0},
        {1, 1, 0, 0, 0x40, 0, 0},
        {2, 0, 0, 0, 0, 0, 0},
        {2, 1, 0, 0, 0x20, 0, 0},
        {3, 0, 0, 0, 0, 0, 0},
        {3, 1, 0, 0, 0, 15, 6},
    };
    for (auto w : want) {
        const NOTE_INFO &c = cell_at(m.module, 0, w.row, w.track);
        EXPECT_EQ(c.sample, w.sample) << w.row << "/" << w.track;
        EXPECT_EQ(c.note, w.note) << w.row << "/" << w.track;
        EXPECT_EQ(c.volume_column, w.volume) << w.row << "/" << w.track;
        EXPECT_EQ(c.command, w.command) << w.row << "/" << w.track;
        EXPECT_EQ(c.param, w.param) << w.row << "/" << w.track;
    }
}

// The packed size only says where the next part starts: a pattern holds its
// rows x channels cells even when the size counts fewer bytes.
TEST(XmLoader, CellsAreReadByCountNotByPackedSize)
{
    XM_RECIPE recipe = make_song();
    recipe.instruments.clear(); // nothing behind the pattern for the short size to misplace
    recipe.patterns[0].rows = 1;
    std::vector<uint8_t> &p = recipe.patterns[0].packed;
    // One row of two channels needs two cells. The first takes 2 bytes, a mask and a note; the
    // second takes a third byte for its volume column.
    for (const std::vector<uint8_t> &cell : {packed_cell(49, 0, 0, 0, 0), packed_cell(50, 0, 0x40, 0, 0)})
        p.insert(p.end(), cell.begin(), cell.end());
    recipe.patterns[0].packed_size = 2; // the first cell only
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(cell_at(m.module, 0, 0, 0).note, 49);
    // This cell lies behind the 2 bytes that the packed size counts. A loader that stopped at the
    // size would leave it empty.
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).note, 50);
    EXPECT_EQ(cell_at(m.module, 0, 0, 1).volume_column, 0x40);
}

// Bytes past the file's end read as -1 and are decoded like any byte: a mask
// with every bit, so each field is -1 (the note a note cut) and the effect none.
TEST(XmLoader, CellsPastTheFilesEndAreDecodedFromMinusOne)
{
    XM_RECIPE recipe = make_song();
    // Without instruments the pattern data is the last thing in the file, so a cut there meets the
    // end of the file and not other data.
    recipe.instruments.clear();
    recipe.patterns[0].rows = 4;
    for (int k = 0; k < 8; k++) {
        std::vector<uint8_t> cell = packed_cell(49, 0, 0x30, 0, 0); // 3 bytes
        recipe.patterns[0].packed.insert(recipe.patterns[0].packed.end(), cell.begin(), cell.end());
    }
    std::vector<uint8_t> full = build_xm_file(recipe);
    // The cells start behind the 60 fixed bytes, the 276 bytes of the header part that states its
    // own size, and the 9 byte pattern header.
    const size_t data_start = 60 + 276 + 9;
    // Eight cells of 3 bytes make 24. The cuts below are counted from data_start, so a change in
    // the builder's layout has to stop the test here.
    ASSERT_EQ(full.size(), data_start + 24);
    // Six bytes left hold two whole cells, so cell 2 is the first one past the end. With none
    // left, cell 0 is.
    struct { size_t cut; int first_past; } cases[] = {{data_start + 6, 2}, {data_start + 0, 0}};
    for (auto c : cases) {
        LOADED m(load_xm_bytes(std::vector<uint8_t>(full.begin(), full.begin() + c.cut)));
        expect_playable(m.module);
        for (int k = 0; k < 8; k++) {
            // Cells are numbered in file order over two channels: k = 5 is row 2, track 1.
            const NOTE_INFO &cell = cell_at(m.module, 0, k / 2, k % 2);
            bool past = k >= c.first_past;
            EXPECT_EQ(cell.note, past ? -1 : 49) << c.cut << " cell " << k;
            EXPECT_EQ(cell.sample, past ? -1 : 0) << c.cut << " cell " << k;
            EXPECT_EQ(cell.volume_column, past ? -1 : 0x30) << c.cut << " cell " << k;
            // An effect type of -1 matches no effect, so command and parameter are both 0 there
            // too, unlike the other fields.
            EXPECT_EQ(cell.command, 0) << c.cut << " cell " << k;
            EXPECT_EQ(cell.param, 0) << c.cut << " cell " << k;
        }
    }
    // A cell cut inside: its first bytes as stored, the rest -1.
    LOADED m(load_xm_bytes(std::vector<uint8_t>(full.begin(), full.begin() + data_start + 8)));
    expect_playable(m.module);
    const NOTE_INFO &split = cell_at(m.module, 0, 1, 0);
    EXPECT_EQ(split.note, 49);
    EXPECT_EQ(split.volume_column, -1);
}

TEST(XmLoader, EffectTranslation)
{
    // Each entry gives the stored effect type and parameter, then the command and parameter
    // expected after loading. An effect that is not supported loses its parameter too. For type 14
    // the high digit picks the sub-command: 0x15 becomes 0x115 and 0xA2 becomes 0x132, so the
    // loaded parameter needs more than 8 bits.
    struct { int type, param, command, internal; } cases[] = {
        {0, 0x37, 0, 0x37}, {0, 0x00, 0, 0},     {1, 0x12, 30, 0x12},  {2, 0x34, 31, 0x34},
        {3, 0x20, 3, 0x20}, {4, 0x48, 4, 0x48},   {5, 0x0F, 32, 0x0F},  {6, 0xF0, 33, 0xF0},
        {7, 0x11, 7, 0x11}, {8, 0x80, 8, 0x80},   {9, 0x02, 9, 0x02},   {10, 0x12, 34, 0x12},
        {11, 0x03, 11, 3},  {12, 0x40, 12, 0x40}, {13, 0x10, 13, 0x10}, {15, 0x7D, 15, 0x7D},
        {16, 0x20, 28, 0x20}, {17, 0x01, 35, 1},  {18, 0x11, 0, 0},     {19, 0x11, 0, 0},
        {20, 0x05, 36, 5},  {21, 0x30, 37, 0x30}, {22, 0x11, 0, 0},     {25, 0xF0, 38, 0xF0},
        {27, 0x31, 24, 0x31}, {29, 0x23, 20, 0x23}, {33, 0x15, 39, 0x15}, {34, 1, 0, 0},
        {35, 1, 0, 0},      {36, 0x11, 0, 0},     {200, 0x11, 0, 0},
        // The extended sub-commands.
        {14, 0x03, 0, 0},   {14, 0x15, 14, 0x115}, {14, 0x2F, 14, 0x12F}, {14, 0x31, 14, 0x31},
        {14, 0x42, 14, 0x42}, {14, 0x52, 0, 0},   {14, 0x63, 14, 0x63}, {14, 0x74, 14, 0x74},
        {14, 0x81, 0, 0},   {14, 0x93, 14, 0x93}, {14, 0xA2, 14, 0x132}, {14, 0xB4, 14, 0x144},
        {14, 0xC3, 14, 0xC3}, {14, 0xD2, 14, 0xD2}, {14, 0xE5, 14, 0xE5}, {14, 0xF1, 0, 0},
    };
    const int n = (int)(sizeof cases / sizeof cases[0]);
    XM_RECIPE recipe = make_song();
    // With one channel and a row for each case, row i holds case i. That is what lets the loop at
    // the end use one index for both.
    recipe.channels = 1;
    recipe.patterns[0].rows = n;
    for (auto c : cases) {
        // The plain form stores all five bytes, also those that are 0, so each type and parameter
        // reaches the loader as written.
        std::vector<uint8_t> cell = plain_cell(0, 0, 0, c.type, c.param);
        recipe.patterns[0].packed.insert(recipe.patterns[0].packed.end(), cell.begin(), cell.end());
    }
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    for (int i = 0; i < n; i++) {
        const NOTE_INFO &c = cell_at(m.module, 0, i, 0);
        EXPECT_EQ(c.command, cases[i].command) << "type " << cases[i].type << " param " << cases[i].param;
        EXPECT_EQ(c.param, cases[i].internal) << "type " << cases[i].type << " param " << cases[i].param;
    }
}

// Keymaps in the file count from the instrument's own first sample. The loader adds the number of
// samples in the instruments before it, and entries that end up past the last sample go to the
// silent one.
TEST(XmLoader, KeymapsNameGlobalSamplesAndTheSilentOne)
{
    XM_RECIPE recipe = make_song();
    recipe.instruments.clear();
    recipe.instruments.push_back(make_instrument(2, 1));   // samples 0, 1
    recipe.instruments.push_back(make_instrument(3, 2));   // samples 2, 3, 4
    XM_INSTRUMENT_RECIPE small = make_instrument(1);       // size 29: empty
    // The short size ends the instrument before its keymap and envelopes, so the recipe must not
    // write samples for it either.
    small.size = 29;
    small.samples.clear();
    small.sample_count = 0;
    recipe.instruments.push_back(small);
    recipe.instruments.push_back(make_instrument(0));      // no samples
    XM_INSTRUMENT_RECIPE far = make_instrument(1, 3);      // sample 5; keymap past the module
    far.keymap[0] = 0;
    far.keymap[1] = 200;
    recipe.instruments.push_back(far);
    XM_INSTRUMENT_RECIPE borrowing = make_instrument(1, 0); // sample 6; one entry names sample 7
    borrowing.keymap[5] = 1;
    recipe.instruments.push_back(borrowing);
    recipe.instruments.push_back(make_instrument(1));      // sample 7
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    // The instruments hold 2 + 3 + 0 + 0 + 1 + 1 + 1 = 8 samples, indexes 0 to 7, so the silent
    // one is index 8.
    ASSERT_EQ(m->sample_count, 9); // eight and the silent one
    ASSERT_EQ(m->instrument_count, 7);
    EXPECT_EQ(m->instruments[0].keymap[40], 1);
    // The second instrument starts at sample 2, and its key 2 gives 2 + 2 = 4.
    EXPECT_EQ(m->instruments[1].keymap[40], 4);
    for (int k = 0; k < 96; k++) {
        EXPECT_EQ(m->instruments[2].keymap[k], 8);
        EXPECT_EQ(m->instruments[3].keymap[k], 8);
    }
    EXPECT_EQ(m->instruments[4].keymap[0], 5);
    EXPECT_EQ(m->instruments[4].keymap[2], 8);          // 5 + 3: the silent sample's index
    EXPECT_GE(m->instruments[4].keymap[1], 8);          // far behind: played as the silent one
    EXPECT_EQ(m->instruments[5].keymap[0], 6);
    // 6 + 1 = 7 belongs to the next instrument and is kept: an entry is held to the module's
    // samples, not to its own instrument's.
    EXPECT_EQ(m->instruments[5].keymap[5], 7);
    // The silent sample closes the list.
    EXPECT_EQ(m->samples[8].len, 0u);
    // The silent sample has no length but does have a data pointer, so it can be handed on like
    // any other sample.
    EXPECT_NE(m->samples[8].data, nullptr);
    EXPECT_EQ(m->sample_info[8].volume, 0);
}

TEST(XmLoader, EnvelopesFadeoutAndVibrato)
{
    XM_RECIPE recipe = make_song();
    XM_INSTRUMENT_RECIPE &ins = recipe.instruments[0];
    // The first point is stored at 7 so that the move to position 0 shows. The other positions
    // stay as they are.
    ins.volume.points = {{7, 64}, {10, 32}, {30, 0}};
    ins.volume.sustain = 1;
    ins.volume.loop_start = 0;
    ins.volume.loop_end = 2;
    ins.volume.type = 7;
    for (int k = 0; k < 12; k++)
        ins.panning.points.push_back({k * 4, k * 5});
    // The count claims one point more than the 12 there are room for, and the loader has to hold
    // it to 12. The last one kept has the value 11 x 5 = 55.
    ins.panning.count = 13;
    ins.panning.sustain = 200;
    ins.panning.type = 1;
    ins.fadeout = 0x0FFF;
    ins.vibrato[0] = 1;
    ins.vibrato[1] = 2;
    ins.vibrato[2] = 3;
    ins.vibrato[3] = 4;
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    const INSTRUMENT_INFO &i = m->instruments[0];
    EXPECT_EQ(i.vol_env_points, 3);
    EXPECT_EQ(i.vol_env_positions[0], 0); // the first point is always at 0
    EXPECT_EQ(i.vol_env_positions[1], 10);
    EXPECT_EQ(i.vol_env_values[0], 64);
    EXPECT_EQ(i.vol_env_values[2], 0);
    EXPECT_EQ(i.vol_env_flags, 7);
    EXPECT_EQ(i.vol_env_sustain_start, 1);
    // The file stores a single sustain point, so start and end are both set to it.
    EXPECT_EQ(i.vol_env_sustain_end, 1);
    EXPECT_EQ(i.vol_env_loop_start, 0);
    EXPECT_EQ(i.vol_env_loop_end, 2);
    EXPECT_EQ(i.pan_env_points, 12);
    EXPECT_EQ(i.pan_env_values[11], 55);
    EXPECT_EQ(i.pan_env_sustain_start, 200); // kept as stored
    EXPECT_EQ(i.fadeout, 0x0FFF);
    // The vibrato is stored with the instrument but ends up in the record of its sample.
    EXPECT_EQ(m->sample_info[0].vibrato_type, 1);
    EXPECT_EQ(m->sample_info[0].vibrato_sweep, 2);
    EXPECT_EQ(m->sample_info[0].vibrato_depth, 3);
    EXPECT_EQ(m->sample_info[0].vibrato_rate, 4);

    // A volume envelope that is on without points gets one point (0, 0).
    XM_RECIPE empty = make_song();
    // The type switches the envelope on while the list of points stays empty. The panning envelope
    // is off, so it keeps its count of 0.
    empty.instruments[0].volume.type = 1;
    LOADED e(load_xm_recipe(empty));
    ASSERT_NE(e.module, nullptr);
    EXPECT_EQ(e->instruments[0].vol_env_points, 1);
    EXPECT_EQ(e->instruments[0].vol_env_values[0], 0);
    EXPECT_EQ(e->instruments[0].pan_env_points, 0);
}

TEST(XmLoader, EightBitSampleDecodingAndFields)
{
    XM_RECIPE recipe = make_song();
    XM_SAMPLE_RECIPE s;
    // The running sum is 0x10, 0x20, 0x00, as 0x20 + 0xE0 wraps round in a byte. Flipping the sign
    // bit of each gives the expected 0x90, 0xA0, 0x80.
    s.data = {0x10, 0x10, 0xE0};
    s.volume = 48;
    s.fine_tune = -16;
    s.relative_note = -12;
    s.pan = 200;
    s.type = 0x21; // a forward loop, and a bit that is not kept
    s.loop_start = 1;
    s.loop_length = 2;
    recipe.instruments[0].samples = {s};
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(sample_bytes(m.module, 0, 3), (std::vector<uint8_t>{0x90, 0xA0, 0x80}));
    const SAMPLE_INFO &info = m->sample_info[0];
    EXPECT_EQ(info.length, 3);
    EXPECT_EQ(info.volume, 48);
    // The signed fine tune is moved up by 128 so that it is never negative: -16 + 128 = 112.
    EXPECT_EQ(info.c2spd, 112);
    EXPECT_EQ(info.relative_note, -12);
    EXPECT_EQ(info.pan, 200);
    EXPECT_EQ(info.loop_type, 1);
    EXPECT_EQ(info.loop_start, 1);
    EXPECT_EQ(info.loop_end, 3);
    const SAMPLE &spl = m->samples[0];
    EXPECT_EQ(spl.bits, 8);
    EXPECT_EQ(spl.stereo, 0);
    EXPECT_EQ(spl.freq, 1000);
    EXPECT_EQ(spl.priority, 192);
    EXPECT_EQ(spl.len, 3u);
    EXPECT_EQ(spl.loop_start, 1u);
    EXPECT_EQ(spl.loop_end, 3u);
    EXPECT_EQ(spl.param, -1);
}

// For 16-bit data the record goes on counting in bytes, as the file does, while the library's
// sample counts in frames of two bytes. Mixing the two up would put loops at twice or half their
// place.
TEST(XmLoader, SixteenBitSampleKeepsBytesInItsRecordAndFramesInTheLibrary)
{
    XM_RECIPE recipe = make_song();
    XM_SAMPLE_RECIPE s;
    std::vector<int> values(1000);
    for (int i = 0; i < 1000; i++)
        values[i] = (i * 517) & 0xFFFF;
    // The first values change sign between neighbours, so the differences wrap round 16 bits. A
    // sum kept wider than that, or split into separate bytes, would go wrong here.
    values[0] = 0x1234;
    values[1] = 0xFF00;
    values[2] = 0x8000;
    s.data = encode_delta16(values);
    // Bit 0x10 marks 16-bit data; the low two bits hold the loop type.
    s.type = 0x10 | 2; // ping-pong
    s.loop_start = 400;
    s.loop_length = 1000;
    recipe.instruments[0].samples = {s};
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(m->sample_info[0].length, 2000);
    EXPECT_EQ(m->sample_info[0].loop_start, 400);
    EXPECT_EQ(m->sample_info[0].loop_end, 1400);
    EXPECT_EQ(m->sample_info[0].loop_type, 2);
    EXPECT_EQ(m->samples[0].len, 1000u);
    EXPECT_EQ(m->samples[0].loop_start, 200u);
    // The loop ends at byte 400 + 1000 = 1400, which is frame 700.
    EXPECT_EQ(m->samples[0].loop_end, 700u);
    std::vector<uint8_t> bytes = sample_bytes(m.module, 0, 1000);
    // Each frame is compared by its high byte with the sign bit flipped: 0x1234 gives 0x92 and
    // 0x8000 gives 0x00.
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(bytes[i], ((values[i] >> 8) ^ 0x80) & 0xFF) << i;
}

TEST(XmLoader, LoopsAreHeldToTheData)
{
    // One rule gives every row: the end is start + length, held to 1000, and a start not below
    // that end becomes 0 with the loop switched off. So 300 + 0 gives the end 300 and the start 0,
    // while 900 + 500 gives 900 to 1000.
    struct { uint32_t start, length; int type; unsigned want_start, want_end; int want_type; } cases[] = {
        {900, 500, 1, 900, 1000, 1},   // runs past the end: ends there
        {1200, 10, 1, 0, 1000, 0},     // starts past the end: unlooped
        {1000, 5, 2, 0, 1000, 0},      // ping-pong left empty: unlooped
        {300, 0, 1, 0, 300, 0},        // a loop of no length: unlooped
        {10, 20, 0, 10, 30, 0},        // no loop type: points kept, unlooped
    };
    for (auto c : cases) {
        XM_RECIPE recipe = make_song();
        XM_SAMPLE_RECIPE s;
        s.data.assign(1000, 1);
        s.loop_start = c.start;
        s.loop_length = c.length;
        s.type = c.type;
        recipe.instruments[0].samples = {s};
        LOADED m(load_xm_recipe(recipe));
        expect_playable(m.module);
        EXPECT_EQ(m->samples[0].loop_start, c.want_start) << c.start << "+" << c.length;
        EXPECT_EQ(m->samples[0].loop_end, c.want_end) << c.start << "+" << c.length;
        EXPECT_EQ(m->sample_info[0].loop_type, c.want_type) << c.start << "+" << c.length;
    }
}

TEST(XmLoader, SampleLongerThanTheFileHoldsWhatTheFileHas)
{
    XM_RECIPE recipe = make_song();
    XM_SAMPLE_RECIPE s;
    s.data = {0x01, 0x01, 0x01, 0x01};
    // The record claims about 2 GB where 4 bytes follow. The loader has to go by what the file
    // really holds.
    s.length = 0x7FFFFFF0;
    s.type = 1;
    s.loop_start = 2;
    s.loop_length = 0x10000;
    recipe.instruments[0].samples = {s};
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(m->samples[0].len, 4u);
    EXPECT_EQ(sample_bytes(m.module, 0, 4), (std::vector<uint8_t>{0x81, 0x82, 0x83, 0x84}));
    EXPECT_EQ(m->samples[0].loop_start, 2u);
    // The loop would end at 2 + 0x10000. It is held to the 4 bytes read, not to the length the
    // record claims.
    EXPECT_EQ(m->samples[0].loop_end, 4u);
    EXPECT_EQ(m->sample_info[0].length, 0x7FFFFFF0); // the record keeps what the file says
}

TEST(XmLoader, ModuleInsideAnUnrealPackage)
{
    XM_RECIPE recipe = make_song();
    recipe.name = "Packaged song name!!";
    std::vector<uint8_t> module = build_xm_file(recipe);
    TEMP_FILE package(wrap_in_unreal_package(module, 300));
    EXPECT_EQ(find_xm_in_umx(package.path.c_str()), 300);
    // The detector looks at the start of the file only, so a packaged module is not an XM to it.
    // Finding the tag is the job of find_xm_in_umx.
    EXPECT_EQ(detect_xm_module(package.path.c_str()), -1);

    LOADED direct(load_xm_module(package.path.c_str(), 300));
    expect_playable(direct.module);
    EXPECT_EQ(std::string(direct->name), "Packaged song name!!");
    EXPECT_EQ(direct->sample_count, 2);
    // Sample data comes last in the module, so correct bytes here show that the offset of 300 was
    // applied all the way through.
    EXPECT_EQ(sample_bytes(direct.module, 0, 3), (std::vector<uint8_t>{0x80, 0x80, 0x80}));

    // The dispatcher gets no offset and has to find the module inside the package by itself.
    LOADED dispatched(load_music_module(package.path.c_str()));
    expect_playable(dispatched.module);
    EXPECT_EQ(dispatched->flags, 5);

    MODULE_SUMMARY summary;
    memset(&summary, 0, sizeof summary);
    ASSERT_EQ(describe_xm_module(package.path.c_str(), 300, &summary), 1);
    EXPECT_EQ(summary.type, 8);
    EXPECT_STREQ(summary.type_name, "Unreal XM (UMX)");
    // The name is compared as exactly 20 bytes, so the check does not depend on a terminator
    // behind it.
    EXPECT_EQ(std::string(summary.name, 20), "Packaged song name!!");
    memset(&summary, 0, sizeof summary);
    ASSERT_EQ(read_module_summary(package.path.c_str(), &summary), 1);
    EXPECT_EQ(summary.type, 8);
}

// The scan finds a tag that starts at offset 503 at the latest; one byte further it gives up with
// -1.
TEST(XmLoader, TagAtTheScanLimits)
{
    std::vector<uint8_t> module = build_xm_file(make_song());
    TEMP_FILE at_503(wrap_in_unreal_package(module, 503));
    TEMP_FILE at_504(wrap_in_unreal_package(module, 504));
    EXPECT_EQ(find_xm_in_umx(at_503.path.c_str()), 503);
    EXPECT_EQ(find_xm_in_umx(at_504.path.c_str()), -1);
    TEMP_FILE plain(module);
    // A plain module has its tag at offset 0 and does not count as a package. A missing file gives
    // 0, so only a result above 0 is a usable offset.
    EXPECT_EQ(find_xm_in_umx(plain.path.c_str()), -1);
    EXPECT_EQ(find_xm_in_umx(missing_file_path().c_str()), 0);
}

TEST(XmLoader, PlainFileThroughTheDispatcherAndSummary)
{
    TEMP_FILE file(build_xm_file(make_song()));
    LOADED m(load_music_module(file.path.c_str()));
    expect_playable(m.module);
    MODULE_SUMMARY summary;
    memset(&summary, 0, sizeof summary);
    ASSERT_EQ(describe_xm_module(file.path.c_str(), 0, &summary), 1);
    // The same describer gives type 4 for a module at offset 0 and type 8 for one inside a
    // package.
    EXPECT_EQ(summary.type, 4);
    EXPECT_STREQ(summary.type_name, "XM");
    EXPECT_EQ(std::string(summary.name, 20), "Twenty byte XM name!");
}

TEST(XmLoader, FilesThatCannotBeOpened)
{
    std::string missing = missing_file_path();
    EXPECT_EQ(load_xm_module(missing.c_str(), 0), nullptr);
    EXPECT_EQ(std::string(module_error_text), "Unable to open " + missing);
    // The text is overwritten between the two calls, so the second check cannot pass on the
    // message the loader left behind.
    strcpy(module_error_text, "\n");
    MODULE_SUMMARY summary;
    EXPECT_EQ(describe_xm_module(missing.c_str(), 0, &summary), -1);
    EXPECT_EQ(std::string(module_error_text), "Unable to open " + missing);
}

// A loaded XM played tick by tick: the keymap picks the sample, fine tune
// and relative note set the pitch, the volume envelope shapes the level.
TEST(XmLoader, LoadedModulePlaysItsInstruments)
{
    XM_RECIPE recipe = make_song();
    recipe.channels = 1;
    recipe.patterns[0].rows = 3;
    std::vector<uint8_t> &p = recipe.patterns[0].packed;
    for (const std::vector<uint8_t> &cell : {packed_cell(49, 1, 0, 0, 0), packed_cell(61, 1, 0, 0, 0),
                                             packed_cell(97, 0, 0, 0, 0)})
        p.insert(p.end(), cell.begin(), cell.end());
    XM_INSTRUMENT_RECIPE ins = make_instrument(2);
    // Note n uses keymap entry n - 1. Note 61 reads entry 60 and gets the second sample, while
    // note 49 reads entry 48 and keeps the first.
    memset(ins.keymap + 60, 1, 36);         // notes from C-5 up play the second sample
    ins.samples[0].volume = 32;
    ins.samples[1].fine_tune = 127;
    ins.samples[1].relative_note = -12;
    // The envelope falls by 16 on each tick, from 64 to 16 in three ticks, and then stays at its
    // last point.
    ins.volume.points = {{0, 64}, {3, 16}};
    ins.volume.type = 1;
    recipe.instruments = {ins};
    TEMP_FILE file(build_xm_file(recipe));
    ASSERT_EQ(install_sound(DIGI_NONE, MIDI_NONE, nullptr), 0);
    ASSERT_EQ(open_music_player(4), 1) << module_error_text;
    LOADED m(load_music_module(file.path.c_str()));
    expect_playable(m.module);
    start_module_playback(m.module, 0);
    std::vector<int> samples, frequencies, volumes;
    // Three rows of six ticks make 18. Index 0 is the start of the first note, 6 that of the
    // second and 12 the key off.
    for (int tick = 0; tick < 18; tick++) {
        player_timer_tick();
        samples.push_back(voice_output[0].sample);
        frequencies.push_back(voice_output[0].frequency);
        volumes.push_back(voice_output[0].volume);
    }
    // Playback has to stop while the module still exists, before m goes out of scope.
    halt_module_playback();
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(frequencies[0], 8363);               // C-4 at fine tune 0
    EXPECT_EQ(samples[6], 1);
    // The relative note takes C-5 down to C-4, whose period is 4608. Half of the fine tune, 127 /
    // 2 = 63 rounded down, comes off that, and a shorter period means a higher pitch.
    EXPECT_EQ(frequencies[6], compute_period_frequency(4608 - 63)); // C-5, 12 down, fine tune +127
    // Volume 32 under the envelope 64, 48, 32, 16: 127 x 32 / 64 at full level.
    EXPECT_EQ((std::vector<int>(volumes.begin(), volumes.begin() + 5)), (std::vector<int>{127, 95, 63, 31, 31}));
    // The key off leaves the level: the envelope is on and the fade-out 0.
    EXPECT_EQ(volumes[12], 63);
    EXPECT_EQ(volumes[17], 63);
}

// Every cut of a module with patterns, instruments and samples of both
// widths loads as a module the player can use.
TEST(XmHostile, EveryTruncationLoadsSafely)
{
    XM_RECIPE recipe = make_song();
    recipe.patterns.push_back(XM_PATTERN_RECIPE());
    recipe.patterns[1].rows = 3;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 2; c++) {
            // Packed cells in even rows and plain ones in odd rows, all with an effect, let the
            // cuts fall inside both forms.
            std::vector<uint8_t> cell = r % 2 ? plain_cell(49 + r, 1, 0x40, 10, 0x11) : packed_cell(60, 2, 0, 3, 0x20);
            recipe.patterns[1].packed.insert(recipe.patterns[1].packed.end(), cell.begin(), cell.end());
        }
    recipe.orders = {0, 1, 0};
    XM_INSTRUMENT_RECIPE wide = make_instrument(2);
    wide.samples[1].data = encode_delta16({100, 2000, -3000, 4});
    wide.samples[1].type = 0x11;
    // The loop length counts bytes, so 8 covers all four 16-bit frames.
    wide.samples[1].loop_length = 8;
    wide.volume.points = {{0, 64}, {5, 0}};
    wide.volume.type = 3;
    recipe.instruments.push_back(wide);
    std::vector<uint8_t> full = build_xm_file(recipe);
    // The last round, with cut equal to the full size, loads the file undamaged.
    for (size_t cut = 0; cut <= full.size(); cut++) {
        KAPLO *m = load_xm_bytes(std::vector<uint8_t>(full.begin(), full.begin() + cut));
        // The signature takes 17 bytes. Shorter files need not load, so nothing is asked of the
        // result there; from 17 bytes on, a module must come back however little follows.
        if (cut >= 17) {
            ASSERT_NE(m, nullptr) << "cut at " << cut << ": " << module_error_text;
            const char *fault = find_module_fault(m);
            ASSERT_EQ(fault, nullptr) << "cut at " << cut << ": " << fault;
        }
        free_music_module(m);
    }
}

TEST(XmHostile, AbsurdCountsAndLyingSizesLoadQuickly)
{
    // Each change makes one field claim something that the rest of the file does not bear out. The
    // lambdas capture nothing, which is what lets them be stored as plain function pointers.
    struct CASE {
        const char *what;
        void (*change)(XM_RECIPE &);
    } cases[] = {
        {"65535 channels", [](XM_RECIPE &s) { s.channels = 0xFFFF; }},
        {"65535 patterns", [](XM_RECIPE &s) { s.pattern_count = 0xFFFF; }},
        {"65535 instruments", [](XM_RECIPE &s) { s.instrument_count = 0xFFFF; }},
        {"song length 65535", [](XM_RECIPE &s) { s.song_length = 0xFFFF; }},
        {"65535 rows", [](XM_RECIPE &s) { s.patterns[0].rows = 0xFFFF; s.patterns[0].packed.assign(5000, 0x80); }},
        {"0 rows", [](XM_RECIPE &s) { s.patterns[0].rows = 0; }},
        {"header size 0", [](XM_RECIPE &s) { s.header_size = 0; }},
        {"header size 0xFFFFFFFF", [](XM_RECIPE &s) { s.header_size = 0xFFFFFFFF; }},
        {"pattern header length 0", [](XM_RECIPE &s) { s.patterns[0].header_length = 0; s.pattern_count = 0xFFFF; }},
        {"instrument size 0", [](XM_RECIPE &s) { s.instruments[0].size = 0; s.instrument_count = 0xFFFF; }},
        {"instrument size 40 with samples", [](XM_RECIPE &s) { s.instruments[0].size = 40; }},
        {"65535 samples in an instrument", [](XM_RECIPE &s) { s.instruments[0].sample_count = 0xFFFF; }},
        {"packed size past the file", [](XM_RECIPE &s) { s.patterns[0].packed_size = 0xFFFF; }},
        {"256 patterns of 65535 channels over a long file",
         [](XM_RECIPE &s) {
             // 256 patterns of 256 rows and 65535 channels claim over four billion cells. The
             // loader cannot visit them one by one and stay within the time limit.
             s.channels = 0xFFFF;
             s.patterns.assign(256, XM_PATTERN_RECIPE());
             for (XM_PATTERN_RECIPE &p : s.patterns) {
                 p.rows = 256;
                 p.packed = {0x80};
             }
             // A megabyte of sample data keeps the file going behind the patterns, so the reader
             // does not soon meet the end of the file.
             s.instruments[0].samples[0].data.assign(1 << 20, 0);
         }},
        {"no patterns, no song", [](XM_RECIPE &s) { s.patterns.clear(); s.song_length = 0; }},
        {"envelope indexes past the points",
         [](XM_RECIPE &s) {
             XM_ENVELOPE_RECIPE &e = s.instruments[0].volume;
             e.points = {{0, 10}, {4, 20}};
             // All the indexes lie far past the two points given, and the count of 255 is also far
             // past the 12 that fit.
             e.count = 255;
             e.sustain = 250;
             e.loop_start = 240;
             e.loop_end = 255;
             e.type = 7;
         }},
    };
    for (const CASE &c : cases) {
        XM_RECIPE recipe = make_song();
        c.change(recipe);
        // The steady clock does not jump when the system time is changed. Only the loading is
        // timed, together with building the file.
        auto start = std::chrono::steady_clock::now();
        KAPLO *m = load_xm_recipe(recipe);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_NE(m, nullptr) << c.what << ": " << module_error_text;
        const char *fault = find_module_fault(m);
        EXPECT_EQ(fault, nullptr) << c.what << ": " << fault;
        EXPECT_LE(m->channel_count, 64) << c.what;
        // The limit is 256 patterns and the one extra empty pattern that orders naming missing
        // patterns play.
        EXPECT_LE(m->pattern_count, 257) << c.what;
        EXPECT_LE(m->instrument_count, 255) << c.what;
        for (int i = 0; i < m->instrument_count; i++) {
            EXPECT_LE(m->instruments[i].vol_env_points, 12) << c.what;
            EXPECT_LE(m->instruments[i].pan_env_points, 12) << c.what;
        }
        // The limit is wide on purpose of slow machines: it is there to catch loops driven by the
        // claimed counts, not to measure speed.
        EXPECT_LT(seconds, 5.0) << c.what;
        free_music_module(m);
    }
}

// Sample data lies behind the headers, one sample after another, so no byte
// can be claimed twice: 256 samples whose headers all claim 4 GB, over 1 MB
// of data, hold no more than the file, plain or inside an Unreal package;
// and 256 empty patterns of 256 rows of 64 tracks, 9 header bytes each,
// hold the format's whole 84 MB of cells and no more.
TEST(XmHostile, ClaimsOfSamplesAndPatternsStayBounded)
{
    XM_RECIPE recipe = make_song();
    XM_SAMPLE_RECIPE lying;
    lying.data.assign(4096, 1);
    lying.length = 0xFFFFFFFF;
    recipe.instruments.assign(16, XM_INSTRUMENT_RECIPE());
    for (XM_INSTRUMENT_RECIPE &ins : recipe.instruments)
        ins.samples.assign(16, lying);
    std::vector<uint8_t> plain = build_xm_file(recipe);
    std::vector<uint8_t> packaged = wrap_in_unreal_package(plain, 300);
    for (const std::vector<uint8_t> *image : {&plain, &packaged}) {
        SCOPED_TRACE(image == &plain ? "plain" : "packaged");
        TEMP_FILE f(*image);
        LOADED m(load_music_module(f.path.c_str()));
        expect_playable(m.module);
        EXPECT_LE(measure_module_memory(m.module).sample_data, (long long)image->size());
        long long peak = measure_load_peak_growth(f.path.c_str());
        ASSERT_GE(peak, 0);
        EXPECT_LT(peak, 3LL * (long long)image->size()) << "peak resident growth " << peak;
        RecordProperty(image == &plain ? "plain_peak_growth" : "packaged_peak_growth", std::to_string(peak));
    }

    XM_RECIPE empty = make_song();
    empty.channels = 64;
    empty.patterns.assign(256, XM_PATTERN_RECIPE());
    for (XM_PATTERN_RECIPE &p : empty.patterns)
        p.rows = 256;
    empty.orders = {255};
    std::vector<uint8_t> small = build_xm_file(empty);
    LOADED m(load_xm_bytes(small));
    expect_playable(m.module);
    long long cells = measure_module_memory(m.module).pattern_cells;
    EXPECT_LE(cells, 257LL * (256 * 64 * (long long)sizeof(NOTE_INFO) + 4096));
    RecordProperty("empty_patterns_file_bytes", std::to_string(small.size()));
    RecordProperty("empty_patterns_cell_bytes", std::to_string(cells));
}

TEST(XmHostile, MoreThan256SamplesLoadTheFirst256)
{
    XM_RECIPE recipe = make_song();
    // Twenty instruments of 16 samples make 320, which is 64 more than are loaded. Key 15 names
    // the last sample of each.
    recipe.instruments.assign(20, make_instrument(16, 15));
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(m->sample_count, 257);
    EXPECT_EQ(m->instruments[15].keymap[0], 255);   // the last sample loaded
    // 16 x 16 + 15 = 271 is past the samples loaded and is held to 256, the silent one. For the
    // instrument before, 15 x 16 + 15 = 255 still fits.
    EXPECT_EQ(m->instruments[16].keymap[0], 256);   // beyond: the silent sample
    EXPECT_EQ(m->instruments[19].keymap[0], 256);
    EXPECT_EQ(m->samples[256].len, 0u);
}

TEST(XmHostile, ManyChannelsKeepTheFirst64)
{
    XM_RECIPE recipe = make_song();
    recipe.channels = 70;
    recipe.patterns[0].rows = 2;
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 70; c++) {
            // The note tells the channel, c + 1, so a cell that lands in the wrong place shows by
            // its note. The highest is 70, still below the key off at 97.
            std::vector<uint8_t> cell = packed_cell(1 + c, 1, 0, 0, 0);
            recipe.patterns[0].packed.insert(recipe.patterns[0].packed.end(), cell.begin(), cell.end());
        }
    LOADED m(load_xm_recipe(recipe));
    expect_playable(m.module);
    EXPECT_EQ(m->channel_count, 64);
    EXPECT_EQ(cell_at(m.module, 0, 0, 63).note, 64);
    // The 6 surplus cells of row 0 have to be read and dropped. If they were left unread, row 1
    // would begin with note 65.
    EXPECT_EQ(cell_at(m.module, 0, 1, 0).note, 1); // row 1 starts after the 70 stored cells
}

} // namespace
