// The play loop's rules on a simulated clock: key repeat, rotation, gravity, soft drop, locking, score, levels, top-out.
#include "drawing.h"
#include "game_fixture.h"
#include "keycodes.h"
#include "playfield.h"
#include "playloop.h"
#include "settings.h"

#include <gtest/gtest.h>
#include <string.h>
#include <vector>

namespace {

// Game key codes of the test's keys (the settings file numbering).
enum { K_LEFT = 82, K_RIGHT = 83, K_DOWN = 85, K_CCW = 1, K_CW = 19 };

void hold(int game_key, bool down)
{
    key[allegro_key_from_game(game_key)] = down ? 1 : 0;
}

class PlayLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_up_memory_game(16);
        memset((void *)key, 0, KEY_MAX);
        one_player_keys = {K_LEFT, K_RIGHT, K_DOWN, K_CCW, K_CW};
        two_player_keys[0] = {6, 8, 7, 1, 19};
        two_player_keys[1] = {K_LEFT, K_RIGHT, K_DOWN, 68, 69};
        change_background = 0;
        alpha_level = 119;
        sfx_volume = 0;
        for (PLAYER_STATE &p : players) {
            p.x_speed = 5;
            p.y_speed = 2;
            p.rotate_speed = 10;
        }
        resume_pending = 0;
        setup_players(1, 0, 0);
        reset_ticks();
        players[0].piece = 2;   // the square: box columns 1 and 2, rows 1 and 2
        players[0].next_piece = 2;
    }
    void TearDown() override
    {
        memset((void *)key, 0, KEY_MAX);
        tear_down_memory_game();
    }

    // One tick of the clock, then one pass for every playing player.
    void run_tick(int player_count = 1)
    {
        count_ticks();
        for (int p = 0; p < player_count; p++)
            if (players[p].playing)
                step_player(p, player_count);
        for (int p = 0; p < player_count; p++)
            if (players[p].playing)
                draw_player_pass(p);
    }
};

TEST_F(PlayLoop, HeldKeyRepeatsEveryXSpeedTicks)
{
    hold(K_LEFT, true);
    std::vector<int> moves;
    int x = players[0].piece_x;
    for (int t = 1; t <= 30; t++) {
        run_tick();
        if (players[0].piece_x != x) {
            moves.push_back(t);
            x = players[0].piece_x;
        }
    }
    // From column 3 the square reaches the wall (box column -1) in four moves.
    EXPECT_EQ(moves, (std::vector<int>{5, 10, 15, 20}));
    EXPECT_EQ(players[0].piece_x, -1);
    EXPECT_GE(tick_counters[0].tick_left.load(), 10) << "a blocked move leaves the counter running";
}

TEST_F(PlayLoop, BlockedMoveHappensAsSoonAsTheWayIsFree)
{
    players[0].cells[3][5] = 1;   // left of the square at rows 5..6 once it is there
    players[0].piece_y = 4;       // square cells rows 5 and 6, columns 4 and 5
    tick_counters[0].tick_gravity = -1000;
    hold(K_LEFT, true);
    for (int t = 0; t < 12; t++)
        run_tick();
    EXPECT_EQ(players[0].piece_x, 3);
    players[0].cells[3][5] = -1;
    step_player(0, 1);
    EXPECT_EQ(players[0].piece_x, 2) << "no new delay once the way is free";
    EXPECT_EQ(tick_counters[0].tick_left.load(), 0);
}

TEST_F(PlayLoop, LeftAndRightCancelInOnePass)
{
    hold(K_LEFT, true);
    hold(K_RIGHT, true);
    tick_counters[0].tick_left = 5;
    tick_counters[0].tick_right = 5;
    step_player(0, 1);
    EXPECT_EQ(players[0].piece_x, 3);
    EXPECT_EQ(tick_counters[0].tick_left.load(), 0);
    EXPECT_EQ(tick_counters[0].tick_right.load(), 0);
}

