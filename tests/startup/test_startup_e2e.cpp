// The real program from the terminal to the 640 x 480 window: the colour-depth menu, every start-up line, failures and true colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "harness.h"
#include "jpeg_fixtures.h"
#include "test_files.h"

namespace {

const int WAIT_MS = 30000;

std::string bytes_text(const BYTES &b)
{
    return std::string(b.begin(), b.end());
}

// The seven background pictures, named as the game looks them up.
std::string make_pictures_datafile()
{
    BYTES picture = encode_jpeg(PICTURE_RECIPE{640, 480, 3, false, 0, 80, false});
    std::vector<std::string> names;
    for (int i = 0; i < 7; i++) {
        char name[32];
        snprintf(name, sizeof name, "BACKGROUND_%03d", i);
        names.push_back(name);
    }
    return bytes_text(make_datafile(names, std::vector<BYTES>(7, picture)));
}

const COLOUR RED = {255, 0, 0}, BLUE = {0, 0, 255}, ORANGE = {255, 128, 0}, VIOLET = {160, 0, 255};

// The seven blocks and the logo, at every truecolour depth, so that at each
// screen depth some bitmap shares the screen's depth and pixel layout.
struct COLOUR_BLOCK {
    int depth;
    COLOUR colour;
};
const COLOUR_BLOCK fixture_blocks[7] = {
    {15, RED}, {16, BLUE}, {24, RED}, {32, BLUE}, {16, ORANGE}, {32, VIOLET}, {15, BLUE},
};

std::string make_fixture_datafile(int logo_depth)
{
    DATAFILE_WRITER w;
    for (const COLOUR_BLOCK &b : fixture_blocks)
        w.add_bitmap(b.depth, 19, 19, b.colour, b.colour);
    w.add_font();      // 7
    w.add_sample();    // 8
    w.add_sample();    // 9
    w.add_bitmap(logo_depth, 60, 20, RED, BLUE);
    w.add_font();      // 11
    w.add_sample();    // 12
    w.add_font();      // 13
    w.add_sample();    // 14
    w.add_sample();    // 15
    return w.bytes();
}

// A silent four-channel module: one empty pattern played once.
std::string make_silent_module()
{
    std::string m = "quiet";
    m.resize(20, '\0');
    for (int i = 0; i < 31; i++) {
        std::string sample(30, '\0');
        sample[29] = 1;   // loop length of one word: no loop
        m += sample;
    }
    m += (char)1;     // one order
    m += (char)127;
    m.append(128, '\0');
    m += "M.K.";
    m.append(64 * 4 * 4, '\0');
    return m;
}

// A run folder holding every file start-up needs; D's real data where it is
// there, small stand-ins where it is not yet. Settings and hall of fame start
// missing, so start-up writes its defaults.
GAME *prepare_start_folder()
{
    GAME *game = prepare_game();
    write_run_file(game, "music.lst", "; the two fixed songs\nletsdanc.s3m\nstarwars.mod\n");
    for (const char *name : {"letsdanc.s3m", "starwars.mod"})
        if (!run_file_exists(game, name))
            write_run_file(game, name, make_silent_module());
    if (!run_file_exists(game, "pictures.dat"))
        write_run_file(game, "pictures.dat", make_pictures_datafile());
    if (!run_file_exists(game, "molvex.dat"))
        write_run_file(game, "molvex.dat", make_fixture_datafile(24));
    remove_run_file(game, "config.cfg");
    remove_run_file(game, "chart.cfg");
    return game;
}

std::string expand_tabs(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\t')
            out.append(8 - out.size() % 8, ' ');
        else
            out += c;
    }
    return out;
}

