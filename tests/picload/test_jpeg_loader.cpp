// The JPEG loader against pictures made with libjpeg's encoder, at every colour depth.
#include "jpeg_fixtures.h"
#include "jpeg_loader.h"

#include <errno.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Loads JPEGs through files in a temporary folder and compares the bitmaps with libjpeg's own
// decode of the same bytes, pixel by pixel, over colour depths, options, broken input, datafiles
// and 8-bit palettes. The folder is shared by the whole suite and removed at its end. Allegro's
// colour depth is global and decides the format of the loaded bitmap, so a test sets it before
// each load that needs another depth than the 32 bits SetUp restores.
std::string folder;

class JpegLoader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suite's set-up can run again in one process when tests are repeated. Allegro is
        // installed once, while the folder is made anew because the tear-down has removed it.
        static bool installed = false;
        if (!installed) {
            ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
            installed = true;
        }
        folder = make_temp_folder("jpeg");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { set_color_depth(32); }

    // Writes the picture to a file of its own and loads it.
    static BITMAP *load(const std::string &name, const BYTES &jpeg, JPEG_OPTIONS options,
                        RGB *pal = nullptr)
    {
        // A name used before is overwritten, so the load sees the bytes just written. The caller
        // destroys the returned bitmap.
        std::string path = folder + "/" + name;
        write_file(path, jpeg);
        return load_jpeg_ex(path.c_str(), pal, options);
    }
};

// As the cases below use them, the fields are the grey switch, the scale denominator, the fast
// switch, the first palette index and the number of palette colours.
const JPEG_OPTIONS defaults = {0, 1, 0, 0, 256};

// Counts the entries of /proc/self/fd, which needs Linux. The directory being read holds a
// descriptor of its own and adds the same one to each count, so compare two results rather than
// trust one as exact.
int count_open_files()
{
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        n++;
    }
    return n;
}
// Neither side is a multiple of 8, so the last blocks of a row and column are cut by the picture's
// edge, and scaling has to round up.
const PICTURE_RECIPE colour_recipe = {45, 29, 3, false, 0, 90, false};

// The bytes the loader must store for one decoded pixel at a depth.
uint32_t expected_pixel(int depth, const unsigned char *s, bool grey)
{
    // A grey sample is a single byte; s[1] and s[2] would belong to the next pixels, or lie past
    // the end of the buffer. At 16 bits the colour 200, 100, 50 keeps 25, 25, 6 before the shifts,
    // cut off rather than rounded.
    int r = s[0], g = grey ? s[0] : s[1], b = grey ? s[0] : s[2];
    switch (depth) {
    case 15:
        return grey ? (uint32_t)makecol15(r, r, r)
                    : (uint32_t)((r >> 3) << _rgb_r_shift_15 | (g >> 3) << _rgb_g_shift_15 | (b >> 3) << _rgb_b_shift_15);
    case 16:
        return grey ? (uint32_t)makecol16(r, r, r)
                    : (uint32_t)((r >> 3) << _rgb_r_shift_16 | (g >> 2) << _rgb_g_shift_16 | (b >> 3) << _rgb_b_shift_16);
    case 24:
        return (uint32_t)(b | g << 8 | r << 16);   // bytes B, G, R
    default:
        return (uint32_t)(b | g << 8 | r << 16);   // bytes B, G, R, 0
    }
}

// Reads the bitmap's memory directly, so the stored byte layout itself is tested. At 24 bits the
// bytes are joined low byte first, to match expected_pixel; at 32 bits the unused fourth byte is
// part of the value.
uint32_t stored_pixel(BITMAP *bmp, int x, int y)
{
    unsigned char *line = bmp->line[y];
    switch (bitmap_color_depth(bmp)) {
    case 8: return line[x];
    case 15:
    case 16: return ((uint16_t *)line)[x];
    case 24: return (uint32_t)(line[3 * x] | line[3 * x + 1] << 8 | line[3 * x + 2] << 16);
    default: return ((uint32_t *)line)[x];
    }
}

