// Writes the XM file images that the tests describe, field by field in the file's layout.
#include "xm_builder.h"

#include <cstring>

namespace {

// Turns a recipe into the bytes of an XM module by appending little-endian fields to one growing
// vector, so the order of the calls is the file layout. build_xm_file writes the header, the order
// table and the patterns, then hands each instrument to put_instrument. Stored counts and sizes
// can be set apart from the data they describe, so a recipe can produce a file whose numbers
// disagree with its content. The delta and cell encoders make the sample and pattern bytes that a
// recipe carries.
void put8(std::vector<uint8_t> &b, int v)
{
    b.push_back((uint8_t)v);
}

void put16(std::vector<uint8_t> &b, int v)
{
    put8(b, v);
    put8(b, v >> 8);
}

void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, (int)(v & 0xFFFF));
    put16(b, (int)(v >> 16));
}

// Takes exactly n bytes: longer text is cut, shorter text is filled with zeros, and a full field
// has no terminator.
void put_text(std::vector<uint8_t> &b, const std::string &s, int n)
{
    for (int i = 0; i < n; i++)
        put8(b, i < (int)s.size() ? s[i] : 0);
}

// Takes 48 bytes whatever the recipe holds, 12 pairs of 16 bits. Points past the twelfth are
// dropped, though the stored count may still include them.
void put_envelope_points(std::vector<uint8_t> &b, const XM_ENVELOPE_RECIPE &e)
{
    for (int k = 0; k < 12; k++) {
        bool used = k < (int)e.points.size();
        put16(b, used ? e.points[k].first : 0);
        put16(b, used ? e.points[k].second : 0);
    }
}

// Only a negative count means "use the real one", so 0 is a valid override that hides existing
// data.
int stored_count(int count, size_t actual)
{
    return count >= 0 ? count : (int)actual;
}

void put_instrument(std::vector<uint8_t> &file, const XM_INSTRUMENT_RECIPE &ins)
{
    int samples = stored_count(ins.sample_count, ins.samples.size());
    // 29 bytes end right after the sample count. 64 bits leave room for every unsigned 32-bit size
    // beside the -1.
    int64_t size = ins.size >= 0 ? ins.size : (samples > 0 ? 263 : 29);
    // Every field is laid out, then only the stored size's bytes are written.
    std::vector<uint8_t> h;
    put32(h, (uint32_t)size);
    put_text(h, "instrument", 22);
    put8(h, 0);
    put16(h, samples);
    put32(h, 40);
    h.insert(h.end(), ins.keymap, ins.keymap + 96);
    put_envelope_points(h, ins.volume);
    put_envelope_points(h, ins.panning);
    put8(h, stored_count(ins.volume.count, ins.volume.points.size()));
    put8(h, stored_count(ins.panning.count, ins.panning.points.size()));
    put8(h, ins.volume.sustain);
    put8(h, ins.volume.loop_start);
    put8(h, ins.volume.loop_end);
    put8(h, ins.panning.sustain);
    put8(h, ins.panning.loop_start);
    put8(h, ins.panning.loop_end);
    put8(h, ins.volume.type);
    put8(h, ins.panning.type);
    h.insert(h.end(), ins.vibrato, ins.vibrato + 4);
    put16(h, ins.fadeout);
    // The fields above add up to 241 bytes, so the usual 263 gets 22 zeros. A size below 241 cuts
    // the fields off instead.
    if ((int64_t)h.size() < size)
        h.resize((size_t)size, 0);
    file.insert(file.end(), h.begin(), h.begin() + (size_t)size);
    // All sample headers come before the first sample's data, hence two loops. Both follow the
    // real samples, not the stored count.
    for (const XM_SAMPLE_RECIPE &s : ins.samples) {
        put32(file, (uint32_t)(s.length >= 0 ? s.length : (int64_t)s.data.size()));
        put32(file, s.loop_start);
        put32(file, s.loop_length);
        put8(file, s.volume);
        put8(file, s.fine_tune);
        put8(file, s.type);
        put8(file, s.pan);
        put8(file, s.relative_note);
        put8(file, 0);
        put_text(file, "sample", 22);
    }
    for (const XM_SAMPLE_RECIPE &s : ins.samples)
        file.insert(file.end(), s.data.begin(), s.data.end());
}

} // namespace