std::string trimmed_line(GAME *game, int row)
{
    std::string line = screen_line(game, row);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Starts the program and picks a colour depth with Enter after Down pressed
// `downs` times (0: 15 bits, 1: 16, 2: 24, 3: 32).
bool start_and_choose_depth(GAME *game, const GAME_OPTIONS &options, int downs)
{
    if (!start_game(game, options) || !wait_for_text(game, "5. Exit", WAIT_MS))
        return false;
    for (int i = 0; i < downs; i++)
        type_key(game, TERMINAL_DOWN);
    type_key(game, TERMINAL_ENTER);
    return true;
}

// A prepared folder started with the sound mode, a depth chosen, up to the
// key prompt with the whole screen read.
bool start_to_key_prompt(GAME *game, SOUND_MODE sound, int downs, const std::string &program = "")
{
    GAME_OPTIONS options;
    options.sound = sound;
    options.program = program;
    if (!start_and_choose_depth(game, options, downs) || !wait_for_text(game, "Press any key to continue", WAIT_MS))
        return false;
    pump_terminal(game, 300);
    return true;
}

void expect_colours(GAME *game, int column, int row, int length, int foreground, int background, const char *what)
{
    for (int c = column; c < column + length; c++) {
        SCREEN_CELL cell = screen_cell(game, c, row);
        EXPECT_EQ(cell.foreground, foreground) << what << " column " << c;
        EXPECT_EQ(cell.background, background) << what << " column " << c;
    }
}

const char *const depth_items[5] = {
    "1. 15 bits (32768 colors)", "2. 16 bits (65536 colors)", "3. 24 bits (16.7 million colors)",
    "4. 32 bits (16.7 million colors)", "5. Exit",
};

// Line i of the menu white on blue, all others light grey on black; the
// screen is read until it shows that (or a few seconds have passed).
bool shows_selection(GAME *game, int selected)
{
    for (int i = 0; i < 5; i++) {
        SCREEN_CELL cell = screen_cell(game, 1, 6 + i);
        if (cell.background != (i == selected ? 1 : 0))
            return false;
    }
    return true;
}

void expect_selection(GAME *game, int selected)
{
    long long end = now_ms() + 5000;
    do
        pump_terminal(game, 50);
    while (!shows_selection(game, selected) && now_ms() < end);
    for (int i = 0; i < 5; i++) {
        int length = (int)strlen(depth_items[i]);
        if (i == selected)
            expect_colours(game, 1, 6 + i, length, 15, 1, depth_items[i]);
        else
            expect_colours(game, 1, 6 + i, length, 7, 0, depth_items[i]);
    }
}

} // namespace

TEST(ColourDepthMenu, DrawnWithItsSelectionWrappingAndEscEndsWithNothingTouched)
{
    GAME *game = prepare_start_folder();
    FOLDER_SNAPSHOT before = snapshot_run_folder(game);
    ASSERT_TRUE(start_game(game, GAME_OPTIONS()));
    ASSERT_TRUE(wait_for_text(game, "5. Exit", WAIT_MS));
    pump_terminal(game, 300);

    expect_colours(game, 1, 1, 80, 15, 1, "title bar");
    EXPECT_EQ(screen_line(game, 1).substr(34, 10), "Zelto 1.01");
    EXPECT_EQ(trimmed_line(game, 4), "Please select your desired color depth");
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(trimmed_line(game, 6 + i), depth_items[i]);
    EXPECT_FALSE(is_cursor_visible(game));
    expect_selection(game, 0);

    type_key(game, TERMINAL_UP);      // from the first line to "5. Exit"
    expect_selection(game, 4);
    type_key(game, TERMINAL_DOWN);    // and round to the first again
    expect_selection(game, 0);
    type_key(game, TERMINAL_DOWN);
    type_key(game, TERMINAL_DOWN);
    expect_selection(game, 2);
    type_key(game, "x");              // letters and other special keys do nothing
    type_key(game, TERMINAL_RIGHT);
    type_key(game, TERMINAL_F1);
    expect_selection(game, 2);

    type_key(game, TERMINAL_ESCAPE);
    EXPECT_EQ(wait_for_exit(game, WAIT_MS), 0);
    EXPECT_TRUE(compare_snapshots(before, snapshot_run_folder(game)).empty());
    EXPECT_TRUE(is_terminal_cooked(game));
    stop_game(game);
}

TEST(ColourDepthMenu, ExitItemEndsWithStatusZero)
{
    GAME *game = prepare_start_folder();
    FOLDER_SNAPSHOT before = snapshot_run_folder(game);
    ASSERT_TRUE(start_game(game, GAME_OPTIONS()));
    ASSERT_TRUE(wait_for_text(game, "5. Exit", WAIT_MS));
    type_key(game, TERMINAL_UP);
    type_key(game, TERMINAL_ENTER);
    EXPECT_EQ(wait_for_exit(game, WAIT_MS), 0);
    EXPECT_TRUE(compare_snapshots(before, snapshot_run_folder(game)).empty());
    EXPECT_TRUE(is_cursor_visible(game));
    stop_game(game);
}

