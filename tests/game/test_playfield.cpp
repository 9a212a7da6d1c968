// Field rules: piece tables, fit test, stamping, row removal and new-game set-up.
#include "playfield.h"
#include "playloop.h"
#include "settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Builds player p's field from text rows (bottom row last, '.' empty, a digit a block).
void set_rows(int p, const std::vector<std::string> &rows)
{
    // Emptying the field first lets the loop below skip '.' and leaves every row above the given
    // ones empty.
    clear_grid(p);
    // The rows are aligned to the floor: with 22 field rows, five strings fill rows 17 to 21. Each
    // string needs at least FIELD_COLUMNS characters, since its length is not checked.
    int first = FIELD_ROWS - (int)rows.size();
    for (size_t k = 0; k < rows.size(); k++)
        for (int c = 0; c < FIELD_COLUMNS; c++)
            if (rows[k][c] != '.')
                players[p].cells[c][first + (int)k] = rows[k][c] - '0';
}

// The reverse of set_rows for one row, so results can be compared as text. Any negative cell reads
// as '.', and colour 0 is a real block shown as '0'.
std::string row_text(int p, int r)
{
    std::string s;
    for (int c = 0; c < FIELD_COLUMNS; c++) {
        int v = players[p].cells[c][r];
        s += v < 0 ? '.' : (char)('0' + v);
    }
    return s;
}

// Counts by sign, because colour 0 is a block too; testing for nonzero would miss it.
int count_blocks(int p)
{
    int n = 0;
    for (int c = 0; c < FIELD_COLUMNS; c++)
        for (int r = 0; r < FIELD_ROWS; r++)
            n += players[p].cells[c][r] >= 0;
    return n;
}

// The box of a mask as four rows of four, X for a block.
std::string mask_picture(int mask)
{
    std::string s;
    // Bit i stands for box column i % 4 and box row i / 4, so a mask with bits 8 to 11 set gives
    // ".... .... XXXX ....". The space goes after each row but the last.
    for (int i = 0; i < 16; i++) {
        s += (mask & (1 << i)) ? 'X' : '.';
        if (i % 4 == 3 && i != 15)
            s += ' ';
    }
    return s;
}

// Gives each test freshly built tables and two empty fields. The player records are globals that
// outlive a test, so whatever one test leaves in the cells has to be wiped before the next.
class Playfield : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_tables();
        // With a resume pending, setup_players keeps the old game instead of drawing a new one, so
        // the new-game tests need this at 0.
        resume_pending = 0;
        clear_grid(0);
        clear_grid(1);
    }
};

TEST_F(Playfield, MasksDrawTheSevenPieces)
{
    // Indexed by shape, then rotation; the four groups of a picture are box rows 0 to 3 from the
    // top. Shape 2 looks the same in all four rotations.
    static const char *pictures[PIECE_COUNT][ROTATION_COUNT] = {
        {".... .... XXXX ....", ".X.. .X.. .X.. .X..", ".... XXXX .... ....", "..X. ..X. ..X. ..X."},
        {".... XXX. .X.. ....", ".X.. XX.. .X.. ....", ".X.. XXX. .... ....", ".X.. .XX. .X.. ...."},
        {".... .XX. .XX. ....", ".... .XX. .XX. ....", ".... .XX. .XX. ....", ".... .XX. .XX. ...."},
        {".... XXX. X... ....", "XX.. .X.. .X.. ....", "..X. XXX. .... ....", ".X.. .X.. .XX. ...."},
        {".... XXX. ..X. ....", ".X.. .X.. XX.. ....", "X... XXX. .... ....", ".XX. .X.. .X.. ...."},
        {".... .XX. XX.. ....", ".... .X.. .XX. ..X.", ".... .... .XX. XX..", "X... XX.. .X.. ...."},
        {".... XX.. .XX. ....", ".... ..X. .XX. .X..", ".... .... XX.. .XX.", ".... .X.. XX.. X..."},
    };
    // A shape's colour differs from its number in most cases, and the colour is what goes into the
    // cells: stamping shape 0 writes 5.
    static const int colours[PIECE_COUNT] = {5, 2, 4, 1, 0, 6, 3};
    for (int s = 0; s < PIECE_COUNT; s++) {
        EXPECT_EQ(piece_shapes[s].colour, colours[s]) << "shape " << s;
        for (int r = 0; r < ROTATION_COUNT; r++)
            EXPECT_EQ(mask_picture(piece_shapes[s].masks[r]), pictures[s][r])
                << "shape " << s << " rotation " << r;
    }
}

