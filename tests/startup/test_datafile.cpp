// The main datafile's structure check: complete files pass and load; cut, hostile or misplaced ones are refused before the library's loader sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <cstdint>
#include <functional>
#include <unistd.h>

#include "datafile_check.h"
#include "startup.h"
#include "test_files.h"
#include "unpacker.h"

namespace {

std::string complete_file()
{
    return main_datafile_writer().bytes();
}

// The complete file with one object's data replaced.
std::string with_object(int index, const char *type, const std::string &data)
{
    DATAFILE_WRITER w = main_datafile_writer();
    DATAFILE_WRITER one;
    one.add(type, data);
    w.objects[index] = one.objects[0];
    return w.bytes();
}

// The complete file with one object's data packed alone, as the dat tool's
// -c1 stores it, and a stated unpacked size (the loader reads no further).
std::string with_packed_object(int index, const char *type, const std::string &data, size_t unpacked)
{
    PACKFILE *f = pack_fopen("object.packed", F_WRITE_PACKED);
    if (!f)
        return "";
    pack_fwrite(data.data(), (long)data.size(), f);
    pack_fclose(f);
    BYTES packed = read_whole("object.packed");
    remove("object.packed");
    std::string object = type;
    DATAFILE_WRITER::be32(object, (uint32_t)packed.size() - 4);
    DATAFILE_WRITER::be32(object, (uint32_t)-(int32_t)unpacked);
    object.append(packed.begin() + 4, packed.end());
    DATAFILE_WRITER w = main_datafile_writer();
    w.objects[index] = object;
    return w.bytes();
}

// Bytes that the packing cannot shorten.
std::string distinct_bytes(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (char)(i * 37 + 11);
    return s;
}

std::string be16s(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        DATAFILE_WRITER::be16(s, v);
    return s;
}

// A font of one mono glyph, the space, of the given size and its data.
std::string mono_glyph_font(int w, int h)
{
    std::string d = be16s({0, 1});
    d += (char)1;
    DATAFILE_WRITER::be32(d, 32);
    DATAFILE_WRITER::be32(d, 32);
    d += be16s({w, h});
    d.append((size_t)((w + 7) / 8 * h), '\0');
    return d;
}

class DatafileCheck : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_conversion(COLORCONV_NONE);
        set_color_depth(16);
    }
    void SetUp() override { enter_fresh_folder(); }
};

// Text as the screens write it, through every font of a loaded datafile.
void write_with_every_font(DATAFILE *data)
{
    BITMAP *canvas = create_bitmap(200, 50);
    ASSERT_NE(canvas, nullptr);
    for (DATAFILE *object = data; object->type != DAT_END; object++)
        if (object->type == DAT_FONT)
            textout_ex(canvas, (FONT *)object->dat, "  ", 0, 0, makecol(255, 255, 255), -1);
    destroy_bitmap(canvas);
}

struct DATAFILE_CASE {
    const char *what;
    std::function<std::string()> contents;
    bool fits;
};

} // namespace

