// Program start-up: the colour-depth menu and the start-up steps from the random seed to the 60 Hz tick.
#include "startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "amp.h"
#include "chart.h"
#include "conio.h"
#include "dialog.h"
#include "dpmi.h"
#include "kaplo.h"
#include "music.h"
#include "numlock.h"
#include "playfield.h"
#include "playloop.h"
#include "settings.h"

int colour_depth = 16;
DATAFILE *main_data = nullptr;
BITMAP *scratch_buffer = nullptr;
const char *colour_depth_items[] = {
    "1. 15 bits (32768 colors)",
    "2. 16 bits (65536 colors)",
    "3. 24 bits (16.7 million colors)",
    "4. 32 bits (16.7 million colors)",
    "5. Exit",
    "",
};

// Text colours of the console: the start-up lines are light grey on black,
// selections and the title bar white on blue.
enum { TEXT_GREY = 7, TEXT_BLACK = 0, TEXT_WHITE = 15, TEXT_BLUE = 1 };

// Set once install_allegro has succeeded: only then can a fatal exit ask the
// library for text mode.
static bool library_installed = false;

void abort_with_message(const char *text)
{
    if (library_installed)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    printf("%s", text);
    exit(1);
}

void draw_rectangle(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour)
{
    vline(bitmap, x1, y1, y2, colour);
    vline(bitmap, x2, y1, y2, colour);
    hline(bitmap, x1, y1, x2, colour);
    hline(bitmap, x1, y2, x2, colour);
}

void set_text_colours(int foreground, int background)
{
    textcolor(foreground);
    textbackground(background);
}

void print_centred_line(int row, const char *text)
{
    gotoxy(40 - (int)strlen(text) / 2, row);
    cprintf("%s", text);
}

void print_title_bar(void)
{
    char title[32];
    set_text_colours(TEXT_WHITE, TEXT_BLUE);
    cprintf("%80s", "");
    snprintf(title, sizeof title, "Zelto %s", "1.01");
    print_centred_line(1, title);
}

static void print_text_menu_line(const char *const *items, int column, int row, int i, bool selected)
{
    if (selected)
        set_text_colours(TEXT_WHITE, TEXT_BLUE);
    else
        set_text_colours(TEXT_GREY, TEXT_BLACK);
    gotoxy(column, row + i);
    cprintf("%s", items[i]);
}

int run_text_menu(const char *const *items, int column, int row)
{
    // The list only is read; the menu engine counts lists of either kind.
    int n = count_menu_items(const_cast<char *const *>(items));
    for (int i = 0; i < n; i++) {
        gotoxy(column, row + i);
        printf("%s", items[i]);
    }
    int s = 0;
    print_text_menu_line(items, column, row, s, true);
    for (;;) {
        int c = getch();
        int next = s;
        if (c == 13)
            return s + 1;
        if (c == 27)
            return -1;
        if (c == 0) {
            int code = getch();
            if (code == 72)
                next = s == 0 ? n - 1 : s - 1;
            else if (code == 80)
                next = s == n - 1 ? 0 : s + 1;
        }
        if (next != s) {
            print_text_menu_line(items, column, row, next, true);
            print_text_menu_line(items, column, row, s, false);
            s = next;
        }
    }
}

void choose_colour_depth(void)
{
    static const int depths[] = {15, 16, 24, 32};
    _setcursortype(_NOCURSOR);
    setvbuf(stdout, nullptr, _IONBF, 0);
    set_text_colours(TEXT_GREY, TEXT_BLACK);
    clrscr();
    print_title_bar();
    set_text_colours(TEXT_GREY, TEXT_BLACK);
    gotoxy(1, 4);
    printf("Please select your desired color depth\n");
    printf("\n");
    int choice = run_text_menu(colour_depth_items, 1, 6);
    _setcursortype(_NORMALCURSOR);
    set_text_colours(TEXT_GREY, TEXT_BLACK);
    if (choice >= 1 && choice <= 4) {
        colour_depth = depths[choice - 1];
        return;
    }
    gotoxy(1, 11);
    cprintf("\n");
    exit(0);
}

void lock_interrupt_code(void)
{
    _go32_dpmi_lock_code((void *)count_ticks, (unsigned long)((char *)(void *)count_ticks_end - (char *)(void *)count_ticks));
    _go32_dpmi_lock_data((void *)tick_counters, sizeof tick_counters);
}

// Without a display the library cannot start; its timer would then crash,
// so this is fatal here with a message the user can act on.
void install_library(void)
{
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
        char text[ALLEGRO_ERROR_SIZE + 128];
        const char *display = getenv("DISPLAY");
        if (allegro_error[0])
            snprintf(text, sizeof text, "\n\n\nError : Unable to initialize Allegro (%s)\n", allegro_error);
        else
            snprintf(text, sizeof text, "\n\n\nError : Unable to initialize Allegro (no X display %s%s)\n",
                     display ? "at DISPLAY=" : "- DISPLAY is not set", display ? display : "");
        abort_with_message(text);
    }
    library_installed = true;
    // The library's signal handlers end the process without chaining: put
    // the terminal's own guard back in front of them.
    guard_terminal();
    install_timer();
}

// The sound library of the host prints its own complaints on stderr while
// it probes for a device; they would tear the start-up screen apart.
static int install_sound_quietly(int digital)
{
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null_device = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_device >= 0)
        dup2(null_device, STDERR_FILENO);
    int result = install_sound(digital, MIDI_NONE, nullptr);
    if (saved >= 0 && null_device >= 0)
        dup2(saved, STDERR_FILENO);
    if (null_device >= 0)
        close(null_device);
    if (saved >= 0)
        close(saved);
    return result;
}