TEST(Startup, EveryLineInOrderThenAKeyOpensTheWindow)
{
    GAME *game = prepare_start_folder();
    // Num Lock on at the prompt; start-up turns it off.
    ASSERT_TRUE(start_display(game, false));
    if (is_num_lock_on(game) != 1)
        press_keycode(game, X_KEYCODE_NUM_LOCK);
    ASSERT_EQ(is_num_lock_on(game), 1);
    ASSERT_TRUE(start_to_key_prompt(game, SOUND_DISCARD, 1)) << screen_text(game);

    const char *const lines[] = {
        "", "", "Initializing...", "", "",
        "Loading Config.cfg...\t\t\t OK",
        "Initializing Sound Card...\t\t OK",
        "Installing KAPLO...\t\t\t OK",
        "Installing LIBAMP...\t\t\t OK",
        "Checking Music.lst...  2 music(s)\t OK",
        "Loading Datafile...\t\t\t OK",
        "Creating Buffer...\t\t\t OK",
        "Loading Chart.cfg...\t\t\t OK",
        "", "",
        nullptr,   // "Using" and the sound driver's name
        "",
        "Press any key to continue",
    };
    for (int i = 0; i < (int)(sizeof lines / sizeof lines[0]); i++) {
        int row = 2 + i;
        if (lines[i])
            EXPECT_EQ(trimmed_line(game, row), expand_tabs(lines[i])) << "row " << row;
        else
            EXPECT_EQ(trimmed_line(game, row).rfind("Using ", 0), 0u) << "row " << row;
    }
    EXPECT_EQ(screen_line(game, 1).substr(34, 10), "Zelto 1.01");
    expect_colours(game, 1, 7, 21, 7, 0, "step line");
    EXPECT_EQ(is_num_lock_on(game), 0);

    // Missing settings and hall of fame were written as defaults.
    EXPECT_EQ(read_run_file(game, "config.cfg"),
              std::string("\x52\x53\x55\x01\x13\x06\x08\x07\x01\x13\x52\x53\x55\x44\x45\xff\xff\x77\x40\xff\x77\x05\x02\x0a\x05\x02\x0a", 27));
    std::string chart = read_run_file(game, "chart.cfg");
    EXPECT_GT(chart.size(), 488u);
    EXPECT_EQ((chart.size() - 488) % 4, 0u);

    type_key(game, " ");
    EXPECT_TRUE(wait_for_window(game, WAIT_MS));
    stop_game(game);
}

TEST(Startup, NoSoundDeviceGoesOnWithoutDigitalSound)
{
    GAME *game = prepare_start_folder();
    ASSERT_TRUE(start_to_key_prompt(game, SOUND_NONE, 0)) << screen_text(game);
    EXPECT_EQ(trimmed_line(game, 8), expand_tabs("Initializing Sound Card...\t\t Not Detected"));
    EXPECT_EQ(trimmed_line(game, 9), expand_tabs("Installing KAPLO...\t\t\t OK"));
    type_key(game, " ");
    EXPECT_TRUE(wait_for_window(game, WAIT_MS));
    stop_game(game);
}

TEST(Startup, EmptySettingsFileLoadsRepairedAndStaysAsItIs)
{
    GAME *game = prepare_start_folder();
    write_run_file(game, "config.cfg", "");
    ASSERT_TRUE(start_to_key_prompt(game, SOUND_DISCARD, 0)) << screen_text(game);
    EXPECT_EQ(trimmed_line(game, 7), expand_tabs("Loading Config.cfg...\t\t\t OK"));
    EXPECT_EQ(trimmed_line(game, 9), expand_tabs("Installing KAPLO...\t\t\t OK"));   // 32 voices, 28 to the player
    EXPECT_EQ(read_run_file(game, "config.cfg"), "");
    stop_game(game);
}