// Every pixel of the bitmap against libjpeg's own decode of the file.
void expect_matches_reference(BITMAP *bmp, const BYTES &jpeg, int depth, bool grey_request,
                              int scale, bool fast, const char *what)
{
    DECODED ref = decode_reference(jpeg, grey_request, scale, fast);
    // A failed ASSERT leaves just this helper and the caller goes on, which is why callers test
    // the bitmap for null again before they destroy it.
    ASSERT_NE(bmp, nullptr) << what;
    ASSERT_EQ(bitmap_color_depth(bmp), depth) << what;
    ASSERT_EQ(bmp->w, ref.width) << what;
    ASSERT_EQ(bmp->h, ref.height) << what;
    // Taken from the decoded picture and not from grey_request, since a grey file gives one
    // component without being asked.
    bool grey = ref.components == 1;
    int mismatches = 0;
    for (int y = 0; y < ref.height; y++)
        for (int x = 0; x < ref.width; x++) {
            const unsigned char *s = &ref.samples[((size_t)y * ref.width + x) * ref.components];
            uint32_t want = expected_pixel(depth, s, grey);
            uint32_t got = stored_pixel(bmp, x, y);
            // The counter rises on each mismatch, but only the first five are printed, so a wholly
            // wrong picture does not flood the output.
            if (got != want && mismatches++ < 5)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << got
                              << ", wanted " << want;
        }
    if (depth == 32) {
        for (int y = 0; y < ref.height; y++)
            for (int x = 0; x < ref.width; x++)
                ASSERT_EQ(bmp->line[y][4 * x + 3], 0) << what << ": fourth byte at " << x << "," << y;
    }
    EXPECT_EQ(mismatches, 0) << what;
}

TEST_F(JpegLoader, EveryKindOfPictureAtEveryTruecolourDepth)
{
    struct CASE { const char *what; PICTURE_RECIPE recipe; };
    // The sizes mix whole and partial blocks: 64 x 48 divides evenly by 16, while 33 x 17 leaves
    // one column and one row over.
    static const CASE cases[] = {
        {"baseline colour", colour_recipe},
        {"progressive colour", {64, 48, 3, true, 0, 80, false}},
        {"greyscale", {33, 17, 1, false, 0, 90, false}},
        {"progressive greyscale", {33, 17, 1, true, 0, 90, false}},
        {"restart markers every row", {70, 50, 3, false, 1, 75, false}},
        {"RGB-coded colour", {20, 20, 3, false, 0, 95, true}},
        {"one pixel", {1, 1, 3, false, 0, 90, false}},
    };
    for (const CASE &k : cases) {
        BYTES jpeg = encode_jpeg(k.recipe);
        // The same bytes are loaded at each depth, so a failure at one depth alone points to the
        // pixel conversion rather than the decode.
        for (int depth : {15, 16, 24, 32}) {
            set_color_depth(depth);
            BITMAP *bmp = load("pic.jpg", jpeg, defaults);
            std::string what = std::string(k.what) + " at " + std::to_string(depth) + " bits";
            expect_matches_reference(bmp, jpeg, depth, false, 1, false, what.c_str());
            if (bmp)
                destroy_bitmap(bmp);
        }
    }
}

// Writes three values whatever components says, so it suits three-component recipes.
void flat_colour(int x, int y, int components, unsigned char *out)
{
    out[0] = 200;
    out[1] = 100;
    out[2] = 50;
}

TEST_F(JpegLoader, ByteOrderOfTruecolourPixels)
{
    // Stored as RGB at quality 100, the picture skips the YCbCr conversion and its rounding, which
    // lets the checks below allow a difference of just 2.
    BYTES jpeg = encode_jpeg({16, 16, 3, false, 0, 100, true}, flat_colour);
    set_color_depth(24);
    BITMAP *bmp = load("flat.jpg", jpeg, defaults);
    ASSERT_NE(bmp, nullptr);
    // Pixel 5 of a row starts at byte 5 * 3 = 15 here and at 5 * 4 = 20 at 32 bits. Blue, 50,
    // comes first and red, 200, last, so a swapped order misses by far more than the tolerance.
    EXPECT_NEAR(bmp->line[5][15], 50, 2);
    EXPECT_NEAR(bmp->line[5][16], 100, 2);
    EXPECT_NEAR(bmp->line[5][17], 200, 2);
    destroy_bitmap(bmp);
    set_color_depth(32);
    bmp = load("flat.jpg", jpeg, defaults);
    ASSERT_NE(bmp, nullptr);
    EXPECT_NEAR(bmp->line[5][20], 50, 2);
    EXPECT_NEAR(bmp->line[5][21], 100, 2);
    EXPECT_NEAR(bmp->line[5][22], 200, 2);
    EXPECT_EQ(bmp->line[5][23], 0);
    destroy_bitmap(bmp);
}

