// The main datafile made safe to use: its structure walked before the library loads it, its objects' places checked, its bitmaps brought into the screen's pixel layout.
#include "datafile_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "startup.h"

// The library's datafile loader trusts the file: an object whose type reads
// as its end marker (all bits set, as at the end of a cut-off file) makes it
// call through an empty slot of its type table and crash; a bitmap, sample
// or font whose header promises more than the object holds makes it
// allocate what the header says and read on past the object; and its lookup
// of one object by name steps over the others by their stored sizes without
// looking. So the file's structure is walked first, the way the loader
// walks it, and every object's sizes are held to its true extent.

// The library's unpacker does not clear its window when it starts: a
// damaged packed stream that copies from the part not yet written gives
// bytes left there by whatever was unpacked before, so the loader could read
// other sizes than the check saw. The check therefore reads the file twice,
// with the window filled first with zeros and then with ones by unpacking a
// file of those bytes just before each unpacking, and takes the file only
// when both readings agree: what is read then does not depend on the window.
struct UNPACK_PASS {
    const char *priming;   // packed file unpacked before each unpacking, or null
    uint64_t digest;       // of every byte this pass read
};
static UNPACK_PASS *current_pass = nullptr;

static void note_bytes(const unsigned char *bytes, long count)
{
    if (!current_pass)
        return;
    for (long i = 0; i < count; i++)
        current_pass->digest = (current_pass->digest ^ bytes[i]) * 0x100000001b3ull;
    current_pass->digest = (current_pass->digest ^ 0x5a) * 0x100000001b3ull;   // marks where a read ends
}

// Unpacks the pass's priming file, leaving its bytes in the window.
static void prime_unpacker(void)
{
    if (!current_pass || !current_pass->priming)
        return;
    PACKFILE *f = pack_fopen(current_pass->priming, F_READ_PACKED);
    if (!f)
        return;
    unsigned char scratch[4096];
    while (pack_fread(scratch, sizeof scratch, f) > 0) {
    }
    pack_fclose(f);
}