TEST_F(DatafileCheck, CompleteFilesPassAndLoadDamagedOnesAreRefused)
{
    const DATAFILE_CASE cases[] = {
        {"complete", complete_file, true},
        {"cut in half", [] { std::string f = complete_file(); return f.substr(0, f.size() / 2); }, false},
        {"cut after the last object's type", [] {
             std::string f = complete_file();
             DATAFILE_WRITER w = main_datafile_writer();
             return f.substr(0, f.size() - w.objects.back().size() + 4);
         }, false},
        {"more objects counted than stored", [] {
             std::string f = complete_file();
             f[11] = 17;
             return f;
         }, false},
        {"an object typed as the end marker", [] { return with_object(12, "\xff\xff\xff\xff", "data"); }, false},
        {"a bitmap larger than its data", [] { return with_object(3, "BMP ", be16s({24, 1000, 1000}) + "short"); }, false},
        {"a bitmap of no known depth", [] { return with_object(3, "BMP ", be16s({12, 1, 1}) + "xx"); }, false},
        {"a bitmap of negative size", [] { return with_object(3, "BMP ", be16s({8, -5, 2})); }, false},
        {"an empty bitmap", [] { return with_object(3, "BMP ", be16s({8, 0, 0})); }, true},
        {"a packed bitmap", [] { return with_packed_object(3, "BMP ", be16s({8, 4, 4}) + std::string(16, 'p'), 22); },
         true},
        {"a packed bitmap whose unpacked size ends inside its pixels", [] {
             return with_packed_object(3, "BMP ", be16s({8, 4, 4}) + std::string(16, 'p'), 21);
         }, false},
        // The loader unpacks until it holds the stated size and reads the next
        // object from there, the lookup by name steps on by the stored size:
        // a stream that ends early made the loader read the rest of the file
        // as one object and then call through an empty slot of its table.
        {"a packed object whose stream ends before its unpacked size", [] {
             return with_packed_object(12, "XYZW", distinct_bytes(40), 60);
         }, false},
        {"a packed object whose stream holds more than its unpacked size", [] {
             return with_packed_object(12, "XYZW", distinct_bytes(40), 30);
         }, false},
        {"a packed object of a kind loaded as plain bytes", [] {
             return with_packed_object(12, "XYZW", distinct_bytes(40), 40);
         }, true},
        {"a sample longer than its data", [] {
             std::string d = be16s({16, 22050});
             DATAFILE_WRITER::be32(d, 1u << 30);
             return with_object(8, "SAMP", d + "xx");
         }, false},
        {"a font glyph larger than its data", [] {
             std::string d = be16s({0, 1});
             d += (char)1;
             DATAFILE_WRITER::be32(d, 32);
             DATAFILE_WRITER::be32(d, 32);
             return with_object(7, "FONT", d + be16s({30000, 30000}));
         }, false},
        // Drawing a mono glyph 0 pixels wide and some rows high crashed the
        // library; such a font must be refused, a glyph without rows is fine.
        {"a mono glyph of no width", [] { return with_object(7, "FONT", mono_glyph_font(0, 8)); }, false},
        {"a mono glyph of no width and no rows", [] { return with_object(7, "FONT", mono_glyph_font(0, 0)); }, true},
        {"a colour glyph of no width", [] {
             std::string d = mono_glyph_font(0, 8);
             d[4] = 8;
             return with_object(7, "FONT", d);
         }, true},
        {"a font range running backwards", [] {
             std::string d = be16s({0, 1});
             d += (char)1;
             DATAFILE_WRITER::be32(d, 40);
             DATAFILE_WRITER::be32(d, 32);
             return with_object(7, "FONT", d);
         }, false},
        {"an object of its own kind", [] { return with_object(15, "KPL ", "anything at all"); }, true},
        {"a property longer than the file", [] {
             std::string f = complete_file();
             std::string prop = "propNAME";
             DATAFILE_WRITER::be32(prop, 0x7fffffff);
             return f.substr(0, 12) + prop + f.substr(12);
         }, false},
        {"not a datafile", [] { return std::string("hello, world"); }, false},
        {"empty", [] { return std::string(); }, false},
    };
    for (const DATAFILE_CASE &c : cases) {
        std::string bytes = c.contents();
        write_whole("molvex.dat", BYTES(bytes.begin(), bytes.end()));
        bool fits = check_datafile("molvex.dat");
        EXPECT_EQ(fits, c.fits) << c.what;
        if (fits) {
            DATAFILE *data = load_datafile("molvex.dat");
            EXPECT_NE(data, nullptr) << c.what;
            if (data) {
                write_with_every_font(data);
                unload_datafile(data);
            }
        }
    }
}

TEST_F(DatafileCheck, NestedDatafilesAreWalkedToo)
{
    DATAFILE_WRITER inner = main_datafile_writer();
    std::string inner_bytes = inner.bytes().substr(8);   // count and objects
    DATAFILE_WRITER outer;
    outer.add("FILE", inner_bytes);
    std::string file = outer.bytes();
    write_whole("molvex.dat", BYTES(file.begin(), file.end()));
    EXPECT_TRUE(check_datafile("molvex.dat"));

    DATAFILE_WRITER cut;
    cut.add("FILE", inner_bytes.substr(0, inner_bytes.size() / 3));
    file = cut.bytes();
    write_whole("molvex.dat", BYTES(file.begin(), file.end()));
    EXPECT_FALSE(check_datafile("molvex.dat"));
}

TEST_F(DatafileCheck, CompressedFilesAreReadThroughTheirPacking)
{
    std::string body = complete_file().substr(4);   // from "ALL." on
    PACKFILE *f = pack_fopen("molvex.dat", F_WRITE_PACKED);
    ASSERT_NE(f, nullptr);
    pack_fwrite(body.data(), (long)body.size(), f);
    pack_fclose(f);
    EXPECT_TRUE(check_datafile("molvex.dat"));
    DATAFILE *data = load_datafile("molvex.dat");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(find_misplaced_object(data), -1);
    unload_datafile(data);

    BYTES packed = read_whole("molvex.dat");
    packed.resize(packed.size() / 2);
    write_whole("molvex.dat", packed);
    EXPECT_FALSE(check_datafile("molvex.dat"));
}

