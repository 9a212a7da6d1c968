// Program start-up: the colour-depth menu and the start-up steps from the random seed to the 60 Hz tick.
#include "startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "amp.h"
#include "chart.h"
#include "conio.h"
#include "datafile_check.h"
#include "dialog.h"
#include "dpmi.h"
#include "kaplo.h"
#include "music.h"
#include "numlock.h"
#include "pixel_layout.h"
#include "playfield.h"
#include "playloop.h"
#include "settings.h"
#include "sound.h"

int colour_depth = 16;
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
    // The library's signal handlers end the process without chaining: put
    // the terminal's own guard back in front of them.
    guard_terminal();
    install_timer();
}

void init_sound(void)
{
    printf("Initializing Sound Card...");
    int card = install_game_sound();
    if (card < 0) {
        printf("\n\n\nError : Unable to initialize sound card\n");
        exit(1);
    }
    printf(card ? "\t\t OK\n" : "\t\t Not Detected\n");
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
        printf("\n\n\nError : Unable to load molvex.dat (object %d is not a %s)\n", wrong, name_molvex_object_kind(wrong));
        exit(1);
    }
    // The pictures are later looked up by name through the library's
    // packed-file layer, whose own walk of a damaged datafile (an object
    // claiming a size of gigabytes) reads far outside its buffers: the file
    // is walked here once, before any picture is wanted.
    if (!check_datafile("pictures.dat")) {
        printf("\n\n\nError : Unable to load pictures.dat\n");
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
    install_int_ex(count_ticks, BPS_TO_TIMER(TICKS_PER_SECOND));
}