// A damaged hall of fame is reported, replaced by the defaults, and start-up goes on.
struct CHART_CASE {
    const char *what;
    std::function<std::string()> contents;
    const char *status, *restore;
};

TEST(Startup, DamagedHallOfFameIsRestored)
{
    const CHART_CASE cases[] = {
        {"wrong signature", [] { return std::string("not a chart at all"); },
         "Loading Chart.cfg...\t\t\t File corrupted", "Restoring Chart.cfg to original"},
        {"copies differ", [] {
             MASKED_WRITER w;
             w.signature();
             w.record(10, 100, "Cheater");
             w.record(10, 999999, "Cheater");
             return bytes_text(w.bytes);
         },
         "Loading Chart.cfg...\t\t\t File being tempered", "Restoring Chart.cfg to original. Winners don't cheat"},
        {"name longer than its field", [] {
             MASKED_WRITER w;
             w.signature();
             w.value(1);
             w.value(2);
             w.value(0x7fffffff);
             return bytes_text(w.bytes);
         },
         "Loading Chart.cfg...\t\t\t File corrupted", "Restoring Chart.cfg to original"},
    };
    for (const CHART_CASE &c : cases) {
        SCOPED_TRACE(c.what);
        GAME *game = prepare_start_folder();
        std::string damaged = c.contents();
        write_run_file(game, "chart.cfg", damaged);
        ASSERT_TRUE(start_to_key_prompt(game, SOUND_DISCARD, 0)) << screen_text(game);
        EXPECT_EQ(trimmed_line(game, 14), expand_tabs(c.status));
        EXPECT_EQ(trimmed_line(game, 17), c.restore);
        EXPECT_EQ(trimmed_line(game, 22), "Press any key to continue");
        std::string restored = read_run_file(game, "chart.cfg");
        EXPECT_NE(restored, damaged);
        EXPECT_GT(restored.size(), 488u);
        type_key(game, " ");
        EXPECT_TRUE(wait_for_window(game, WAIT_MS));
        stop_game(game);
    }
}