TEST_F(DatafileCheck, ObjectsOutOfPlaceAreNamed)
{
    struct {
        std::function<std::string()> contents;
        int misplaced;
    } cases[] = {
        {complete_file, -1},
        {[] { return with_object(7, "DATA", "not a font"); }, 7},
        {[] { return with_object(10, "SAMP", be16s({8, 8000, 0, 0})); }, 10},
        {[] {
             DATAFILE_WRITER w = main_datafile_writer();
             w.objects.resize(12);
             return w.bytes();
         }, 12},
    };
    for (auto &c : cases) {
        std::string bytes = c.contents();
        write_whole("molvex.dat", BYTES(bytes.begin(), bytes.end()));
        DATAFILE *data = load_datafile("molvex.dat");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(find_misplaced_object(data), c.misplaced);
        unload_datafile(data);
    }
}

// The library's lookup of a picture by name ("pictures.dat#BACKGROUND_006")
// steps over the objects before it by their stored sizes and reads on to the
// end of the file whatever the count says: a negative or two-gigabyte stored
// size, or bytes after the last counted object, sent it reading far outside
// its buffer and crashed it. The check must refuse such files, and start-up
// must stop on them with its message before any picture is looked up.
static std::string with_stored_size(DATAFILE_WRITER w, int index, uint32_t size)
{
    std::string stored;
    DATAFILE_WRITER::be32(stored, size);
    std::string &object = w.objects[index];
    object.replace(object.find("JPEG") + 4, 4, stored);   // after the NAME property and the type
    return w.bytes();
}

TEST_F(DatafileCheck, PicturesThatMisleadTheLookupByNameAreRefusedAtStartUp)
{
    std::string main_file = complete_file();
    write_whole("molvex.dat", BYTES(main_file.begin(), main_file.end()));
    std::string sound = pictures_datafile_writer(7).bytes();
    write_whole("pictures.dat", BYTES(sound.begin(), sound.end()));
    EXPECT_TRUE(check_datafile("pictures.dat"));
    PACKFILE *picture = pack_fopen("pictures.dat#BACKGROUND_006", F_READ);
    ASSERT_NE(picture, nullptr);
    pack_fclose(picture);

    std::string junk = "JUNK";
    DATAFILE_WRITER::be32(junk, 0xd8d8d8d8u);
    DATAFILE_WRITER::be32(junk, 16);
    const struct {
        const char *what;
        std::string file;
    } cases[] = {
        {"a negative stored size", with_stored_size(pictures_datafile_writer(7), 1, 0xd8d8d8d8u)},
        {"the smallest negative stored size", with_stored_size(pictures_datafile_writer(7), 1, 0x80000000u)},
        {"a stored size of two gigabytes", with_stored_size(pictures_datafile_writer(7), 1, 0x7fffffffu)},
        {"a stored size other than the unpacked size", with_stored_size(pictures_datafile_writer(7), 1, 10)},
        {"an object after the last counted one", with_stored_size(pictures_datafile_writer(7), 5, 0xd8d8d8d8u)
                                                     .replace(11, 1, 1, (char)3)},
        {"bytes after the last object claiming a negative size", sound + junk},
    };
    for (const auto &c : cases) {
        write_whole("pictures.dat", BYTES(c.file.begin(), c.file.end()));
        EXPECT_FALSE(check_datafile("pictures.dat")) << c.what;
        EXPECT_EXIT(load_main_datafile(), testing::ExitedWithCode(1), "") << c.what;
    }
}

// The library's unpacker starts with a window it has not cleared: a damaged
// packed stream that copies from its unwritten part reads as whatever was
// unpacked before, so the loader could see other sizes than the check did
// (a fuzzed file made the library ask for exabytes of memory). A packed file
// whose reading depends on what came before must be refused.
static std::string unpack_after(const char *before, const char *name)
{
    for (const char *file : {before, name}) {
        PACKFILE *f = pack_fopen(file, F_READ_PACKED);
        if (!f)
            return "not opened";
        std::string bytes;
        char scratch[4096];
        for (long n; (n = pack_fread(scratch, sizeof scratch, f)) > 0;)
            bytes.append(scratch, (size_t)n);
        pack_fclose(f);
        if (file == name)
            return bytes;
    }
    return "";
}

static void write_packed(const char *name, const std::string &bytes)
{
    PACKFILE *f = pack_fopen(name, F_WRITE_PACKED);
    ASSERT_NE(f, nullptr);
    pack_fwrite(bytes.data(), (long)bytes.size(), f);
    pack_fclose(f);
}