TEST_F(JpegLoader, GreyAndScaleAndFastOptions)
{
    BYTES colour = encode_jpeg(colour_recipe);
    BYTES grey = encode_jpeg({33, 17, 1, false, 0, 90, false});
    struct CASE { const char *what; const BYTES *jpeg; JPEG_OPTIONS options; bool grey; int scale; bool fast; };
    // The last three columns are what the reference decoder is asked for, not what the loader is
    // given. They state the rule for odd values: grey and fast take effect at exactly 1, and a
    // scale other than 2, 4 or 8 means full size.
    const CASE cases[] = {
        {"grayscale 1 turns colour grey", &colour, {1, 1, 0, 0, 256}, true, 1, false},
        {"grayscale 2 is colour", &colour, {2, 1, 0, 0, 256}, false, 1, false},
        {"a grey picture stays grey", &grey, {0, 1, 0, 0, 256}, false, 1, false},
        {"scale 2", &colour, {0, 2, 0, 0, 256}, false, 2, false},
        {"scale 4", &colour, {0, 4, 0, 0, 256}, false, 4, false},
        {"scale 8", &colour, {0, 8, 0, 0, 256}, false, 8, false},
        {"scale 3 is full size", &colour, {0, 3, 0, 0, 256}, false, 1, false},
        {"scale 0 is full size", &colour, {0, 0, 0, 0, 256}, false, 1, false},
        {"scale -1 is full size", &colour, {0, -1, 0, 0, 256}, false, 1, false},
        {"fast", &colour, {0, 1, 1, 0, 256}, false, 1, true},
        {"fast 2 is not fast", &colour, {0, 1, 2, 0, 256}, false, 1, false},
    };
    for (const CASE &k : cases)
        for (int depth : {16, 32}) {
            set_color_depth(depth);
            BITMAP *bmp = load("opt.jpg", *k.jpeg, k.options);
            std::string what = std::string(k.what) + " at " + std::to_string(depth) + " bits";
            expect_matches_reference(bmp, *k.jpeg, depth, k.grey, k.scale, k.fast, what.c_str());
            if (bmp)
                destroy_bitmap(bmp);
        }
}

TEST_F(JpegLoader, FailuresGiveNull)
{
    BYTES good = encode_jpeg(colour_recipe);
    BYTES finish_error = good;
    // The end marker replaced by a second frame header: every row decodes,
    // then finishing the picture meets the header and fails.
    finish_error.resize(finish_error.size() - 2);
    const unsigned char second_frame[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00};
    finish_error.insert(finish_error.end(), second_frame, second_frame + sizeof second_frame);
    BYTES not_a_jpeg(300, 0x41);
    // Keeps just the two bytes of the start marker, so the file is recognised as a JPEG but ends
    // before any header.
    BYTES header_only(good.begin(), good.begin() + 2);
    struct CASE { const char *what; BYTES jpeg; };
    const CASE cases[] = {
        {"empty file", {}},
        {"not a JPEG", not_a_jpeg},
        {"start marker only", header_only},
        {"four components", encode_jpeg({16, 16, 4, false, 0, 90, false})},
        {"error while finishing", finish_error},
    };
    // Taken before the failing loads and compared after them, so a single file left open on any
    // error path shows up as a higher count.
    int files_open = count_open_files();
    for (const CASE &k : cases)
        for (int depth : {8, 15, 16, 24, 32}) {
            // 8 bits is included because it needs a palette, which is passed at each depth to keep
            // the call the same.
            set_color_depth(depth);
            PALETTE pal;
            EXPECT_EQ(load("bad.jpg", k.jpeg, defaults, pal), nullptr) << k.what << " at " << depth << " bits";
        }
    EXPECT_EQ(load_jpeg((folder + "/no-such-file.jpg").c_str(), nullptr), nullptr);
    EXPECT_EQ(count_open_files(), files_open) << "every failure closes its file";
}