TEST_F(PlayLoop, RotationWithoutWallKicks)
{
    // The bar upright in column 0 (box at -1): lying down it would need column -1.
    PLAYER_STATE &pl = players[0];
    pl.piece = 0;
    pl.rotation = 1;
    pl.piece_x = -1;
    pl.piece_y = 5;
    tick_counters[0].tick_gravity = -1000;
    hold(K_CW, true);
    tick_counters[0].tick_rotate_cw = 10;
    step_player(0, 1);
    EXPECT_EQ(pl.rotation, 1);
    EXPECT_EQ(pl.piece_x, -1) << "no shifting to make it fit";
    EXPECT_EQ(tick_counters[0].tick_rotate_cw.load(), 10);
    hold(K_CW, false);
    // Anticlockwise from 1 is 0: a row in box row 2, columns -1..2: refused too.
    hold(K_CCW, true);
    tick_counters[0].tick_rotate_ccw = 10;
    step_player(0, 1);
    EXPECT_EQ(pl.rotation, 1);
    // Away from the wall both turns work, and 0 - 1 gives 3.
    pl.piece_x = 3;
    pl.rotation = 0;
    step_player(0, 1);
    EXPECT_EQ(pl.rotation, 3);
    EXPECT_EQ(tick_counters[0].tick_rotate_ccw.load(), 0);
    hold(K_CCW, false);
    hold(K_CW, true);
    tick_counters[0].tick_rotate_cw = 9;
    step_player(0, 1);
    EXPECT_EQ(pl.rotation, 3) << "not before rotate_speed ticks";
    tick_counters[0].tick_rotate_cw = 10;
    step_player(0, 1);
    EXPECT_EQ(pl.rotation, 0) << "3 + 1 gives 0";
}

TEST_F(PlayLoop, GravityByLevel)
{
    struct CASE { int level; int delay; };
    static const CASE cases[] = {{0, 54}, {3, 30}, {9, 7}, {14, 1}, {15, 1}, {40, 1}};
    for (const CASE &k : cases) {
        players[0].level = k.level;
        players[0].piece_y = -2;
        reset_ticks();
        std::vector<int> falls;
        for (int t = 1; t <= 3 * k.delay; t++) {
            int y = players[0].piece_y;
            run_tick();
            if (players[0].piece_y != y)
                falls.push_back(t);
        }
        EXPECT_EQ(falls, (std::vector<int>{k.delay, 2 * k.delay, 3 * k.delay})) << "level " << k.level;
    }
}

TEST_F(PlayLoop, SoftDropWaitsThirtyTicksAfterALock)
{
    players[0].y_speed = 2;
    players[0].piece_y = 15;   // square rows 16 and 17: four steps to the floor
    hold(K_DOWN, true);
    std::vector<int> steps;
    int lock_tick = 0;
    for (int t = 1; t <= 50; t++) {
        int y = players[0].piece_y;
        int locked = players[0].cells[4][21];
        run_tick();
        if (players[0].cells[4][21] != locked)
            lock_tick = t;
        else if (players[0].piece_y != y)
            steps.push_back(t);
    }
    // Steps every two ticks, the lock on the step after the last, then
    // 30 + y_speed ticks before the new piece is pushed again.
    ASSERT_EQ(lock_tick, 10);
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 6, 8, 10 + 32, 10 + 34, 10 + 36, 10 + 38, 10 + 40}));
}

// Rows 22 - full .. 21 full but for column 0; the rows above up to row 18
// have a second gap, so a bar dropped into column 0 completes exactly full rows.
void build_well(int full)
{
    clear_grid(0);
    for (int r = 18; r < FIELD_ROWS; r++)
        for (int c = 1; c < FIELD_COLUMNS; c++)
            if (r >= FIELD_ROWS - full || c != 5)
                players[0].cells[c][r] = 3;
}

// The upright bar resting at the bottom of column 0 of that well, locked by a gravity step.
void drop_bar_into_well(int full)
{
    build_well(full);
    PLAYER_STATE &pl = players[0];
    pl.piece = 0;
    pl.rotation = 1;
    pl.piece_x = -1;
    pl.piece_y = 18;
    tick_counters[0].tick_gravity = 1000;
    step_player(0, 1);
}

TEST_F(PlayLoop, LockScoresClearedRows)
{
    struct CASE { int rows; int points; };
    static const CASE cases[] = {{0, 0}, {1, 10}, {2, 30}, {3, 60}, {4, 200}};
    for (const CASE &k : cases) {
        PLAYER_STATE &pl = players[0];
        pl.score = 1000;
        pl.lines_done = 7;
        pl.lines_left = 10;
        pl.level = 2;
        pl.next_piece = 4;
        drop_bar_into_well(k.rows);
        EXPECT_EQ(pl.score, 1000 + k.points) << k.rows << " rows";
        EXPECT_EQ(pl.lines_done, 7 + k.rows);
        EXPECT_EQ(pl.lines_left, 10 - k.rows);
        EXPECT_EQ(pl.level, 2) << "the level does not change below ten rows";
        EXPECT_EQ(pl.piece, 4) << "the next piece comes in";
        EXPECT_EQ(pl.piece_x, 3);
        EXPECT_EQ(pl.piece_y, -2);
        EXPECT_EQ(pl.rotation, 0);
        EXPECT_EQ(tick_counters[0].tick_drop.load(), -30);
        EXPECT_EQ(tick_counters[0].tick_gravity.load(), 0);
        EXPECT_EQ(pl.playing, 1);
    }
}