// Each rotation step turns the pieces with a fixed point a quarter turn
// clockwise on the screen (rows grow downwards).
TEST_F(Playfield, NextRotationIsAQuarterTurnClockwise)
{
    struct PIVOT { int shape; int twice_c; int twice_r; };
    // Centres are stored doubled so that one between cells stays an integer: shape 0 turns about
    // (1.5, 1.5), the others here about the middle of cell (1, 1). Shape 5 has no single centre:
    // its first two steps turn about cell (1, 2), but rotation 3 lies one row higher than that
    // turn would put it.
    static const PIVOT pivots[] = {{0, 3, 3}, {1, 2, 2}, {3, 2, 2}, {4, 2, 2}};
    for (const PIVOT &pv : pivots) {
        for (int r = 0; r < ROTATION_COUNT; r++) {
            int from = piece_shapes[pv.shape].masks[r];
            int turned = 0;
            for (int i = 0; i < 16; i++) {
                if (!(from & (1 << i)))
                    continue;
                int c2 = 2 * (i % 4), r2 = 2 * (i / 4);
                // For shape 0, rotation 0, the block at column 0, row 2 has c2 = 0 and r2 = 4,
                // giving nc2 = 3 - 1 = 2 and nr2 = 3 - 3 = 0: column 1, row 0, as in rotation 1.
                // Both results are even because the two pivot values are equal, so the halving
                // below is exact. Shapes turning about (1, 1) must have no block in box row 3, or
                // the column would go negative.
                int nc2 = pv.twice_c - (r2 - pv.twice_r);
                int nr2 = pv.twice_r + (c2 - pv.twice_c);
                turned |= 1 << ((nr2 / 2) * 4 + nc2 / 2);
            }
            EXPECT_EQ(turned, piece_shapes[pv.shape].masks[(r + 1) % 4])
                << "shape " << pv.shape << " rotation " << r;
        }
    }
}

TEST_F(Playfield, FallTableAndGravityDelays)
{
    static const int delays[] = {54, 45, 37, 30, 24, 19, 16, 12, 9, 7, 5, 4, 3, 2, 1};
    for (int level = 0; level < 15; level++)
        EXPECT_EQ(gravity_delay(level), delays[level]) << "level " << level;
    // Past the last table entry the delay stays at one tick, since the level number has no upper
    // limit in play.
    EXPECT_EQ(gravity_delay(15), 1);
    EXPECT_EQ(gravity_delay(1000), 1);
}

// The result is 0 for a fit and -1 for a clash. The side walls also count above the field, while
// the top edge itself blocks nothing.
TEST_F(Playfield, FitTest)
{
    struct CASE { const char *what; int piece, rotation, x, y; int expected; };
    // The position is that of the 4 by 4 box, not of the blocks. The upright bar is in box column
    // 1 for rotation 1 and box column 2 for rotation 3, so box column 8 puts it in column 9 or
    // column 10. The flat bar is in box row 2, so y = 19 rests on row 21.
    static const CASE cases[] = {
        {"new piece at row -2 sticks out above", 0, 0, 3, -2, 0},
        {"square at row -2", 2, 0, 3, -2, 0},
        {"whole box above the field", 1, 2, 3, -4, 0},
        {"bar upright with box at column -1", 0, 1, -1, 5, 0},
        {"bar upright with box at column -2", 0, 1, -2, 5, -1},
        {"bar upright at column 8 reaches column 9", 0, 1, 8, 5, 0},
        {"bar upright at column 9 reaches column 10", 0, 1, 9, 5, -1},
        {"block above the field in column -1", 0, 1, -2, -6, -1},
        {"block above the field in column 10", 0, 3, 8, -6, -1},
        {"flat bar on the bottom row", 0, 0, 0, 19, 0},
        {"flat bar below the bottom row", 0, 0, 0, 20, -1},
        {"into the settled block at (5, 21)", 1, 2, 3, 20, -1},
        {"next to the settled block", 1, 2, 6, 20, 0},
    };
    // The only settled block. Shape 1 in rotation 2 at (3, 20) covers columns 3 to 5 of row 21 and
    // hits it; at x = 6 it covers columns 6 to 8 and misses.
    players[0].cells[5][21] = 3;
    for (const CASE &k : cases)
        EXPECT_EQ(test_piece_fits(0, k.x, k.y, k.piece, k.rotation), k.expected) << k.what;
    EXPECT_EQ(test_piece_fits(1, 3, 20, 1, 2), 0) << "the other field is empty";
}