static bool read_be32(PACKFILE *f, int32_t *value)
{
    unsigned char b[4];
    if (pack_fread(b, 4, f) != 4)
        return false;
    note_bytes(b, 4);
    *value = (int32_t)(((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3]);
    return true;
}

static bool skip_bytes(PACKFILE *f, int32_t count)
{
    unsigned char scratch[4096];
    while (count > 0) {
        long n = pack_fread(scratch, count < (int32_t)sizeof scratch ? count : (int32_t)sizeof scratch, f);
        if (n <= 0)
            return false;
        note_bytes(scratch, n);
        count -= (int32_t)n;
    }
    return true;
}

static std::vector<unsigned char> read_rest(PACKFILE *f)
{
    std::vector<unsigned char> data;
    unsigned char scratch[4096];
    for (long n; (n = pack_fread(scratch, sizeof scratch, f)) > 0;)
        data.insert(data.end(), scratch, scratch + n);
    note_bytes(data.data(), (long)data.size());
    return data;
}

static int be16_at(const std::vector<unsigned char> &d, size_t at)
{
    return (int16_t)((d[at] << 8) | d[at + 1]);
}

static uint32_t be32_at(const std::vector<unsigned char> &d, size_t at)
{
    return ((uint32_t)d[at] << 24) | ((uint32_t)d[at + 1] << 16) | ((uint32_t)d[at + 2] << 8) | d[at + 3];
}

// Fixed fonts of 8 or 16 rows (95 glyphs), or ranges of glyphs, each with
// its size; mono glyphs take a bit per pixel, colour glyphs a byte.
static bool check_font_data(const std::vector<unsigned char> &d)
{
    if (d.size() < 2)
        return false;
    int kind = be16_at(d, 0);
    if (kind == 8 || kind == 16)
        return d.size() >= 2 + 95 * (size_t)kind;
    if (kind != 0 || d.size() < 4)
        return false;
    int ranges = be16_at(d, 2);
    size_t at = 4;
    if (ranges <= 0)
        return false;
    for (int r = 0; r < ranges; r++) {
        if (at + 9 > d.size())
            return false;
        int mono = d[at];
        uint32_t first = be32_at(d, at + 1), last = be32_at(d, at + 5);
        at += 9;
        if ((mono != 0 && mono != 1 && mono != 8) || last < first || last - first > 0x10ffff)
            return false;
        for (uint32_t c = first; c <= last; c++) {
            if (at + 4 > d.size())
                return false;
            int w = be16_at(d, at), h = be16_at(d, at + 2);
            at += 4;
            // The library draws a mono glyph of no width but some rows by
            // running its row loop out of bounds: such a font is refused.
            if (w < 0 || h < 0 || (mono == 1 && w == 0 && h > 0))
                return false;
            size_t size = mono == 1 ? (size_t)((w + 7) / 8) * h : (size_t)w * h;
            if (size > d.size() - at)
                return false;
            at += size;
        }
    }
    return true;
}

// An object of one of the library's own kinds must hold what its header
// promises; other kinds are loaded as plain bytes, or by their own loaders.
static bool check_object_data(int32_t type, const std::vector<unsigned char> &d)
{
    if (type == DAT_BITMAP) {
        if (d.size() < 6)
            return false;
        int bits = be16_at(d, 0), w = be16_at(d, 2), h = be16_at(d, 4);
        int bytes = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 || bits == 32 ? 3 : bits == -32 ? 4 : 0;
        return bytes && w >= 0 && h >= 0 && (uint64_t)w * h * bytes <= d.size() - 6;
    }
    if (type == DAT_SAMPLE) {
        if (d.size() < 8)
            return false;
        int bits = be16_at(d, 0);
        int channels = bits < 0 ? 2 : 1;
        bits = bits < 0 ? -bits : bits;
        if (bits != 8 && bits != 16)
            return false;
        return (uint64_t)be32_at(d, 4) * channels * (bits / 8) <= d.size() - 8;
    }
    if (type == DAT_FONT)
        return check_font_data(d);
    return true;
}

// One level of objects: a count, then each object's properties, its type
// and its chunk (a nested datafile is walked in turn).
static bool check_datafile_objects(PACKFILE *f, int depth)
{
    int32_t count;
    if (depth > 16 || !read_be32(f, &count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; i++) {
        int32_t type, id, size;
        if (!read_be32(f, &type))
            return false;
        while (type == DAT_PROPERTY) {
            if (!read_be32(f, &id) || !read_be32(f, &size) || size < 0 || size > (1 << 20) || !skip_bytes(f, size)
                || !read_be32(f, &type))
                return false;
        }
        if (type == DAT_END)
            return false;
        prime_unpacker();
        PACKFILE *chunk = pack_fopen_chunk(f, FALSE);
        if (!chunk)
            return false;
        bool fits = type == DAT_FILE ? check_datafile_objects(chunk, depth + 1) : check_object_data(type, read_rest(chunk));
        f = pack_fclose_chunk(chunk);
        if (!fits || !f)
            return false;
    }
    return true;
}

// The sizes in front of every object, as the library's lookup of an object
// by name ("file.dat#NAME") uses them to step over the objects before it:
// it trusts them, and a negative or oversized stored size sends it reading
// anywhere. Every stored size must be the object's true extent inside its
// level, and equal to the unpacked size unless the object is packed (a
// negative unpacked size), and a level ends with its last object. Levels
// nested uncompressed are walked in turn.
static bool check_object_sizes(const std::vector<unsigned char> &d, size_t at, size_t end, int depth)
{
    if (depth > 16 || end - at < 4)
        return false;
    int32_t count = (int32_t)be32_at(d, at);
    at += 4;
    if (count < 0)
        return false;
    for (int32_t i = 0; i < count; i++) {
        if (end - at < 4)
            return false;
        int32_t type = (int32_t)be32_at(d, at);
        at += 4;
        while (type == DAT_PROPERTY) {
            if (end - at < 8)
                return false;
            uint32_t size = be32_at(d, at + 4);
            at += 8;
            if (size > (1u << 20) || size > end - at || end - at - size < 4)
                return false;
            at += size;
            type = (int32_t)be32_at(d, at);
            at += 4;
        }
        if (type == DAT_END || end - at < 8)
            return false;
        int32_t stored = (int32_t)be32_at(d, at), unpacked = (int32_t)be32_at(d, at + 4);
        at += 8;
        if (stored < 0 || (size_t)stored > end - at || (unpacked >= 0 && unpacked != stored))
            return false;
        if (type == DAT_FILE && unpacked >= 0 && !check_object_sizes(d, at, at + (size_t)stored, depth + 1))
            return false;
        at += (size_t)stored;
    }
    // The lookup by name reads on to the end of the file, past the count:
    // bytes after the last object would be taken for more objects.
    return at == end;
}

// The whole file behind its magic number, unpacked; false when it is none.
static bool read_datafile_body(const char *name, std::vector<unsigned char> *body)
{
    prime_unpacker();
    PACKFILE *f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    int32_t magic;
    bool fits = read_be32(f, &magic) && magic == DAT_MAGIC;
    if (fits)
        *body = read_rest(f);
    pack_fclose(f);
    return fits;
}

// One reading of the whole file: its sizes, then its structure and objects.
static bool check_datafile_once(const char *name)
{
    std::vector<unsigned char> body;
    if (!read_datafile_body(name, &body) || !check_object_sizes(body, 0, body.size(), 0))
        return false;
    prime_unpacker();
    PACKFILE *f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    int32_t magic;
    bool fits = read_be32(f, &magic) && magic == DAT_MAGIC && check_datafile_objects(f, 0);
    pack_fclose(f);
    return fits;
}

// A packed file of 8 KB of one byte, in the folder for temporary files;
// gives its path, or an empty text when it cannot be made.
static std::string make_priming_file(int byte)
{
    const char *folder = getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/zelto-unpack-XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd < 0)
        return std::string();
    close(fd);
    std::vector<unsigned char> bytes(8192, (unsigned char)byte);
    PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_PACKED);
    bool made = f && pack_fwrite(bytes.data(), (long)bytes.size(), f) == (long)bytes.size();
    if (f)
        made = pack_fclose(f) == 0 && made;
    if (!made) {
        remove(path.c_str());
        return std::string();
    }
    return path;
}

