// Main menu, new-game menus and the quit dialogs, all drawn and driven by the dialog engine.
#include "menus.h"

#include <allegro.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dialog.h"
#include "drawing.h"
#include "halldisplay.h"
#include "hotkeys.h"
#include "kaplo.h"
#include "music.h"
#include "options.h"
#include "playfield.h"
#include "playloop.h"
#include "settings.h"
#include "common.h"
#include "tick_wait.h"

static const char menu_song[] = "letsdanc.s3m";

// Writable end markers and variable entries (their first byte is the selection).
static char main_entry_5[16];
static char main_entry_6[2];
static char player_count_end[2];
static char level_end[2];
static char height_end[2];
static char quit_title[64];
static char quit_stay[32];
static char quit_leave[32];
static char quit_end[2];
static char exit_to_menu_end[2];

char *main_menu_items[] = {(char *)"Main Menu", (char *)"Play Molvex", (char *)"Options",
                           (char *)"Hall Of Fame", (char *)"Exit", main_entry_5, main_entry_6};
char *player_count_items[] = {(char *)"Select Number of Player", (char *)"1 Player", (char *)"2 Players",
                              player_count_end};
char *level_items[] = {(char *)"Select a Level", (char *)"0", (char *)"1", (char *)"2", (char *)"3",
                       (char *)"4", (char *)"5", (char *)"6", (char *)"7", (char *)"8", (char *)"9",
                       (char *)"10", (char *)"11", (char *)"12", (char *)"13", (char *)"14", level_end};
char *height_items[] = {(char *)"Select a Height", (char *)"0", (char *)"1", (char *)"2", (char *)"3",
                        (char *)"4", (char *)"5", (char *)"6", (char *)"7", (char *)"8", (char *)"9",
                        (char *)"10", (char *)"11", (char *)"12", (char *)"13", (char *)"14", height_end};
char *quit_items[] = {quit_title, quit_stay, quit_leave, quit_end};
char *exit_to_menu_items[] = {(char *)"Exit to Menu ?", (char *)"No", (char *)"Yes", exit_to_menu_end};

struct QUIT_JOKE {
    const char *title;
    const char *stay;
    const char *leave;
};

static const QUIT_JOKE quit_jokes[6] = {
    {"Winner Stays, Loser Quits", "I am a winner", "I am a loser"},
    {"Go Ahead. QUIT. See If I Care", "Opps ! I'll stay", "Quit"},
    {"Don't Go. Your OS isn't fun !", "Stay", "Quit"},
    {"Sure You Want to Exit This Fun Game ?", "Stay", "Exit"},
    {"Quit and I will format your hard disk", "Show Mercy !! Don't !!", "Quit and Format"},
    {"Exit and I will infect your computer with viruses", "Ok ok... I stay", "Infect"},
};

static FONT *menu_font(void)
{
    return (FONT *)main_data[MOLVEX_MENU_FONT].dat;
}

// Every dialog here: one title line, the menu font, the remembered item
// highlighted, grey items, over the clean background.
static int32_t show_and_run(char **items, MENU_LAYOUT *layout)
{
    font = menu_font();
    draw_dialog(background_picture, screen, layout, items, 1, font, font, -1, nullptr,
                makecol(160, 160, 160));
    return run_menu(screen, layout, nullptr);
}

// A new picture with the title logo and the menu song from its start.
static void set_up_menu_screen(void)
{
    load_next_background();
    draw_title_logo(background_picture);
    play_music_file(menu_song, 0);
}

// Entry 5 is "Resume Game" while a game is suspended, else the end marker;
// either way the menu opens on its first item.
static void fill_main_menu(void)
{
    if (resume_pending == -1) {
        strcpy(main_entry_5, "Resume Game");
        main_entry_6[0] = 0;
    } else {
        main_entry_5[0] = 0;
    }
}

int run_main_menu(void)
{
    set_up_menu_screen();
    for (;;) {
        fill_main_menu();
        MENU_LAYOUT layout;
        const int32_t choice = show_and_run(main_menu_items, &layout);
        switch (choice) {
        case 0:
            run_new_game_menus();
            break;
        case 1:
            run_options_menu();
            break;
        case 2:
            show_hall_of_fame();
            break;
        case 3:
        case MENU_ESCAPE:
            if (confirm_quit() == 1)
                return 1;
            break;
        case 4:
            resume_pending = -1;
            play_game(-1, -1, -1);
            set_up_menu_screen();
            break;
        default:
            break;   // Left or Right: draw the menu again
        }
    }
}

// Draws and runs one of the new-game menus until Enter or Esc; Left and Right redraw it.
static int32_t run_choice_menu(char **items)
{
    for (;;) {
        MENU_LAYOUT layout;
        const int32_t choice = show_and_run(items, &layout);
        if (choice >= 0 || choice == MENU_ESCAPE)
            return choice;
    }
}

void run_new_game_menus(void)
{
    int32_t players = 0, level = 0, height = 0;
    int step = 1;
    while (step <= 3) {
        if (step == 1) {
            players = run_choice_menu(player_count_items);
            if (players == MENU_ESCAPE)
                return;
            step = 2;
        } else if (step == 2) {
            level = run_choice_menu(level_items);
            step = (level == MENU_ESCAPE) ? 1 : 3;
        } else {
            height = run_choice_menu(height_items);
            step = (height == MENU_ESCAPE) ? 2 : 4;
        }
    }
    resume_pending = 0;
    play_game(players + 1, level, height);
    set_up_menu_screen();
}

int pick_quit_joke(void)
{
    const QUIT_JOKE *joke = &quit_jokes[random() % 6];
    snprintf(quit_title, sizeof quit_title, "%s", joke->title);
    snprintf(quit_stay, sizeof quit_stay, "%s", joke->stay);
    snprintf(quit_leave, sizeof quit_leave, "%s", joke->leave);
    quit_end[0] = 0;
    return 1;
}

int confirm_quit(void)
{
    const int title_lines = pick_quit_joke();
    font = menu_font();
    MENU_LAYOUT layout;
    draw_dialog(background_picture, screen, &layout, quit_items, title_lines, font, font, -1, nullptr,
                makecol(160, 160, 160));
    int32_t choice;
    do {
        choice = run_menu(screen, &layout, nullptr);
    } while (choice != MENU_ESCAPE && choice != 0 && choice != 1);
    if (choice == 0)
        return 0;
    if (choice == MENU_ESCAPE)
        return -2;

    // Fade the module music out, one step of the master volume at a time.
    while (get_music_master_volume() != 0) {
        set_music_master_volume(get_music_master_volume() - 1);
        rest(6);
    }
    play_sample((SAMPLE *)main_data[MOLVEX_QUIT_SAMPLE].dat, sfx_volume, 128, 1000, 0);
    rest(1800);
    return 1;
}

int confirm_exit_to_menu(int players_in_game)
{
    PLAYER_TICKS saved[2];
    save_ticks(saved);
    fill_shown_grid(0, FORCE_REDRAW);
    fill_shown_grid(1, FORCE_REDRAW);

    hide_playing_fields(players_in_game);
    blit(screen, background_picture, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    while (key[KEY_ESC])
        wait_for_tick_or_key();
    font = menu_font();
    exit_to_menu_end[0] = 0;

    for (;;) {
        MENU_LAYOUT layout;
        const int32_t choice = show_and_run(exit_to_menu_items, &layout);
        if (choice == 1)
            return 1;
        while (key[KEY_ESC])
            wait_for_tick_or_key();
        blit(background_picture, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
        restore_ticks(saved);
        if (choice == MENU_ESCAPE || choice == 0)
            return 0;
    }
}