TEST_F(Playfield, StampAndEraseTouchOnlyCellsInsideTheField)
{
    // Shape 0 upright with its box at column -1 and row -2: blocks at column 0,
    // rows -2 to 1; only rows 0 and 1 are in the field.
    stamp_piece(0, -1, -2, 0, 1);
    EXPECT_EQ(count_blocks(0), 2);
    EXPECT_EQ(players[0].cells[0][0], 5);
    EXPECT_EQ(players[0].cells[0][1], 5);
    // Sticking out on the right and below.
    stamp_piece(0, 8, 20, 1, 0);   // blocks (8..10, 21) and (9, 22)
    // Two blocks from the first stamp plus (8, 21) and (9, 21); column 10 and row 22 are dropped.
    EXPECT_EQ(count_blocks(0), 4);
    EXPECT_EQ(row_text(0, 21), "........22");
    // Stamping overwrites, erasing empties whatever was there.
    players[0].cells[4][10] = 6;
    // The square's box at (3, 8) puts blocks in columns 4 and 5, rows 9 and 10, so it lands on the
    // 6 just written. That 6 is lost: erasing leaves -1 and does not bring it back.
    stamp_piece(0, 3, 8, 2, 0);
    EXPECT_EQ(players[0].cells[4][10], 4);
    erase_piece(0, 3, 8, 2, 0);
    EXPECT_EQ(players[0].cells[4][10], -1);
    EXPECT_EQ(count_blocks(1), 0);
}

TEST_F(Playfield, ClearFullLines)
{
    struct CASE {
        const char *what;
        std::vector<std::string> before;
        int removed;
        std::vector<std::string> after;   // the bottom rows afterwards
    };
    static const CASE cases[] = {
        {"four full rows under a partial one",
         {"1..2......", "0123456012", "1111111111", "2222222222", "3333333333"},
         4, {"..........", "1..2......"}},
        {"two full rows around a partial one keep the order between",
         {"4.........", "5555555555", "...6......", "6666666666", "7.7......."},
         2, {"4.........", "...6......", "7.7......."}},
        {"nine blocks and a gap stay",
         {"012345601.", "0123456012"}, 1, {"..........", "012345601."}},
        {"nothing full", {"0.0.0.0.0."}, 0, {"0.0.0.0.0."}},
    };
    for (const CASE &k : cases) {
        set_rows(0, k.before);
        EXPECT_EQ(clear_full_lines(0), k.removed) << k.what;
        // The expected rows are aligned to the floor as well, and every row above them must be
        // empty. In the first case the partial row starts at row 17 and ends four rows lower, at
        // row 21.
        int first = FIELD_ROWS - (int)k.after.size();
        for (size_t j = 0; j < k.after.size(); j++)
            EXPECT_EQ(row_text(0, first + (int)j), k.after[j]) << k.what << ", row " << first + j;
        for (int r = 0; r < first; r++)
            EXPECT_EQ(row_text(0, r), "..........") << k.what << ", row " << r;
    }
}

