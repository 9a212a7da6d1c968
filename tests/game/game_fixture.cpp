// A memory-only game for tests: Allegro without a display, a stand-in main datafile, a screen bitmap and pictures.
#include "game_fixture.h"
#include "drawing.h"
#include "jpeg_fixtures.h"
#include "playfield.h"
#include "startup.h"

#include <errno.h>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

// Builds and takes down the surroundings the game's drawing code needs, in memory apart from one
// temporary folder. Set-up fills the game's globals with flat-coloured objects, so a single pixel
// tells a test where it came from. These two tables are the one source of those colours: set-up
// paints from them and tests look up expected values through the accessors. Each set-up needs its
// tear-down, since a second set-up would overwrite the pointers.
static const int block_colours[7][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255 - 8}, {128, 64, 0}};
static const int picture_colours[7][3] = {
    {200, 100, 50}, {40, 160, 220}, {90, 200, 90}, {220, 220, 60}, {150, 60, 180}, {250, 250, 250}, {120, 120, 120}};

void block_colour(int k, int *r, int *g, int *b)
{
    *r = block_colours[k][0];
    *g = block_colours[k][1];
    *b = block_colours[k][2];
}

void picture_colour(int k, int *r, int *g, int *b)
{
    *r = picture_colours[k][0];
    *g = picture_colours[k][1];
    *b = picture_colours[k][2];
}

static DATAFILE fake_data[MOLVEX_OBJECT_COUNT + 1];
static std::string folder;
static std::string old_folder;
// Picture number for flat_pixels, whose parameters have no room for it; it must be set before each
// encode_jpeg call.
static int flat_picture;

static void flat_pixels(int x, int y, int components, unsigned char *out)
{
    for (int c = 0; c < 3; c++)
        out[c] = (unsigned char)picture_colours[flat_picture][c];
}

static BITMAP *make_flat_bitmap(int w, int h, int r, int g, int b)
{
    // The bitmap takes the current colour depth and makecol the current channel shifts, so both
    // must be set before this runs.
    BITMAP *bmp = create_bitmap(w, h);
    clear_to_color(bmp, makecol(r, g, b));
    return bmp;
}

