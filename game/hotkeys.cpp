// Hot keys during play, the F9 pause, and what happens when every player's game has ended.
#include "hotkeys.h"

#include <allegro.h>
#include <stdio.h>
#include <stdlib.h>

#include "chart.h"
#include "dialog.h"
#include "drawing.h"
#include "halldisplay.h"
#include "kaplo.h"
#include "music.h"
#include "playfield.h"
#include "playloop.h"
#include "settings.h"
#include "common.h"
#include "tick_wait.h"

// Serves the keys that work during play, runs the pause, and closes a finished game with its
// scores and hall of fame entries. poll_hot_keys takes a key and passes it to handle_hot_key,
// which the pause loop also calls, with a flag that keeps the fields hidden. Slow actions save the
// players' tick counters before and restore them after, so play does not jump ahead. The dialogs
// are composed on background_picture, so the screen is copied there first where the current view
// must stay behind the box.
static char score_title[16];
static char score_line_1[32];
static char score_line_2[32];
static char score_end[2];
char *score_items[] = {score_title, score_line_1, score_line_2, score_end};

static char pause_end[2];
char *pause_items[] = {(char *)"Press F9 to continue", pause_end};

// Fifteen steps of 17 cover the whole range from 0 to 255.
enum { VOLUME_STEP = 17, VOLUME_MAX = 255 };

static FONT *menu_font(void)
{
    return (FONT *)main_data[MOLVEX_MENU_FONT].dat;
}

static void play_rotate_sample(void)
{
    play_sample((SAMPLE *)main_data[MOLVEX_ROTATE_SAMPLE].dat, sfx_volume, 128, 1000, 0);
}

static void draw_pause_dialog(void)
{
    MENU_LAYOUT layout;
    pause_end[0] = 0;
    draw_dialog(background_picture, screen, &layout, pause_items, 1, menu_font(), menu_font(), -1, nullptr,
                makecol(160, 160, 160));
}

// Runs a slow action with both players' counters held, so its time does not count.
static void without_ticks(void (*action)(void))
{
    PLAYER_TICKS saved[2];
    save_ticks(saved);
    action();
    restore_ticks(saved);
}

static void write_screenshot(void)
{
    // The sub-bitmap shares the screen's memory, so destroying it frees only the view and not the
    // screen.
    BITMAP *area = create_sub_bitmap(screen, 0, 0, 640, 480);
    if (area) {
        save_bmp("scrnshot.bmp", area, nullptr);   // a failed write is ignored
        destroy_bitmap(area);
    }
}