TEST_F(Playfield, RemoveLineMovesRowsAboveDown)
{
    // One block per row, with a column and colour that depend on the row, so a row copied from the
    // wrong place shows up. Row 9 has colour 2 in column 9, which must be found in row 10
    // afterwards.
    for (int r = 0; r < FIELD_ROWS; r++)
        players[0].cells[r % FIELD_COLUMNS][r] = r % 7;
    remove_line(0, 10);
    for (int r = 1; r <= 10; r++)
        EXPECT_EQ(players[0].cells[(r - 1) % FIELD_COLUMNS][r], (r - 1) % 7) << "row " << r;
    EXPECT_EQ(row_text(0, 0), "..........");
    EXPECT_EQ(players[0].cells[11 % FIELD_COLUMNS][11], 11 % 7) << "rows below stay";
    players[0].cells[3][0] = 2;
    remove_line(0, 0);
    EXPECT_EQ(row_text(0, 0), "..........");
    // The 0 here is a block of colour 0, the one that began in row 0 and was moved down by the
    // first removal; an empty cell would be -1.
    EXPECT_EQ(players[0].cells[0][1], 0) << "removing row 0 only empties row 0";
}

// The numbers setup_players draws, in its order: both records' two pieces,
// then the junk rows, top row first.
struct EXPECTED_GAME {
    int pieces[2][2];
    int cells[FIELD_COLUMNS][FIELD_ROWS];
};

// Rebuilds the expected game by making the same random() calls in the same order from the same
// seed. One call more or less, or in another place, shifts every later value. There is a single
// set of junk cells because both players get the same rows.
EXPECTED_GAME draw_expected_game(unsigned seed, int height)
{
    EXPECTED_GAME g;
    srandom(seed);
    for (int p = 0; p < 2; p++) {
        g.pieces[p][0] = (int)(random() % 7);
        g.pieces[p][1] = (int)(random() % 7);
    }
    for (int c = 0; c < FIELD_COLUMNS; c++)
        for (int r = 0; r < FIELD_ROWS; r++)
            g.cells[c][r] = -1;
    for (int r = FIELD_ROWS - height; r < FIELD_ROWS; r++) {
        int n = 0;
        // The count is tested before the draw, so after the ninth block the row makes no further
        // calls and keeps at least one gap. An empty column uses one number, a block two: one to
        // decide on it and one for its colour.
        for (int c = 0; c < FIELD_COLUMNS && n <= 8; c++)
            if (random() & 3) {
                g.cells[c][r] = (int)(random() % 7);
                n++;
            }
    }
    return g;
}

TEST_F(Playfield, NewGameDrawsPiecesAndJunkInOrderForBothPlayers)
{
    for (int height : {0, 1, 14}) {
        for (unsigned seed = 1; seed <= 20; seed++) {
            EXPECTED_GAME g = draw_expected_game(seed, height);
            players[0].cells[2][2] = 5;   // leftovers of the last game go
            // Seeding again is needed because draw_expected_game has used up numbers from this
            // sequence.
            srandom(seed);
            setup_players(2, 7, height);
            for (int p = 0; p < 2; p++) {
                const PLAYER_STATE &pl = players[p];
                EXPECT_EQ(pl.piece, g.pieces[p][0]);
                EXPECT_EQ(pl.next_piece, g.pieces[p][1]);
                EXPECT_EQ(pl.playing, 1);
                EXPECT_EQ(pl.score, 0);
                EXPECT_EQ(pl.level, 7);
                EXPECT_EQ(pl.lines_done, 0);
                EXPECT_EQ(pl.lines_left, 10);
                EXPECT_EQ(pl.piece_x, 3);
                EXPECT_EQ(pl.piece_y, -2);
                EXPECT_EQ(pl.rotation, 0);
                for (int c = 0; c < FIELD_COLUMNS; c++)
                    for (int r = 0; r < FIELD_ROWS; r++) {
                        ASSERT_EQ(pl.cells[c][r], g.cells[c][r])
                            << "height " << height << " seed " << seed << " player " << p << " cell " << c << "," << r;
                        ASSERT_EQ(pl.shown[c][r], -1);
                    }
            }
            // Looking at player 0 is enough, as both fields have just been compared with the same
            // expected cells.
            for (int r = 0; r < FIELD_ROWS; r++) {
                int n = 0;
                for (int c = 0; c < FIELD_COLUMNS; c++)
                    n += players[0].cells[c][r] >= 0;
                EXPECT_LE(n, 9) << "a junk row is never full";
                if (r < FIELD_ROWS - height) {
                    EXPECT_EQ(n, 0);
                }
            }
        }
    }
}