// A named pipe as chart.cfg never gives a byte: start-up does not wait on it,
// says it cannot be opened, leaves it as it is and goes on.
TEST(Startup, HallOfFameThatIsAPipeIsLeftAndStartUpGoesOn)
{
    GAME *game = prepare_start_folder();
    const std::string pipe_path = game->run_dir + "/chart.cfg";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0666), 0);
    ASSERT_TRUE(start_to_key_prompt(game, SOUND_DISCARD, 0)) << screen_text(game);
    EXPECT_EQ(trimmed_line(game, 14), expand_tabs("Loading Chart.cfg...\t\t\t Unable to open"));
    struct stat info;
    ASSERT_EQ(lstat(pipe_path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    type_key(game, " ");
    EXPECT_TRUE(wait_for_window(game, WAIT_MS));
    stop_game(game);
}

// Fatal start-up failures: the message, status 1, and no window.
struct FAILURE_CASE {
    const char *what;
    std::function<void(GAME *)> prepare;
    const char *message;
    std::vector<std::string> environment;
};

TEST(Startup, FailuresPrintTheirMessageAndEndWithStatusOne)
{
    const FAILURE_CASE cases[] = {
        {"a missing song", [](GAME *g) { remove_run_file(g, "starwars.mod"); },
         "Error : Unable to find starwars.mod", {}},
        {"the first missing file of the list", [](GAME *g) {
             remove_run_file(g, "letsdanc.s3m");
             remove_run_file(g, "molvex.dat");
         },
         "Error : Unable to find letsdanc.s3m", {}},
        {"no pictures: no defaults written", [](GAME *g) { remove_run_file(g, "pictures.dat"); },
         "Error : Unable to find pictures.dat", {}},
        {"settings that cannot be made", [](GAME *g) { mkdir((g->run_dir + "/config.cfg").c_str(), 0755); },
         "Error : Unable to find config.cfg", {}},
        {"settings that are a named pipe", [](GAME *g) { mkfifo((g->run_dir + "/config.cfg").c_str(), 0666); },
         "\r\n\r\n\r\nError : Unable to open Config.cfg", {}},
        // The library cannot get memory for so many objects and gives up (under
        // the address checker too, which otherwise stops the program there).
        {"a datafile claiming two billion objects", [](GAME *g) { write_run_file(g, "molvex.dat", "slh.ALL.\x7f\xff\xff\xff"); },
         "Error : Unable to load molvex.dat", {"ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1"}},
        {"a datafile cut off inside an object", [](GAME *g) {
             std::string file = make_fixture_datafile(24);
             write_run_file(g, "molvex.dat", file.substr(0, file.size() / 2));
         },
         "Error : Unable to load molvex.dat", {}},
        {"a datafile without its fonts and samples", [](GAME *g) {
             DATAFILE_WRITER w;
             for (int i = 0; i < 16; i++)
                 w.add_bitmap(24, 19, 19, RED, RED);
             write_run_file(g, "molvex.dat", w.bytes());
         },
         "Error : Unable to load molvex.dat (object 7 is not a font)", {}},
        {"a datafile cut short", [](GAME *g) {
             DATAFILE_WRITER w;
             for (int i = 0; i < 7; i++)
                 w.add_bitmap(24, 19, 19, RED, RED);
             write_run_file(g, "molvex.dat", w.bytes());
         },
         "Error : Unable to load molvex.dat (object 7 is not a font)", {}},
        {"pictures with bytes after their last object", [](GAME *g) {
             write_run_file(g, "pictures.dat", make_pictures_datafile() + std::string("JUNK\xd8\xd8\xd8\xd8\0\0\0\x10", 12));
         },
         "Error : Unable to load pictures.dat", {}},
        {"a playlist without songs", [](GAME *g) { write_run_file(g, "music.lst", "; nothing\n"); },
         "Error : music.lst must contain at least 1 music", {}},
        {"no display", [](GAME *) {}, "Error : Unable to initialize Allegro", {"DISPLAY=:999"}},
    };
    for (const FAILURE_CASE &c : cases) {
        SCOPED_TRACE(c.what);
        GAME *game = prepare_start_folder();
        c.prepare(game);
        GAME_OPTIONS options;
        options.sound = SOUND_DISCARD;
        options.environment = c.environment;
        ASSERT_TRUE(start_and_choose_depth(game, options, 0));
        EXPECT_EQ(wait_for_exit(game, WAIT_MS), 1);
        EXPECT_NE(game->output.find(c.message), std::string::npos) << screen_text(game);
        EXPECT_TRUE(is_terminal_cooked(game));
        if (std::string(c.what) == "no pictures: no defaults written") {
            EXPECT_FALSE(run_file_exists(game, "config.cfg"));
            EXPECT_FALSE(run_file_exists(game, "chart.cfg"));
        }
        stop_game(game);
    }
}

// One bitmap object of a datafile, as stored in the file.
struct STORED_BITMAP {
    int index, depth, w, h;
    std::string pixels;
    RGB_PIXEL pixel(int x, int y) const
    {
        if (depth == 15 || depth == 16) {
            size_t at = 2 * ((size_t)y * w + x);
            int v = (unsigned char)pixels[at] | ((unsigned char)pixels[at + 1] << 8);
            return {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
        }
        size_t size = depth == -32 ? 4 : 3;
        size_t at = size * ((size_t)y * w + x);
        return {(unsigned char)pixels[at], (unsigned char)pixels[at + 1], (unsigned char)pixels[at + 2]};
    }
};

// The bitmaps of an uncompressed datafile (property chunks skipped).
std::vector<STORED_BITMAP> read_stored_bitmaps(const std::string &file)
{
    std::vector<STORED_BITMAP> found;
    auto be32 = [&](size_t at) {
        return at + 4 > file.size() ? 0u
               : ((uint32_t)(unsigned char)file[at] << 24) | ((unsigned char)file[at + 1] << 16)
                     | ((unsigned char)file[at + 2] << 8) | (unsigned char)file[at + 3];
    };
    auto be16 = [&](size_t at) { return (int16_t)(((unsigned char)file[at] << 8) | (unsigned char)file[at + 1]); };
    if (file.compare(0, 8, "slh.ALL.") != 0)
        return found;
    uint32_t count = be32(8);
    size_t at = 12;
    for (uint32_t i = 0; i < count && at + 12 <= file.size(); i++) {
        while (file.compare(at, 4, "prop") == 0)
            at += 12 + be32(at + 8);
        std::string type = file.substr(at, 4);
        uint32_t size = be32(at + 4);
        if (type == "BMP " && size >= 6 && at + 12 + size <= file.size()) {
            STORED_BITMAP b;
            b.index = (int)i;
            b.depth = be16(at + 12);
            b.w = be16(at + 14);
            b.h = be16(at + 16);
            b.pixels = file.substr(at + 18, size - 6);
            found.push_back(b);
        }
        at += 12 + size;
    }
    return found;
}

// Where the viewer puts a bitmap on the screen.
void bitmap_place(const STORED_BITMAP &b, int *x, int *y)
{
    *x = b.w > 24 ? 10 : 10 + 30 * b.index;
    *y = b.w > 24 ? 100 : 10;
}

// Pixels worth looking at: where red and blue differ enough that a swap
// shows, spread over the bitmap.
std::vector<std::pair<int, int>> telling_pixels(const STORED_BITMAP &b)
{
    std::vector<std::pair<int, int>> points;
    for (int y = b.h / 8; y < b.h; y += std::max(1, b.h / 4))
        for (int x = b.w / 8; x < b.w; x += std::max(1, b.w / 8)) {
            RGB_PIXEL p = b.pixel(x, y);
            if (abs(p.r - p.b) >= 64)
                points.push_back({x, y});
        }
    return points;
}

bool is_colour(RGB_PIXEL p, RGB_PIXEL want)
{
    return abs(p.r - want.r) < 40 && abs(p.g - want.g) < 40 && abs(p.b - want.b) < 40;
}

std::string pixel_text(RGB_PIXEL p)
{
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// The datafile's bitmaps are made before the graphics mode is set; on the
// screen they must still show their own colours, at every depth: the
// program's own molvex.dat, and a datafile with bitmaps of every depth (so
// that at each screen depth some bitmap shares the screen's pixel layout).
TEST(StartupColours, DatafileBitmapsShowTheirTrueColoursAtEveryDepth)
{
    const int depths[4] = {15, 16, 24, 32};
    for (int source = 0; source < 2; source++)
        for (int downs = 0; downs < 4; downs++) {
            SCOPED_TRACE(std::string(source ? "mixed-depth datafile" : "molvex.dat") + " at "
                         + std::to_string(depths[downs]) + " bits");
            GAME *game = prepare_start_folder();
            if (source)
                write_run_file(game, "molvex.dat", make_fixture_datafile(depths[downs]));
            std::vector<STORED_BITMAP> stored = read_stored_bitmaps(read_run_file(game, "molvex.dat"));
            ASSERT_FALSE(stored.empty());
            ASSERT_TRUE(start_to_key_prompt(game, SOUND_DISCARD, downs, SHOW_DATAFILE_BINARY)) << screen_text(game);
            type_key(game, " ");
            ASSERT_TRUE(wait_for_output(game, "Bitmaps shown", WAIT_MS));
            // The library puts its picture on the X screen from its own thread.
            IMAGE shot, black;
            black.width = 640;
            black.height = 480;
            black.rgb.assign(640 * 480 * 3, 0);
            ASSERT_TRUE(wait_for_screen_change(game, black, 7 * 19 * 19, WAIT_MS, &shot));
            // On a loaded machine the first shot can catch the blocks drawn
            // and the logo not yet: read the screen once it has come to rest.
            shot = settled_screen(game, WAIT_MS);
            int checked = 0;
            for (const STORED_BITMAP &b : stored) {
                int x0, y0;
                bitmap_place(b, &x0, &y0);
                for (auto [x, y] : telling_pixels(b)) {
                    RGB_PIXEL want = b.pixel(x, y), got = image_pixel(shot, x0 + x, y0 + y);
                    EXPECT_TRUE(is_colour(got, want)) << "object " << b.index << " (" << b.depth << " bits) at "
                                                      << x << "," << y << " should be " << pixel_text(want)
                                                      << ", shows " << pixel_text(got);
                    checked++;
                }
            }
            EXPECT_GT(checked, 8);
            press_key(game, "Escape");
            EXPECT_EQ(wait_for_exit(game, WAIT_MS), 0);
            stop_game(game);
        }
}