TEST_F(JpegLoader, TruncatedPictureLoadsWhole)
{
    PICTURE_RECIPE recipe = {64, 64, 3, false, 0, 90, false};
    BYTES jpeg = encode_jpeg(recipe);
    // The cuts lose half the file, just the end marker, or all but 700 bytes. A cut picture must
    // still load at full size, in contrast to the broken files that give null.
    for (size_t keep : {jpeg.size() / 2, jpeg.size() - 2, (size_t)700}) {
        BYTES cut(jpeg.begin(), jpeg.begin() + keep);
        BITMAP *bmp = load("cut.jpg", cut, defaults);
        ASSERT_NE(bmp, nullptr) << "kept " << keep << " bytes";
        EXPECT_EQ(bmp->w, 64);
        EXPECT_EQ(bmp->h, 64);
        // The top rows are the real picture.
        DECODED ref = decode_reference(jpeg, false, 1, false);
        // Pixel (3, 2) starts at sample (2 * 64 + 3) * 3 = 393. It lies in the first block of the
        // picture, so even the shortest cut must keep the headers and the data of that block.
        EXPECT_EQ(stored_pixel(bmp, 3, 2), expected_pixel(32, &ref.samples[(2 * 64 + 3) * 3], false));
        destroy_bitmap(bmp);
    }
    // Larger than one read of the data source, cut in its second block.
    BYTES big = encode_jpeg({300, 200, 3, false, 0, 95, false});
    // Ensures that 6000 bytes is a real cut and that the iterator below stays inside the vector.
    ASSERT_GT(big.size(), 8192u);
    BYTES cut(big.begin(), big.begin() + 6000);
    BITMAP *bmp = load("cut-big.jpg", cut, defaults);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->w, 300);
    destroy_bitmap(bmp);
}

TEST_F(JpegLoader, PictureInsideADatafile)
{
    std::vector<std::string> names;
    std::vector<BYTES> objects;
    for (int i = 0; i < 7; i++) {
        char name[32];
        snprintf(name, sizeof name, "BACKGROUND_%03d", i);
        names.push_back(name);
        // Each object has its own width, 40 to 46, so taking a neighbour instead of object 3,
        // which is 43 wide, fails at the size check.
        objects.push_back(encode_jpeg({40 + i, 30, 3, false, 0, 90, false}));
    }
    std::string dat = folder + "/pictures.dat";
    write_file(dat, make_datafile(names, objects));
    // Allegro opens an object inside a datafile by the path of the file, a # and the object's
    // name.
    BITMAP *bmp = load_jpeg((dat + "#BACKGROUND_003").c_str(), nullptr);
    expect_matches_reference(bmp, objects[3], 32, false, 1, false, "object 3 of the datafile");
    if (bmp)
        destroy_bitmap(bmp);
    // The names end at 006, so this one is absent and the load must give null.
    EXPECT_EQ(load_jpeg((dat + "#BACKGROUND_007").c_str(), nullptr), nullptr) << "missing object";
}

// The game's own pictures, as the data tools made them, at every depth the game offers.
TEST_F(JpegLoader, TheGamesBackgroundPictures)
{
    std::string dat = std::string(ZELTO_RUN_DIR) + "/pictures.dat";
    // The datafile comes from a separate build step, so its absence skips the test instead of
    // failing it.
    if (!exists(dat.c_str()))
        GTEST_SKIP() << dat << " is not built";
    for (int depth : {15, 16, 24, 32})
        for (int k = 0; k < 7; k++) {
            set_color_depth(depth);
            char name[32];
            snprintf(name, sizeof name, "#BACKGROUND_%03d", k);
            BITMAP *bmp = load_jpeg((dat + name).c_str(), nullptr);
            ASSERT_NE(bmp, nullptr) << name << " at " << depth << " bits";
            // Size and depth are checked but no pixels, as there is no reference decode of these
            // pictures here.
            EXPECT_EQ(bmp->w, 640);
            EXPECT_EQ(bmp->h, 480);
            EXPECT_EQ(bitmap_color_depth(bmp), depth);
            destroy_bitmap(bmp);
        }
}

TEST_F(JpegLoader, GreyPaletteAtEightBits)
{
    BYTES grey = encode_jpeg({33, 17, 1, false, 0, 90, false});
    BYTES colour = encode_jpeg(colour_recipe);
    set_color_depth(8);
    for (const BYTES *jpeg : {&grey, &colour}) {
        PALETTE pal;
        // A known fill shows which bytes the loader writes; the filler check below relies on it.
        memset(pal, 0x55, sizeof pal);
        // Grey output is requested with a range of 20 colours from 100, yet entries 0, 128 and 255
        // outside that range are expected to be set: the grey palette covers all 256 indexes and
        // ignores the range.
        BITMAP *bmp = load("grey8.jpg", *jpeg, {1, 1, 0, 100, 20}, pal);
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bitmap_color_depth(bmp), 8);
        EXPECT_EQ(pal[255].r, 63);
        EXPECT_EQ(pal[255].b, 63);
        // Palette entries run from 0 to 63, scaled by 63 / 255 and cut off: 128 * 63 / 255 is
        // 31.6, so 31. A plain shift by two bits would give 32 and fail.
        EXPECT_EQ(pal[128].g, 31);
        EXPECT_EQ(pal[0].r, 0);
        EXPECT_EQ(pal[5].filler, 0x55) << "the filler byte is left alone";
        DECODED ref = decode_reference(*jpeg, true, 1, false);
        // With a grey palette the pixel's index is the grey sample itself, so the two are compared
        // without a look at the palette.
        for (int y = 0; y < ref.height; y++)
            for (int x = 0; x < ref.width; x++)
                ASSERT_EQ(bmp->line[y][x], ref.samples[(size_t)y * ref.width + x]) << x << "," << y;
        destroy_bitmap(bmp);
    }
}