TEST_F(DatafileCheck, PackedFileThatReadsWhatWasUnpackedBeforeIsRefused)
{
    write_packed("zeros", std::string(8192, '\0'));
    write_packed("ones", std::string(8192, '\xff'));
    write_packed("pictures.dat", pictures_datafile_writer(3).bytes().substr(4));
    EXPECT_TRUE(check_datafile("pictures.dat"));

    BYTES packed = read_whole("pictures.dat");
    packed[9] = 0xff;   // a copy from the window's last place, not written yet
    write_whole("pictures.dat", packed);
    EXPECT_FALSE(check_datafile("pictures.dat"));
    if (unpack_after("zeros", "pictures.dat") == unpack_after("ones", "pictures.dat"))
        GTEST_SKIP() << "the allocator gives the unpacker fresh memory every time (as under the address "
                        "checker): nothing unpacked before shows through";
}

// A pictures file whose first object carries a NAME property of this length.
static std::string pictures_with_first_name(size_t length)
{
    DATAFILE_WRITER w = pictures_datafile_writer(7);
    DATAFILE_WRITER first;
    first.add("JPEG", "\xff\xd8\xff\xd9 first");
    first.name_last(std::string(length, 'N').c_str());
    w.objects[0] = first.objects[0];
    return w.bytes();
}

static bool look_up(const std::string &name)
{
    PACKFILE *f = pack_fopen(("pictures.dat#" + name).c_str(), F_READ);
    if (f)
        pack_fclose(f);
    return f != nullptr;
}

// The library's lookup by name holds names of up to 511 bytes: such a name
// is found, and so are the objects after it. From 512 bytes on it finds
// neither (600: "not found"), and from about 3,000 it overruns its stack
// (5,000: stack smashing, 100,000: a segfault), so start-up refuses them.
TEST_F(DatafileCheck, NamesTheLookupCannotHoldAreRefusedAtStartUp)
{
    std::string main_file = complete_file();
    write_whole("molvex.dat", BYTES(main_file.begin(), main_file.end()));
    for (size_t length : {511, 512, 600, 5000, 100000}) {
        std::string file = pictures_with_first_name(length);
        write_whole("pictures.dat", BYTES(file.begin(), file.end()));
        const bool fits = length <= 511;
        EXPECT_EQ(check_datafile("pictures.dat"), fits) << length;
        if (length <= 600) {
            // Safe to ask the library itself at these lengths.
            EXPECT_EQ(look_up(std::string(length, 'N')), fits) << length;
            EXPECT_EQ(look_up("BACKGROUND_006"), fits) << length;
        }
        if (!fits) {
            // Start-up's message goes to standard output; the check reads standard error.
            EXPECT_EXIT({ dup2(STDERR_FILENO, STDOUT_FILENO); load_main_datafile(); }, testing::ExitedWithCode(1),
                        "Error : Unable to load pictures.dat") << length;
        }
    }
}

// The library loads a datafile with bytes after its last object, and its
// lookup by name takes them for more objects, walking them to the end of the
// file. They pass where that walk is safe: any bytes that end before a whole
// object does, and whole objects that keep the rules.
TEST_F(DatafileCheck, BytesAfterTheLastObjectPassWhereTheLookupWalksThemSafely)
{
    auto name = [](uint32_t size, const std::string &text) {
        std::string p = "propNAME";
        DATAFILE_WRITER::be32(p, size);
        return p + text;
    };
    DATAFILE_WRITER named;
    named.add("DATA", "more");
    named.name_last("EXTRA");
    std::string end_marker = "\xff\xff\xff\xff";
    DATAFILE_WRITER::be32(end_marker, 4);
    DATAFILE_WRITER::be32(end_marker, 4);
    const struct {
        const char *what;
        std::string tail;
        bool fits;
    } cases[] = {
        {"a line end", "\n", true},
        {"three zero bytes", std::string(3, '\0'), true},
        {"a hundred zero bytes", std::string(100, '\0'), true},
        {"text", "hello, world\n", true},
        {"a whole named object", named.objects[0], true},
        {"a name cut short", name(32, "ABC"), true},
        {"a name the lookup cannot hold", name(5000, std::string(5000, 'N')), false},
        {"a name of negative length", name(0xd8d8d8d8u, ""), false},
        {"an object typed as the end marker", end_marker + "data", false},
        // The lookup steps on by a stored size as soon as it has read it: a
        // negative one crashed it, also with the file ending right after.
        {"a negative stored size, the file ending after it", std::string("DATA") + "\xd9\x42\x41\x43" + "KG", false},
        {"a stored size cut short", std::string("DATA") + "\0\0", true},
    };
    const std::string pictures = pictures_datafile_writer(7).bytes();
    for (const auto &c : cases) {
        std::string file = pictures + c.tail;
        write_whole("pictures.dat", BYTES(file.begin(), file.end()));
        EXPECT_EQ(check_datafile("pictures.dat"), c.fits) << c.what;
        if (!c.fits)
            continue;
        DATAFILE *data = load_datafile("pictures.dat");
        EXPECT_NE(data, nullptr) << c.what;
        if (data)
            unload_datafile(data);
        EXPECT_TRUE(look_up("BACKGROUND_006")) << c.what;
        EXPECT_FALSE(look_up("BACKGROUND_999")) << c.what;   // walks the whole file
    }
}