bool check_datafile(const char *name)
{
    std::string zeros = make_priming_file(0), ones = make_priming_file(255);
    UNPACK_PASS passes[2] = {{zeros.empty() ? nullptr : zeros.c_str(), 0xcbf29ce484222325ull},
                             {ones.empty() ? nullptr : ones.c_str(), 0xcbf29ce484222325ull}};
    bool fits = true;
    for (UNPACK_PASS &pass : passes) {
        current_pass = &pass;
        fits = fits && check_datafile_once(name);
    }
    current_pass = nullptr;
    if (!zeros.empty())
        remove(zeros.c_str());
    if (!ones.empty())
        remove(ones.c_str());
    return fits && passes[0].digest == passes[1].digest;
}

// What every screen expects at each position of molvex.dat.
static const struct {
    int type;
    const char *kind;
} molvex_objects[MOLVEX_OBJECT_COUNT] = {
    {DAT_BITMAP, "bitmap"}, {DAT_BITMAP, "bitmap"}, {DAT_BITMAP, "bitmap"}, {DAT_BITMAP, "bitmap"},
    {DAT_BITMAP, "bitmap"}, {DAT_BITMAP, "bitmap"}, {DAT_BITMAP, "bitmap"}, {DAT_FONT, "font"},
    {DAT_SAMPLE, "sample"}, {DAT_SAMPLE, "sample"}, {DAT_BITMAP, "bitmap"}, {DAT_FONT, "font"},
    {DAT_SAMPLE, "sample"}, {DAT_FONT, "font"}, {DAT_SAMPLE, "sample"}, {DAT_SAMPLE, "sample"},
};