std::vector<uint8_t> build_xm_file(const XM_RECIPE &recipe)
{
    std::vector<uint8_t> b;
    put_text(b, "Extended Module: ", 17);
    put_text(b, recipe.name, 20);
    put8(b, 0x1A);
    put_text(b, "Zelto test tracker", 20);
    put16(b, 0x0104);
    // The header size counts from its own field, at offset 60. The default 276 is 4 bytes for the
    // size, 16 for eight words and 256 for the orders, which puts the first pattern at 336.
    size_t header_start = b.size();
    put32(b, recipe.header_size);
    put16(b, stored_count(recipe.song_length, recipe.orders.size()));
    put16(b, recipe.restart);
    put16(b, recipe.channels);
    put16(b, stored_count(recipe.pattern_count, recipe.patterns.size()));
    put16(b, stored_count(recipe.instrument_count, recipe.instruments.size()));
    put16(b, recipe.flags);
    put16(b, recipe.speed);
    put16(b, recipe.tempo);
    for (int i = 0; i < 256; i++)
        put8(b, i < (int)recipe.orders.size() ? recipe.orders[i] : 0);
    // The patterns start where the header size says (a size far beyond any
    // header leaves them behind the order table, where it does not look).
    size_t first_pattern = header_start + recipe.header_size;
    if (recipe.header_size > 65536)
        first_pattern = b.size();
    // Pads a longer header with zeros and cuts a shorter one, even inside the order table.
    b.resize(first_pattern, 0);
    for (const XM_PATTERN_RECIPE &p : recipe.patterns) {
        size_t start = b.size();
        put32(b, p.header_length);
        put8(b, 0);
        put16(b, p.rows);
        put16(b, stored_count(p.packed_size, p.packed.size()));
        // The default 9 matches the fields just written; other lengths pad or cut them, and the
        // packed bytes follow directly.
        b.resize(start + p.header_length, 0);
        b.insert(b.end(), p.packed.begin(), p.packed.end());
    }
    for (const XM_INSTRUMENT_RECIPE &ins : recipe.instruments)
        put_instrument(b, ins);
    return b;
}

std::vector<uint8_t> encode_delta8(const std::vector<int> &values)
{
    std::vector<uint8_t> out;
    int previous = 0;
    for (int v : values) {
        // The difference wraps to a byte: 100 followed by -100 gives -200, stored as 56, and 100 +
        // 56 = 156 is -100 again as a signed byte.
        put8(out, (v - previous) & 0xFF);
        previous = v;
    }
    return out;
}

std::vector<uint8_t> encode_delta16(const std::vector<int> &values)
{
    std::vector<uint8_t> out;
    int previous = 0;
    for (int v : values) {
        put16(out, (v - previous) & 0xFFFF);
        previous = v;
    }
    return out;
}

std::vector<uint8_t> packed_cell(int note, int instrument, int volume, int type, int param)
{
    std::vector<uint8_t> out;
    // The top bit marks a packed cell and the low five tell which fields follow. Note 49 with
    // volume 64 gives 0x85, 49, 64; an empty cell is the single byte 0x80.
    int mask = 0x80 | (note ? 1 : 0) | (instrument ? 2 : 0) | (volume ? 4 : 0) | (type ? 8 : 0) | (param ? 16 : 0);
    put8(out, mask);
    if (note)
        put8(out, note);
    if (instrument)
        put8(out, instrument);
    if (volume)
        put8(out, volume);
    if (type)
        put8(out, type);
    if (param)
        put8(out, param);
    return out;
}

// Has no mask byte, so the note must stay below 0x80 or a reader takes it for one.
std::vector<uint8_t> plain_cell(int note, int instrument, int volume, int type, int param)
{
    return {(uint8_t)note, (uint8_t)instrument, (uint8_t)volume, (uint8_t)type, (uint8_t)param};
}

std::vector<uint8_t> wrap_in_unreal_package(const std::vector<uint8_t> &module, int offset)
{
    std::vector<uint8_t> out = {0xC1, 0x83, 0x2A, 0x9E};
    // Package bytes before the module: nothing that looks like a tag.
    while ((int)out.size() < offset)
        out.push_back((uint8_t)(out.size() * 7 + 3));
    out.insert(out.end(), module.begin(), module.end());
    // Package bytes behind the module.
    for (int i = 0; i < 100; i++)
        out.push_back((uint8_t)i);
    return out;
}