void handle_hot_key(int player_count, int pressed, int paused)
{
    const int scan = pressed >> 8;
    // The range check comes first because scan then indexes the key array. A buffered press whose
    // key has already been let go is dropped, so key repeat does not go on acting after release.
    if (scan < KEY_F1 || scan > KEY_F12 || !key[scan])
        return;
    switch (scan) {
    case KEY_F1:
        sfx_volume -= VOLUME_STEP;
        // The sample is played at the new volume as feedback. Stepping from 17 to 0 still plays
        // it, but a press that has to be clamped does not.
        if (sfx_volume < 0)
            sfx_volume = 0;
        else
            play_rotate_sample();
        break;
    case KEY_F2:
        sfx_volume += VOLUME_STEP;
        if (sfx_volume > VOLUME_MAX)
            sfx_volume = VOLUME_MAX;
        else
            play_rotate_sample();
        break;
    case KEY_F3:
        music_volume -= VOLUME_STEP;
        if (music_volume < 0)
            music_volume = 0;
        set_music_master_volume(music_volume);
        break;
    case KEY_F4:
        music_volume += VOLUME_STEP;
        if (music_volume > VOLUME_MAX)
            music_volume = VOLUME_MAX;
        set_music_master_volume(music_volume);
        break;
    case KEY_F5:
        rewind_music();
        break;
    case KEY_F6:
        forward_music();
        break;
    case KEY_F7:
        without_ticks(play_preceding_music);
        break;
    case KEY_F8:
        without_ticks(play_following_music);
        break;
    case KEY_F10: {
        PLAYER_TICKS saved[2];
        save_ticks(saved);
        // Both grids are marked before the picture changes, since each cell has to be drawn again
        // on the new one.
        fill_shown_grid(0, FORCE_REDRAW);
        fill_shown_grid(1, FORCE_REDRAW);
        prepare_background(player_count, paused, 0);
        // In a pause draw_pause_dialog itself brings the new picture to the screen, with the
        // notice on top.
        if (paused == -1)
            draw_pause_dialog();
        else
            blit(background_picture, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
        restore_ticks(saved);
        break;
    }
    case KEY_F11:
        without_ticks(advance_playlist);
        break;
    case KEY_F12:
        without_ticks(write_screenshot);
        break;
    default:
        break;
    }
}

void poll_hot_keys(int player_count)
{
    // The check keeps play running, as the read below would otherwise wait for a key.
    if (!keypressed())
        return;
    const int pressed = wait_key_with_music();
    handle_hot_key(player_count, pressed, 0);
    // F9 is handled here and not in handle_hot_key, so a key served inside the pause cannot start
    // a second pause.
    if ((pressed >> 8) == KEY_F9 && key[KEY_F9])
        pause_game(player_count);
}

void hide_playing_fields(int player_count)
{
    for (int p = 0; p < player_count && p < PLAYER_COUNT; p++) {
        // Only fields still in play are covered; a finished player's field stays visible.
        if (players[p].playing != 1)
            continue;
        for (int c = 0; c < FIELD_COLUMNS; c++)
            for (int r = 0; r < FIELD_ROWS; r++) {
                BITMAP *block = (BITMAP *)main_data[piece_shapes[random() % PIECE_COUNT].colour].dat;
                blit(block, screen, 0, 0, players[p].field_x + CELL_PIXELS * c,
                     players[p].field_y + CELL_PIXELS * r, CELL_PIXELS, CELL_PIXELS);
            }
    }
}

// Waits for F9 to be let go; an MP3 is kept fed meanwhile, so holding the key
// does not make the song stutter.
static void wait_while_f9_held(void)
{
    while (key[KEY_F9]) {
        is_music_playing();
        wait_for_tick_or_key();
    }
}

void pause_game(int player_count)
{
    PLAYER_TICKS saved[2];
    save_ticks(saved);
    // The pause overwrites the fields on the screen, so both grids are marked for the cells to be
    // drawn again once play goes on.
    fill_shown_grid(0, FORCE_REDRAW);
    fill_shown_grid(1, FORCE_REDRAW);
    hide_playing_fields(player_count);
    // The covered fields have to be on background_picture, because the dialog is drawn over it and
    // the whole of it is then shown.
    blit(screen, background_picture, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    draw_pause_dialog();
    // Without this wait the press that started the pause would also end it in the loop below.
    wait_while_f9_held();
    while (!key[KEY_F9]) {
        // A song that ends during the pause is followed by the next one in the playlist.
        if (is_music_playing() == 0)
            advance_playlist();
        if (keypressed())
            handle_hot_key(player_count, wait_key_with_music(), -1);
        wait_for_tick_or_key();
    }
    // The press that ends the pause must be let go too, or play could take it as a new pause.
    wait_while_f9_held();
    // draw_dialog left the picture without the notice, so copying it back removes the box from the
    // screen.
    blit(background_picture, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    restore_ticks(saved);
}

// Enters a player's new record with the default name "Player n".
static void fill_new_record(int place, int p)
{
    HALL_ENTRY *entry = &hall_of_fame[place - 1];
    snprintf(entry->name, sizeof entry->name, "Player %d", p + 1);
    entry->lines = players[p].lines_done;
    entry->score = players[p].score;
}

static void enter_name(int place, int p)
{
    char title[HALL_ROW_SIZE];
    snprintf(title, sizeof title, "Enter your name, Player %d", p + 1);
    set_hall_title(title);
    for (int k = 1; k <= HALL_SIZE; k++)
        format_hall_row(k, hall_of_fame[k - 1].name, hall_of_fame[k - 1].lines, hall_of_fame[k - 1].score);
    font = (FONT *)main_data[MOLVEX_HALL_FONT].dat;
    MENU_LAYOUT layout;
    hall_items[12][0] = 0;
    draw_dialog(background_picture, screen, &layout, hall_items, 1, menu_font(), font, 0, nullptr,
                makecol(255, 255, 255));
    clear_keybuf();
    edit_hall_name(screen, place, &layout);
    // A failed save leaves the old file whole; the player is told it is not kept.
    if (write_chart() != 0)
        abort_with_message("Error : Unable to open chart.cfg");
}

void run_game_over(int player_count)
{
    if (player_count == 1) {
        snprintf(score_title, sizeof score_title, "Player score");
        snprintf(score_line_1, sizeof score_line_1, "Player 1 : %d", (int)players[0].score);
        // An empty second line ends the list early, so the box is sized for one score line.
        score_line_2[0] = 0;
    } else {
        snprintf(score_title, sizeof score_title, "Players score");
        snprintf(score_line_1, sizeof score_line_1, "Player 1 : %d", (int)players[0].score);
        snprintf(score_line_2, sizeof score_line_2, "Player 2 : %d", (int)players[1].score);
        score_end[0] = 0;
    }
    blit(screen, background_picture, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    font = menu_font();
    MENU_LAYOUT layout;
    draw_dialog(background_picture, screen, &layout, score_items, 1, font, font, 0, draw_score_lines,
                makecol(160, 160, 160));
    save_config();
    resume_pending = 0;

    // Ten rests of 200 ms hold the scores for about two seconds. The music is polled between them,
    // and the buffer is then cleared so that keys still being pressed from play do not close the
    // dialog.
    for (int i = 0; i < 10; i++) {
        is_music_playing();
        rest(200);
    }
    clear_keybuf();
    while (!keypressed()) {
        is_music_playing();
        wait_for_tick_or_key();
    }
    clear_keybuf();

    int place[2] = {-1, -1};
    // Each record goes in before the next place is sought, so player 1 is also measured against
    // player 2's new record.
    for (int p = player_count - 1; p >= 0; p--) {
        place[p] = find_hall_place(players[p].score);
        if (place[p] >= 1) {
            open_hall_slot(place[p]);
            fill_new_record(place[p], p);
        }
    }
    // Player 1's record went in after player 2's: at or above it, it pushed
    // player 2's record one place down (out of the table from place 10).
    if (player_count == 2 && place[0] >= 1 && place[1] >= 1 && place[0] <= place[1]) {
        // With equal scores that both earn place 3, player 1 takes 3 and player 2 moves to 4. From
        // place 10 the move gives 11, so no name is asked for.
        place[1]++;
        if (place[1] == HALL_SIZE + 1)
            place[1] = -1;
    }
    // The score screen was copied onto the picture, so a clean one is loaded before the name
    // dialogs use it.
    if (place[0] >= 1 || place[1] >= 1)
        reload_background();
    // Names are asked for only after both places are final, so each edit goes to the right record.
    for (int p = 0; p < player_count; p++)
        if (place[p] >= 1)
            enter_name(place[p], p);

    allow_last_order_jump = -1;
}