// Four flat quarters of clearly different colours.
void quarters(int x, int y, int components, unsigned char *out)
{
    static const unsigned char colours[4][3] = {{250, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 60}};
    // The two comparisons number the quarters: (20, 3) gives 1, (3, 20) gives 2 and (20, 20) gives
    // 3. The split at 16 fits a 32 x 32 picture.
    const unsigned char *c = colours[(x >= 16) + 2 * (y >= 16)];
    memcpy(out, c, 3);
}

TEST_F(JpegLoader, QuantisedColourAtEightBits)
{
    BYTES jpeg = encode_jpeg({32, 32, 3, false, 0, 100, false}, quarters);
    set_color_depth(8);
    struct CASE { int first, count; bool accepted; };
    // The range must lie within 0 to 255: 200 + 56 = 256 just fits, while 200 + 57 and 256 + 8 go
    // past the end. Negative values are refused too.
    static const CASE cases[] = {
        {0, 257, false}, {256, 8, false}, {200, 57, false}, {-1, 16, false}, {0, -1, false},
        {0, 4, false},   // the quantiser needs at least eight colours
        {200, 56, true}, {0, 256, true}, {10, 8, true},
    };
    for (const CASE &k : cases) {
        PALETTE pal;
        memset(pal, 0, sizeof pal);
        BITMAP *bmp = load("colour8.jpg", jpeg, {0, 1, 0, k.first, k.count}, pal);
        if (!k.accepted) {
            EXPECT_EQ(bmp, nullptr) << "first " << k.first << " count " << k.count;
            continue;
        }
        ASSERT_NE(bmp, nullptr) << "first " << k.first << " count " << k.count;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                int index = bmp->line[y][x];
                // Indexes must stay inside the granted range, 200 to 255 for the case of 200 and
                // 56, because the other palette entries are not the picture's to use.
                ASSERT_GE(index, k.first);
                ASSERT_LT(index, k.first + k.count);
                // Dithering spreads a little error; eight colours leave it to mix them, and the edges of the quarters blur.
                if (k.count < 56 || (x % 16) < 3 || (x % 16) > 12 || (y % 16) < 3 || (y % 16) > 12)
                    continue;
                unsigned char want[3];
                quarters(x, y, 3, want);
                // Scales the 6-bit palette value back to 8 bits before comparing: a stored 61
                // becomes 246, near the wanted 250. The tolerance of 32 leaves room for this
                // rounding, the quantiser's choice of colours and the dithering.
                EXPECT_NEAR(pal[index].r * 255 / 63, want[0], 32) << x << "," << y;
                EXPECT_NEAR(pal[index].g * 255 / 63, want[1], 32) << x << "," << y;
                EXPECT_NEAR(pal[index].b * 255 / 63, want[2], 32) << x << "," << y;
            }
        destroy_bitmap(bmp);
    }
}

TEST_F(JpegLoader, HugePictureIsRefused)
{
    // A valid header promising 60000 x 60000 pixels, followed by nothing.
    BYTES jpeg = encode_jpeg({16, 16, 3, false, 0, 90, false});
    // Finds the baseline frame header; the bound keeps i + 8, the last byte changed, inside the
    // data.
    for (size_t i = 0; i + 8 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the marker come two bytes of length and one of precision, so the height starts
            // at i + 5 and the width at i + 7, high byte first: 0xEA60 is 234 * 256 + 96 = 60000.
            // That is within libjpeg's own limit on a side, but at 32 bits the bitmap would take
            // 14.4 billion bytes, more than a 32-bit size can hold.
            jpeg[i + 5] = 0xEA;
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;
            jpeg[i + 8] = 0x60;
            break;
        }
    EXPECT_EQ(load("huge.jpg", jpeg, defaults), nullptr);
}

} // namespace