void set_up_memory_game(int depth)
{
    // The fixture is set up many times in one process, but Allegro is installed on the first pass
    // only.
    static bool installed = false;
    if (!installed) {
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            abort();
        installed = true;
    }
    // The pixel layout of the X11 graphics modes (without a mode Allegro keeps
    // a blue-first one), which the loader's fixed 24- and 32-bit order matches.
    _rgb_r_shift_15 = 10, _rgb_g_shift_15 = 5, _rgb_b_shift_15 = 0;
    _rgb_r_shift_16 = 11, _rgb_g_shift_16 = 5, _rgb_b_shift_16 = 0;
    _rgb_r_shift_24 = 16, _rgb_g_shift_24 = 8, _rgb_b_shift_24 = 0;
    _rgb_r_shift_32 = 16, _rgb_g_shift_32 = 8, _rgb_b_shift_32 = 0;
    set_color_depth(depth);
    colour_depth = depth;
    // Clears what an earlier set-up left. The loop runs one past the last object, so the final
    // entry stays DAT_END and closes the array.
    for (int k = 0; k <= MOLVEX_OBJECT_COUNT; k++)
        fake_data[k] = DATAFILE{nullptr, DAT_END, 0, nullptr};
    for (int k = 0; k < 7; k++) {
        // Block 5 is 255, 0, 247 because 255, 0, 255 is Allegro's mask colour; even at five bits a
        // channel its blue is 30 against 31.
        fake_data[k].dat = make_flat_bitmap(CELL_PIXELS, CELL_PIXELS, block_colours[k][0], block_colours[k][1], block_colours[k][2]);
        fake_data[k].type = DAT_BITMAP;
    }
    for (int k : {MOLVEX_HALL_FONT, MOLVEX_MENU_FONT, MOLVEX_COUNTER_FONT}) {
        fake_data[k].dat = font;
        fake_data[k].type = DAT_FONT;
    }
    for (int k : {MOLVEX_LOCK_SAMPLE, MOLVEX_QUIT_SAMPLE, MOLVEX_ROTATE_SAMPLE, MOLVEX_LINES_SAMPLE, MOLVEX_GAME_OVER_SAMPLE}) {
        fake_data[k].dat = create_sample(8, 0, 11025, 16);
        fake_data[k].type = DAT_SAMPLE;
    }
    BITMAP *logo = make_flat_bitmap(100, 40, 255, 255, 255);
    // Columns 0 to 9 are masked and 10 to 99 stay white, so a test can see whether masked pixels
    // are skipped.
    rectfill(logo, 0, 0, 9, 39, bitmap_mask_color(logo));
    fake_data[MOLVEX_LOGO].dat = logo;
    fake_data[MOLVEX_LOGO].type = DAT_BITMAP;
    main_data = fake_data;

    scratch_buffer = create_bitmap(640, 480);
    for (int p = 0; p < 2; p++) {
        players[p].field_back = create_bitmap(FIELD_WIDTH, FIELD_HEIGHT);
        players[p].box_back = create_bitmap(BOX_WIDTH, BOX_HEIGHT);
        clear_bitmap(players[p].field_back);
        clear_bitmap(players[p].box_back);
    }
    screen = create_bitmap(640, 480);
    clear_bitmap(screen);

    folder = make_temp_folder("game");
    // Read before the chdir below, so that tear-down can leave the folder before deleting it.
    old_folder = std::filesystem::current_path().string();
    std::vector<std::string> names;
    std::vector<BYTES> pictures;
    for (int k = 0; k < 7; k++) {
        char name[32];
        snprintf(name, sizeof name, "BACKGROUND_%03d", k);
        names.push_back(name);
        flat_picture = k;
        pictures.push_back(encode_jpeg({640, 480, 3, false, 0, 95, false}, flat_pixels));
    }
    write_file(folder + "/pictures.dat", make_datafile(names, pictures));
    if (chdir(folder.c_str()) != 0)
        abort();
    background_index = -1;
    build_tables();
}

void tear_down_memory_game(void)
{
    // The three font entries are passed over: they share Allegro's built-in font, which set-up did
    // not create.
    for (int k = 0; k < MOLVEX_OBJECT_COUNT; k++) {
        if (fake_data[k].type == DAT_BITMAP)
            destroy_bitmap((BITMAP *)fake_data[k].dat);
        else if (fake_data[k].type == DAT_SAMPLE)
            destroy_sample((SAMPLE *)fake_data[k].dat);
    }
    main_data = nullptr;
    destroy_bitmap(scratch_buffer);
    scratch_buffer = nullptr;
    for (int p = 0; p < 2; p++) {
        destroy_bitmap(players[p].field_back);
        destroy_bitmap(players[p].box_back);
        players[p].field_back = players[p].box_back = nullptr;
    }
    destroy_bitmap(screen);
    screen = nullptr;
    // Set-up does not make this one; it is null when a test loaded no picture.
    if (background_picture) {
        destroy_bitmap(background_picture);
        background_picture = nullptr;
    }
    if (chdir(old_folder.c_str()) != 0)
        abort();
    std::filesystem::remove_all(folder);
}

void read_pixel(BITMAP *bmp, int x, int y, int *r, int *g, int *b)
{
    int c = getpixel(bmp, x, y);
    // The value is decoded by the bitmap's own depth, not the current one. The point must lie
    // inside the bitmap, as getpixel returns -1 outside it.
    int depth = bitmap_color_depth(bmp);
    *r = getr_depth(depth, c);
    *g = getg_depth(depth, c);
    *b = getb_depth(depth, c);
}

bool is_pixel_near(BITMAP *bmp, int x, int y, int r, int g, int b, int tolerance)
{
    int pr, pg, pb;
    read_pixel(bmp, x, y, &pr, &pg, &pb);
    return abs(pr - r) <= tolerance && abs(pg - g) <= tolerance && abs(pb - b) <= tolerance;
}