// The screens reach the objects by position without looking: a datafile
// that lacks one, or holds another kind there, is refused here rather than
// crash the game later. -1 when it fits, else the first object that does not.
int find_misplaced_object(const DATAFILE *data)
{
    for (int i = 0; i < MOLVEX_OBJECT_COUNT; i++) {
        if (data[i].type == DAT_END)
            return i;
        if (data[i].type != molvex_objects[i].type || !data[i].dat)
            return i;
    }
    return -1;
}

const char *name_molvex_object_kind(int index)
{
    return index >= 0 && index < MOLVEX_OBJECT_COUNT ? molvex_objects[index].kind : "object";
}

void capture_pixel_layout(PIXEL_LAYOUT *layout)
{
    const int shifts[4][3] = {
        {_rgb_r_shift_15, _rgb_g_shift_15, _rgb_b_shift_15},
        {_rgb_r_shift_16, _rgb_g_shift_16, _rgb_b_shift_16},
        {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24},
        {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32},
    };
    memcpy(layout->shifts, shifts, sizeof shifts);
}

// Index of a truecolour depth in PIXEL_LAYOUT, or -1.
static int layout_index(int depth)
{
    switch (depth) {
    case 15: return 0;
    case 16: return 1;
    case 24: return 2;
    case 32: return 3;
    }
    return -1;
}

// Moves each colour field of one pixel from the old place to the new one;
// bits outside the three fields (alpha, the unused top bit) stay.
static uint32_t move_colour_fields(uint32_t pixel, const int *widths, const int *from, const int *to)
{
    uint32_t fields = 0, moved = 0;
    for (int c = 0; c < 3; c++) {
        uint32_t mask = (1u << widths[c]) - 1;
        fields |= mask << from[c];
        moved |= ((pixel >> from[c]) & mask) << to[c];
    }
    return (pixel & ~fields) | moved;
}

void convert_bitmap_pixels(BITMAP *bitmap, const PIXEL_LAYOUT *from, const PIXEL_LAYOUT *to)
{
    static const int widths[4][3] = {{5, 5, 5}, {5, 6, 5}, {8, 8, 8}, {8, 8, 8}};
    int depth = bitmap_color_depth(bitmap);
    int k = layout_index(depth);
    if (k < 0 || memcmp(from->shifts[k], to->shifts[k], sizeof from->shifts[k]) == 0)
        return;
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x < bitmap->w; x++) {
            uint32_t p;
            switch (depth) {
            case 15: p = (uint32_t)_getpixel15(bitmap, x, y); break;
            case 16: p = (uint32_t)_getpixel16(bitmap, x, y); break;
            case 24: p = (uint32_t)_getpixel24(bitmap, x, y); break;
            default: p = (uint32_t)_getpixel32(bitmap, x, y); break;
            }
            p = move_colour_fields(p, widths[k], from->shifts[k], to->shifts[k]);
            switch (depth) {
            case 15: _putpixel15(bitmap, x, y, (int)p); break;
            case 16: _putpixel16(bitmap, x, y, (int)p); break;
            case 24: _putpixel24(bitmap, x, y, (int)p); break;
            default: _putpixel32(bitmap, x, y, (int)p); break;
            }
        }
}

void convert_datafile_pixels(DATAFILE *data, const PIXEL_LAYOUT *before)
{
    PIXEL_LAYOUT now;
    capture_pixel_layout(&now);
    for (DATAFILE *object = data; object && object->type != DAT_END; object++)
        if (object->type == DAT_BITMAP && object->dat)
            convert_bitmap_pixels((BITMAP *)object->dat, before, &now);
}