TEST_F(Playfield, LayoutAndKeysByPlayerCount)
{
    // The codes within each set all differ, so two keys swapped on the way into the record would
    // be noticed. The order is left, right, down, anticlockwise, clockwise.
    one_player_keys = {82, 83, 85, 1, 19};
    two_player_keys[0] = {6, 8, 7, 2, 20};
    two_player_keys[1] = {30, 31, 32, 33, 34};
    setup_players(1, 0, 0);
    EXPECT_EQ(players[0].field_x, 225);
    EXPECT_EQ(players[0].field_y, 31);
    EXPECT_EQ(players[0].box_x, 55);
    EXPECT_EQ(players[0].box_y, 31);
    EXPECT_EQ(players[0].key_left, 82);
    EXPECT_EQ(players[0].key_right, 83);
    EXPECT_EQ(players[0].key_down, 85);
    EXPECT_EQ(players[0].key_rotate_ccw, 1);
    EXPECT_EQ(players[0].key_rotate_cw, 19);
    EXPECT_EQ(players[0].playing, 1);
    EXPECT_EQ(players[1].playing, 0) << "player 2 sits out a one-player game";

    setup_players(2, 0, 0);
    // Same order as got below: field position, box position, then the five keys. The two boxes
    // share x = 263 and are stacked, at y = 31 and y = 259.
    const int expected[2][9] = {{36, 31, 263, 31, 6, 8, 7, 2, 20},
                                {413, 31, 263, 259, 30, 31, 32, 33, 34}};
    for (int p = 0; p < 2; p++) {
        const PLAYER_STATE &pl = players[p];
        int got[9] = {pl.field_x, pl.field_y, pl.box_x, pl.box_y, pl.key_left,
                      pl.key_right, pl.key_down, pl.key_rotate_ccw, pl.key_rotate_cw};
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(got[i], expected[p][i]) << "player " << p << " value " << i;
        EXPECT_EQ(pl.playing, 1);
    }
}

TEST_F(Playfield, ResumeKeepsTheGameAndRefreshesLayoutAndKeys)
{
    two_player_keys[0] = {6, 8, 7, 1, 19};
    two_player_keys[1] = {82, 83, 85, 68, 69};
    srandom(5);
    setup_players(2, 3, 6);
    players[0].score = 230;
    players[0].lines_left = 3;
    players[0].piece_y = 9;
    players[1].playing = 0;   // topped out before the suspension
    players[0].x_speed = 7;
    // Copied after the edits above, so the score, speed and topped-out state of a game in progress
    // are part of what must survive.
    PLAYER_STATE before[2] = {players[0], players[1]};

    resume_pending = -1;
    two_player_keys[0].key_left = 40;   // redefined while suspended
    players[0].shown[4][4] = 3;
    srandom(9);
    // Notes what seed 9 yields first. After seeding again and resuming, the next number must still
    // be that one, which shows that nothing was drawn in between.
    long first_number = random();
    srandom(9);
    // The -1 for level and height must not reach the records; the comparison below expects level 3
    // and the old junk rows.
    setup_players(2, -1, -1);
    EXPECT_EQ(random(), first_number) << "a resume draws no random numbers";
    EXPECT_EQ(players[0].key_left, 40);
    for (int p = 0; p < 2; p++) {
        PLAYER_STATE want = before[p];
        // Taken from the record under test, so this comparison cannot judge key_left; the check
        // for 40 above does that for player 0.
        want.key_left = players[p].key_left;
        for (int c = 0; c < FIELD_COLUMNS; c++)
            for (int r = 0; r < FIELD_ROWS; r++)
                want.shown[c][r] = -1;
        // Comparing whole records also covers fields not named here, so a resume that changes any
        // other one fails.
        EXPECT_EQ(memcmp(&want, &players[p], sizeof want), 0) << "player " << p;
    }
}

} // namespace