// The library's own reading of a packed file, after it has unpacked another
// one first: a file of one byte, which leaves that byte in the part of the
// window the library does not clear (where its allocator hands the same
// memory back).
static BYTES unpack_with_library(const char *name, const char *before)
{
    BYTES bytes;
    for (const char *file : {before, name}) {
        bytes.clear();
        PACKFILE *f = pack_fopen(file, F_READ_PACKED);
        if (!f)
            return bytes;
        unsigned char scratch[4096];
        for (long n; (n = pack_fread(scratch, sizeof scratch, f)) > 0;)
            bytes.insert(bytes.end(), scratch, scratch + n);
        pack_fclose(f);
    }
    return bytes;
}

// The check unpacks in memory: what it reads must be what the library reads,
// on packed files made by the library's packer and by its dat tool from the
// game's own data, and on those files damaged; where the check refuses a
// stream, the library would read it differently after other unpacking.
TEST_F(DatafileCheck, UnpackingAgreesWithTheLibrary)
{
    write_packed("zeros", std::string(8192, '\0'));
    write_packed("ones", std::string(8192, '\xff'));
    std::string noise;
    for (uint32_t x = 1; noise.size() < 20000;)
        noise += (char)((x = x * 1103515245u + 12345u) >> 24);
    std::vector<std::string> sources = {noise, std::string(5000, 'z'), complete_file(), pictures_datafile_writer(7).bytes()};
    for (const char *name : {"molvex.dat", "pictures.dat"}) {
        BYTES b = read_whole((std::string(ZELTO_RUN_DIR) + "/" + name).c_str());
        ASSERT_FALSE(b.empty()) << name;
        sources.push_back(std::string(b.begin(), b.end()));
    }
    std::vector<BYTES> packed;
    for (const std::string &source : sources) {
        write_packed("packed", source);
        packed.push_back(read_whole("packed"));
        BYTES mine;
        ASSERT_TRUE(unpack_bytes(packed.back().data() + 4, packed.back().size() - 4, SIZE_MAX, &mine));
        EXPECT_EQ(std::string(mine.begin(), mine.end()), source);
    }

    // The dat tool packs the whole file (-c2) or each object alone (-c1).
    write_whole("one.dat", BYTES(sources[4].begin(), sources[4].end()));
    write_whole("two.dat", BYTES(sources[5].begin(), sources[5].end()));
    for (const char *packing : {"-c1", "-c2"}) {
        remove("made.dat");
        std::string command = std::string("dat -a -t DATA -n0 -s1 ") + packing + " made.dat one.dat two.dat >/dev/null 2>&1";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        EXPECT_TRUE(check_datafile("made.dat")) << packing;
        DATAFILE *data = load_datafile("made.dat");
        ASSERT_NE(data, nullptr) << packing;
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(std::string((const char *)data[i].dat, (size_t)data[i].size), sources[4 + i]) << packing;
        unload_datafile(data);
        BYTES made = read_whole("made.dat");
        if (packing[2] == '2')
            packed.push_back(made);
    }

    int agreed = 0;
    for (const BYTES &stream : packed)
        for (uint32_t k = 0; k < 150; k++) {
            BYTES damaged(stream.begin(), stream.begin() + std::min<size_t>(stream.size(), 16384));
            damaged[4 + (k * 7919) % (damaged.size() - 4)] = (unsigned char)(k * 37);
            if (k % 5 == 0)
                damaged.resize(4 + (k * 104729) % (damaged.size() - 4));
            write_whole("damaged", damaged);
            BYTES mine;
            if (!unpack_bytes(damaged.data() + 4, damaged.size() - 4, SIZE_MAX, &mine))
                continue;
            agreed++;
            EXPECT_EQ(unpack_with_library("damaged", "zeros"), mine) << "damage " << k;
            EXPECT_EQ(unpack_with_library("damaged", "ones"), mine) << "damage " << k;
        }
    EXPECT_GT(agreed, 500);
}
