// The main datafile's structure check: complete files pass and load; cut, hostile or misplaced ones are refused before the library's loader sees them.
#include <gtest/gtest.h>

#include <allegro.h>
#include <functional>

#include "datafile_check.h"
#include "startup.h"
#include "test_files.h"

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
        {"bytes after the last object", sound + junk},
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
    packed[9] = 0xff;
    write_whole("pictures.dat", packed);
    if (unpack_after("zeros", "pictures.dat") == unpack_after("ones", "pictures.dat"))
        GTEST_SKIP() << "the allocator gives the unpacker fresh memory every time (as under the address "
                        "checker): nothing unpacked before shows through";
    EXPECT_FALSE(check_datafile("pictures.dat"));
}
