// The main datafile made safe to use: its structure walked in memory before the library loads it, its objects' places checked.
#include "datafile_check.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common.h"
#include "unpacker.h"

// The library's datafile loader trusts the file: an object whose type reads
// as its end marker (all bits set, as at the end of a cut-off file) makes it
// call through an empty slot of its type table and crash; a bitmap, sample
// or font whose header promises more than the object holds makes it
// allocate what the header says and read on past the object. Its lookup of
// one object by name ("file.dat#NAME") steps over the others by their stored
// sizes without looking, reads on past the counted objects to the end of the
// file, and copies each name into a buffer of its own. So the file is walked
// here first, whole and unpacked in memory, the way both of them walk it.

typedef std::vector<unsigned char> BYTES;

// Longest NAME property the lookup by name can hold: with 512 bytes or more
// it no longer finds the objects after it, and from about 3,000 on it
// overruns its stack.
enum { LONGEST_NAME = 511 };

// Nesting deeper than this is refused rather than followed.
enum { DEEPEST_LEVEL = 16 };

static int be16_at(const unsigned char *p)
{
    return (int16_t)((p[0] << 8) | p[1]);
}

static uint32_t be32_at(const unsigned char *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// What is left of one level of objects.
struct SPAN {
    const unsigned char *at;
    size_t left;
};

static bool take_be32(SPAN *span, int32_t *value)
{
    if (span->left < 4)
        return false;
    *value = (int32_t)be32_at(span->at);
    span->at += 4;
    span->left -= 4;
    return true;
}

// Fixed fonts of 8 or 16 rows (95 glyphs), or ranges of glyphs, each with
// its size; mono glyphs take a bit per pixel, colour glyphs a byte.
static bool check_font_data(const unsigned char *d, size_t size)
{
    if (size < 2)
        return false;
    int kind = be16_at(d);
    if (kind == 8 || kind == 16)
        return size >= 2 + 95 * (size_t)kind;
    if (kind != 0 || size < 4)
        return false;
    int ranges = be16_at(d + 2);
    size_t at = 4;
    if (ranges <= 0)
        return false;
    for (int r = 0; r < ranges; r++) {
        if (at + 9 > size)
            return false;
        int mono = d[at];
        uint32_t first = be32_at(d + at + 1), last = be32_at(d + at + 5);
        at += 9;
        if ((mono != 0 && mono != 1 && mono != 8) || last < first || last - first > 0x10ffff)
            return false;
        for (uint32_t c = first; c <= last; c++) {
            if (at + 4 > size)
                return false;
            int w = be16_at(d + at), h = be16_at(d + at + 2);
            at += 4;
            // The library draws a mono glyph of no width but some rows by
            // running its row loop out of bounds: such a font is refused.
            if (w < 0 || h < 0 || (mono == 1 && w == 0 && h > 0))
                return false;
            size_t glyph = mono == 1 ? (size_t)((w + 7) / 8) * h : (size_t)w * h;
            if (glyph > size - at)
                return false;
            at += glyph;
        }
    }
    return true;
}

static bool check_level(const unsigned char *d, size_t size, int depth);

// An object of one of the library's own kinds must hold what its header
// promises (a nested datafile is walked in turn); other kinds are loaded as
// plain bytes, or by their own loaders.
static bool check_object_data(int32_t type, const unsigned char *d, size_t size, int depth)
{
    if (type == DAT_FILE)
        return check_level(d, size, depth + 1);
    if (type == DAT_BITMAP) {
        if (size < 6)
            return false;
        int bits = be16_at(d), w = be16_at(d + 2), h = be16_at(d + 4);
        int bytes = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 || bits == 32 ? 3 : bits == -32 ? 4 : 0;
        return bytes && w >= 0 && h >= 0 && (uint64_t)w * h * bytes <= size - 6;
    }
    if (type == DAT_SAMPLE) {
        if (size < 8)
            return false;
        int bits = be16_at(d);
        int channels = bits < 0 ? 2 : 1;
        bits = bits < 0 ? -bits : bits;
        if (bits != 8 && bits != 16)
            return false;
        return (uint64_t)be32_at(d + 4) * channels * (bits / 8) <= size - 8;
    }
    if (type == DAT_FONT)
        return check_font_data(d, size);
    return true;
}

enum OBJECT_WALK { OBJECT_FITS, OBJECT_CUT, OBJECT_REFUSED };

// One object: its properties, its type, its stored and unpacked sizes and
// its data. OBJECT_CUT when the bytes end inside it.
static OBJECT_WALK walk_object(SPAN *level, int depth)
{
    int32_t type, id, size;
    if (!take_be32(level, &type))
        return OBJECT_CUT;
    while (type == DAT_PROPERTY) {
        if (!take_be32(level, &id) || !take_be32(level, &size))
            return OBJECT_CUT;
        if (size < 0 || size > (1 << 20) || (id == DAT_NAME && size > LONGEST_NAME))
            return OBJECT_REFUSED;
        if ((size_t)size > level->left)
            return OBJECT_CUT;
        level->at += size;
        level->left -= (size_t)size;
        if (!take_be32(level, &type))
            return OBJECT_CUT;
    }
    int32_t stored, unpacked;
    if (type == DAT_END)
        return OBJECT_REFUSED;
    if (!take_be32(level, &stored))
        return OBJECT_CUT;
    // The lookup steps on by the stored size as soon as it has read it,
    // whatever follows.
    if (stored < 0)
        return OBJECT_REFUSED;
    if (!take_be32(level, &unpacked))
        return OBJECT_CUT;
    if ((size_t)stored > level->left)
        return OBJECT_CUT;
    // A negative unpacked size marks a packed object; any other must be the
    // stored one, which the lookup trusts.
    if (unpacked >= 0 && unpacked != stored)
        return OBJECT_REFUSED;
    const unsigned char *data = level->at;
    level->at += stored;
    level->left -= (size_t)stored;
    if (unpacked >= 0)
        return check_object_data(type, data, (size_t)stored, depth) ? OBJECT_FITS : OBJECT_REFUSED;
    // The library's loader unpacks until it holds the unpacked size, taking
    // packed bytes past the stored ones if it must, and reads the next object
    // from wherever that left it; its lookup by name steps on by the stored
    // size. Both agree only when the stream fills the unpacked size with
    // exactly the stored bytes.
    BYTES bytes;
    size_t used = 0, wanted = (size_t)-(int64_t)unpacked;
    if (!unpack_bytes(data, (size_t)stored, wanted, &bytes, &used) || bytes.size() != wanted ||
        used != (size_t)stored)
        return OBJECT_REFUSED;
    return check_object_data(type, bytes.data(), bytes.size(), depth) ? OBJECT_FITS : OBJECT_REFUSED;
}

// One level: a count, then that many objects, all complete. The lookup by
// name then takes whatever follows for more objects: those are held to the
// same rules, but the file may end anywhere among them (the lookup stops
// there).
static bool check_level(const unsigned char *d, size_t size, int depth)
{
    SPAN level = {d, size};
    int32_t count;
    if (depth > DEEPEST_LEVEL || !take_be32(&level, &count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; i++)
        if (walk_object(&level, depth) != OBJECT_FITS)
            return false;
    for (;;) {
        OBJECT_WALK walk = walk_object(&level, depth);
        if (walk != OBJECT_FITS)
            return walk == OBJECT_CUT;
    }
}

static bool read_whole_file(const char *name, BYTES *bytes)
{
    FILE *file = fopen(name, "rb");
    if (!file)
        return false;
    unsigned char scratch[65536];
    for (size_t n; (n = fread(scratch, 1, sizeof scratch, file)) > 0;)
        bytes->insert(bytes->end(), scratch, scratch + n);
    bool read = ferror(file) == 0;
    fclose(file);
    return read;
}

bool check_datafile(const char *name)
{
    BYTES file, unpacked;
    if (!read_whole_file(name, &file) || file.size() < 4)
        return false;
    const unsigned char *body = file.data() + 4;
    size_t size = file.size() - 4;
    uint32_t magic = be32_at(file.data());
    if (magic == (uint32_t)F_PACK_MAGIC) {
        if (!unpack_bytes(body, size, SIZE_MAX, &unpacked))
            return false;
        body = unpacked.data();
        size = unpacked.size();
    } else if (magic != (uint32_t)F_NOPACK_MAGIC) {
        return false;
    }
    return size >= 4 && be32_at(body) == (uint32_t)DAT_MAGIC && check_level(body + 4, size - 4, 0);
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
