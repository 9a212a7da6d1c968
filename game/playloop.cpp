// The tick counters and the play loop of one game: input, gravity, locking, rows, score and levels.
#include "playloop.h"
#include "drawing.h"
#include "hotkeys.h"
#include "kaplo.h"
#include "keycodes.h"
#include "music.h"
#include "playfield.h"
#include "settings.h"
#include "common.h"
#include "tick_wait.h"

#include <allegro.h>

PLAYER_TICKS tick_counters[2];
int resume_pending = 0;
int resume_players = 0;
int resume_background = -1;

// Points for the rows one lock clears (a piece spans at most four rows).
static const int32_t row_points[5] = {0, 10, 30, 60, 200};

// After a lock the drop key waits half a second before it pushes the next piece.
enum { DROP_PAUSE_AFTER_LOCK = -30 };

// Runs on Allegro's timer thread, 60 times a second; the counters are atomic
// because the play loop reads, resets and sets them at the same time. Every
// wait of the game follows these counters and ends at the tick noted here.
void count_ticks(void)
{
    for (PLAYER_TICKS &t : tick_counters) {
        t.tick_left.fetch_add(1, std::memory_order_relaxed);
        t.tick_right.fetch_add(1, std::memory_order_relaxed);
        t.tick_drop.fetch_add(1, std::memory_order_relaxed);
        t.tick_rotate_cw.fetch_add(1, std::memory_order_relaxed);
        t.tick_rotate_ccw.fetch_add(1, std::memory_order_relaxed);
        t.tick_gravity.fetch_add(1, std::memory_order_relaxed);
    }
    note_tick(TICKS_PER_SECOND);
}

void count_ticks_end(void)
{
}

void copy_ticks(PLAYER_TICKS *destination, const PLAYER_TICKS *source)
{
    destination->tick_left.store(source->tick_left.load());
    destination->tick_right.store(source->tick_right.load());
    destination->tick_drop.store(source->tick_drop.load());
    destination->tick_rotate_cw.store(source->tick_rotate_cw.load());
    destination->tick_rotate_ccw.store(source->tick_rotate_ccw.load());
    destination->tick_gravity.store(source->tick_gravity.load());
}

void reset_ticks(void)
{
    static const PLAYER_TICKS zero;
    copy_ticks(&tick_counters[0], &zero);
    copy_ticks(&tick_counters[1], &zero);
}

void save_ticks(PLAYER_TICKS saved[2])
{
    copy_ticks(&saved[0], &tick_counters[0]);
    copy_ticks(&saved[1], &tick_counters[1]);
}

void restore_ticks(const PLAYER_TICKS saved[2])
{
    copy_ticks(&tick_counters[0], &saved[0]);
    copy_ticks(&tick_counters[1], &saved[1]);
}

static void play_effect(int object)
{
    play_sample((SAMPLE *)main_data[object].dat, sfx_volume, 128, 1000, 0);
}

static void show_whole_screen(void)
{
    blit(background_picture, screen, 0, 0, 0, 0, screen->w, screen->h);
}

// A level gained with background changes on: the whole screen again, on the
// next picture, without the time it takes counting in the game.
static void rebuild_screen(int p, int player_count)
{
    PLAYER_TICKS saved[2];
    save_ticks(saved);
    fill_shown_grid(0, FORCE_REDRAW);
    fill_shown_grid(1, FORCE_REDRAW);
    prepare_background(player_count, 0, 0);
    show_whole_screen();
    PLAYER_STATE *player = &players[p];
    erase_piece(p, player->piece_x, player->piece_y, player->piece, player->rotation);
    restore_ticks(saved);
}

void lock_piece(int p, int player_count)
{
    PLAYER_STATE *player = &players[p];
    PLAYER_TICKS *ticks = &tick_counters[p];
    stamp_piece(p, player->piece_x, player->piece_y, player->piece, player->rotation);
    int rows = clear_full_lines(p);
    player->lines_done += rows;
    player->lines_left -= rows;
    play_effect(rows > 0 ? MOLVEX_LINES_SAMPLE : MOLVEX_LOCK_SAMPLE);
    player->score += row_points[rows < 4 ? rows : 4];
    ticks->tick_drop.store(DROP_PAUSE_AFTER_LOCK);

    player->piece_y = START_ROW;
    player->piece_x = START_COLUMN;
    player->rotation = 0;
    player->piece = player->next_piece;
    player->next_piece = choose_piece();

    if (player->lines_left <= 0) {
        player->lines_left += ROWS_PER_LEVEL;
        player->level++;
        if (change_background == -1)
            rebuild_screen(p, player_count);
    }
    draw_info_box(screen, p);

    if (test_piece_fits(p, START_COLUMN, START_ROW, player->piece, 0) != 0) {
        // Topped out: the piece that no longer fits stays over the field.
        player->playing = 0;
        stamp_piece(p, player->piece_x, player->piece_y, player->piece, 0);
        draw_changed_cells(screen, p);
        play_effect(MOLVEX_GAME_OVER_SAMPLE);
    }
}