TEST_F(PlayLoop, LinesLeftCarriesOverOneLevel)
{
    PLAYER_STATE &pl = players[0];
    pl.lines_left = 2;
    pl.level = 14;
    drop_bar_into_well(4);
    EXPECT_EQ(pl.lines_left, 8);
    EXPECT_EQ(pl.level, 15) << "one level, not two; above 14 the number keeps rising";
}

TEST_F(PlayLoop, LevelUpChangesThePictureWhenAsked)
{
    for (int change : {0, -1}) {
        change_background = change;
        prepare_background(1, 0, 0);
        int before = background_index;
        PLAYER_STATE &pl = players[0];
        pl.lines_left = 1;
        pl.next_piece = 2;
        tick_counters[0].tick_left = 17;
        clear_bitmap(screen);
        drop_bar_into_well(1);
        if (change == 0) {
            EXPECT_EQ(background_index, before);
            continue;
        }
        EXPECT_EQ(background_index, (before + 1) % 7);
        int r, g, b;
        picture_colour(background_index, &r, &g, &b);
        EXPECT_TRUE(is_pixel_near(screen, 5, 5, r, g, b, 12)) << "the screen shows the next picture";
        EXPECT_EQ(tick_counters[0].tick_left.load(), 17) << "the rebuild's time does not count";
        for (int c = 0; c < FIELD_COLUMNS; c++)
            for (int row = 0; row < 3; row++)
                EXPECT_EQ(pl.cells[c][row], -1) << "the new piece is not left in the field";
        EXPECT_EQ(pl.shown[0][0], -2) << "every cell is drawn again";
    }
}

TEST_F(PlayLoop, TopOutEndsOnlyThatPlayer)
{
    setup_players(2, 0, 0);
    // Player 2's field is full up to row 1, but for column 0 so no row is complete.
    for (int r = 1; r < FIELD_ROWS; r++)
        for (int c = 1; c < FIELD_COLUMNS; c++)
            players[1].cells[c][r] = 6;
    players[1].piece = 2;
    players[1].piece_x = 3;
    players[1].piece_y = -2;   // the square, in rows -1 and 0, rests on row 1
    players[1].next_piece = 1;
    tick_counters[1].tick_gravity = 1000;
    step_player(1, 2);
    EXPECT_EQ(players[1].playing, 0);
    EXPECT_EQ(players[1].piece, 1);
    // The next piece (shape 1 at (3, -2)) needs cell (4, 0), where the square
    // locked; it is shown over the field anyway, in its colour 2.
    EXPECT_EQ(players[1].cells[4][0], 2);
    EXPECT_EQ(players[1].cells[5][0], 4) << "the square's block beside it";
    EXPECT_EQ(players[0].playing, 1) << "the other player plays on";
    for (int t = 0; t < 100; t++)
        run_tick(2);
    EXPECT_EQ(players[0].playing, 1);
    EXPECT_GT(players[0].piece_y, -2);
}

TEST_F(PlayLoop, StepTakesAStaleCopyOfThePieceOutOfTheField)
{
    PLAYER_STATE &pl = players[0];
    pl.piece_y = 10;
    stamp_piece(0, pl.piece_x, pl.piece_y, pl.piece, pl.rotation);
    step_player(0, 1);
    int blocks = 0;
    for (int c = 0; c < FIELD_COLUMNS; c++)
        for (int r = 0; r < FIELD_ROWS; r++)
            blocks += pl.cells[c][r] >= 0;
    EXPECT_EQ(blocks, 0);
}

TEST_F(PlayLoop, TickCountersCopySaveAndReset)
{
    for (int t = 0; t < 7; t++)
        count_ticks();
    tick_counters[1].tick_drop = -30;
    PLAYER_TICKS saved[2];
    save_ticks(saved);
    reset_ticks();
    EXPECT_EQ(tick_counters[0].tick_gravity.load(), 0);
    EXPECT_EQ(tick_counters[1].tick_drop.load(), 0);
    restore_ticks(saved);
    EXPECT_EQ(tick_counters[0].tick_left.load(), 7);
    EXPECT_EQ(tick_counters[1].tick_rotate_ccw.load(), 7);
    EXPECT_EQ(tick_counters[1].tick_drop.load(), -30);
    EXPECT_TRUE(tick_counters[0].tick_left.is_lock_free());
}

} // namespace