void init_sound(void)
{
    printf("Initializing Sound Card...");
    reserve_voices(voice_count, -1);
    int result = install_sound_quietly(DIGI_AUTODETECT);
    // Autodetection that finds no device settles on the silent driver: that
    // is no sound card, as when detection fails.
    if (result >= 0 && digi_driver->id == DIGI_NONE) {
        remove_sound();
        result = -1;
    }
    if (result >= 0) {
        printf("\t\t OK\n");
        return;
    }
    reserve_voices(-1, -1);
    if (install_sound_quietly(DIGI_NONE) < 0) {
        printf("\n\n\nError : Unable to initialize sound card\n");
        exit(1);
    }
    printf("\t\t Not Detected\n");
}

void init_module_player(void)
{
    printf("Installing KAPLO...");
    if (open_music_player(voice_count - 4) < 0) {
        printf("\n\n\nError : Unable to allocate %d voices\n", voice_count - 4);
        exit(1);
    }
    printf("\t\t\t OK\n");
}

void init_mp3_player(void)
{
    printf("Installing LIBAMP...");
    if (install_amp() == 0) {
        printf("\n\n\nError : Unable to install libamp\n");
        exit(1);
    }
    printf("\t\t\t OK\n");
}

// The library's datafile loader trusts the file: an object whose type reads
// as its end marker (all bits set, as at the end of a cut-off file) makes it
// call through an empty slot of its type table and crash; a bitmap, sample
// or font whose header promises more than the object holds makes it
// allocate what the header says and read on past the object. So the file's
// structure is walked first, the way the loader walks it.

static bool read_be32(PACKFILE *f, int32_t *value)
{
    unsigned char b[4];
    if (pack_fread(b, 4, f) != 4)
        return false;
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
            if (w < 0 || h < 0)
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

bool check_datafile(const char *name)
{
    PACKFILE *f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    int32_t magic;
    bool fits = read_be32(f, &magic) && magic == DAT_MAGIC && check_datafile_objects(f, 0);
    pack_fclose(f);
    return fits;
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

void load_main_datafile(void)
{
    printf("Loading Datafile...");
    main_data = check_datafile("molvex.dat") ? load_datafile("molvex.dat") : nullptr;
    if (!main_data) {
        printf("\n\n\nError : Unable to load molvex.dat\n");
        exit(1);
    }
    int wrong = find_misplaced_object(main_data);
    if (wrong >= 0) {
        printf("\n\n\nError : Unable to load molvex.dat (object %d is not a %s)\n", wrong, molvex_objects[wrong].kind);
        exit(1);
    }
    printf("\t\t\t OK\n");
}

void create_buffers(void)
{
    printf("Creating Buffer...");
    scratch_buffer = create_bitmap(640, 480);
    bool made = scratch_buffer != nullptr;
    for (PLAYER_STATE &player : players)
        made = (player.field_back = create_bitmap(FIELD_WIDTH, FIELD_HEIGHT)) != nullptr && made;
    for (PLAYER_STATE &player : players)
        made = (player.box_back = create_bitmap(BOX_WIDTH, BOX_HEIGHT)) != nullptr && made;
    if (!made) {
        printf("\n\n\nError :Not enough memory to allocate buffer\n\n");
        exit(1);
    }
    printf("\t\t\t OK\n");
    for (PLAYER_STATE &player : players) {
        clear_bitmap(player.field_back);
        clear_bitmap(player.box_back);
    }
}

// The library's window is not on the screen yet and hears no key, so the
// key comes from the terminal where the user reads this line.
void show_sound_driver(void)
{
    printf("\n\nUsing %s\n", digi_driver->desc);
    printf("\nPress any key to continue");
    read_terminal_key();
    fade_out(4);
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

void set_graphics_mode(void)
{
    PIXEL_LAYOUT before;
    capture_pixel_layout(&before);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) < 0) {
        set_color_depth(8);
        set_gfx_mode(GFX_VGA, 320, 200, 0, 0);
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        printf("\nError : Unable to set to 640 x 480 %d bits graphics mode\n", colour_depth);
        exit(1);
    }
    // The bitmaps of molvex.dat were built in the layout that held before
    // the mode was set; bring them into the screen's layout.
    convert_datafile_pixels(main_data, &before);
}

void initialise_game(void)
{
    srandom((unsigned)time(nullptr));
    set_uformat(U_ASCII);
    // Text is drawn without a background for the whole run; the library
    // keeps this older global switch for programs that rely on it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    text_mode(-1);
#pragma GCC diagnostic pop
    accept_15_sample_mods = -1;
    allow_last_order_jump = -1;
    lock_interrupt_code();
    install_library();
    turn_num_lock_off();
    install_keyboard();
    set_color_conversion(COLORCONV_NONE);
    set_color_depth(colour_depth);

    clrscr();
    print_title_bar();
    // The step lines are plain text, light grey on black, under the bar.
    set_text_colours(TEXT_GREY, TEXT_BLACK);
    gotoxy(1, 4);
    printf("Initializing...");
    gotoxy(1, 7);

    unscramble_default_names();
    create_default_files();
    load_config();
    init_sound();
    init_module_player();
    init_mp3_player();
    check_music_list();
    load_main_datafile();
    create_buffers();
    load_chart();
    show_sound_driver();
    set_graphics_mode();
    install_int_ex(count_ticks, BPS_TO_TIMER(60));
}