static bool is_held(int32_t game_key)
{
    return is_game_key_held(game_key) != 0;
}

// A sideways move when its key is held and its delay has passed; a blocked
// move leaves the counter running, so it happens as soon as the way is free.
static void try_move(int p, int32_t game_key, std::atomic<int32_t> *counter, int dx)
{
    PLAYER_STATE *player = &players[p];
    if (!is_held(game_key) || counter->load() < player->x_speed)
        return;
    if (test_piece_fits(p, player->piece_x + dx, player->piece_y, player->piece, player->rotation) != 0)
        return;
    player->piece_x += dx;
    counter->store(0);
}

// A rotation in place; there is no shifting to make it fit.
static void try_rotate(int p, int32_t game_key, std::atomic<int32_t> *counter, int turn)
{
    PLAYER_STATE *player = &players[p];
    if (!is_held(game_key) || counter->load() < player->rotate_speed)
        return;
    int rotation = (player->rotation + turn + ROTATION_COUNT) % ROTATION_COUNT;
    if (test_piece_fits(p, player->piece_x, player->piece_y, player->piece, rotation) != 0)
        return;
    player->rotation = rotation;
    counter->store(0);
    play_effect(MOLVEX_ROTATE_SAMPLE);
}

void step_player(int p, int player_count)
{
    PLAYER_STATE *player = &players[p];
    PLAYER_TICKS *ticks = &tick_counters[p];
    erase_piece(p, player->piece_x, player->piece_y, player->piece, player->rotation);
    try_move(p, player->key_left, &ticks->tick_left, -1);
    try_move(p, player->key_right, &ticks->tick_right, +1);
    try_rotate(p, player->key_rotate_cw, &ticks->tick_rotate_cw, +1);
    try_rotate(p, player->key_rotate_ccw, &ticks->tick_rotate_ccw, -1);

    bool soft_drop = is_held(player->key_down) && ticks->tick_drop.load() >= player->y_speed;
    bool gravity = ticks->tick_gravity.load() >= gravity_delay(player->level);
    if (!soft_drop && !gravity)
        return;
    ticks->tick_gravity.store(0);
    if (test_piece_fits(p, player->piece_x, player->piece_y + 1, player->piece, player->rotation) == 0) {
        player->piece_y++;
        ticks->tick_drop.store(0);
    } else {
        lock_piece(p, player_count);
    }
}

// The falling piece goes into the field only to be drawn with every other
// change of the pass; the field is left without it.
void draw_player_pass(int p)
{
    PLAYER_STATE *player = &players[p];
    stamp_piece(p, player->piece_x, player->piece_y, player->piece, player->rotation);
    draw_changed_cells(screen, p);
    copy_grid_to_shown(p);
    erase_piece(p, player->piece_x, player->piece_y, player->piece, player->rotation);
}

static bool is_anyone_playing(void)
{
    return players[0].playing == 1 || players[1].playing == 1;
}

// Esc: the records keep the game until it is resumed or a new one starts.
static void suspend_game(void)
{
    save_config();
    resume_background = background_index;
    resume_pending = -1;
    allow_last_order_jump = -1;
}

void play_game(int player_count, int level, int height)
{
    allow_last_order_jump = 0;
    if (resume_pending == 0)
        resume_players = player_count;
    else
        player_count = resume_players;
    int resume = resume_pending == -1 ? -1 : 0;
    setup_players(player_count, level, height);
    prepare_background(player_count, 0, resume);
    show_whole_screen();
    play_following_music();
    reset_ticks();

    while (is_anyone_playing()) {
        if (key[KEY_ESC]) {
            suspend_game();
            return;
        }
        if (is_music_playing() == 0) {
            PLAYER_TICKS saved[2];
            save_ticks(saved);
            advance_playlist();
            restore_ticks(saved);
        }
        for (int p = 0; p < player_count; p++)
            if (players[p].playing != 0)
                step_player(p, player_count);
        for (int p = 0; p < player_count; p++)
            if (players[p].playing != 0)
                draw_player_pass(p);
        poll_hot_keys(player_count);
        // Nothing changes between two ticks unless a key comes.
        wait_for_tick_or_key();
    }
    run_game_over(player_count);
}
