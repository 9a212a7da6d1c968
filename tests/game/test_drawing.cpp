// Drawing of the game screen on memory bitmaps: pictures, frames, darkened panels, info boxes, changed cells, logo.
#include "drawing.h"
#include "game_fixture.h"
#include "playfield.h"
#include "playloop.h"
#include "settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Checks the game screen pixel by pixel at each of four colour depths. Every test gets a fresh
// memory game, puts the game's globals into a known state, calls the drawing code and compares
// single pixels with the fixture's flat colours. Tolerances absorb JPEG loss, blending and the
// coarse channels of 15 and 16 bits; where pixels are copied or plain white, the match is exact.
// The order inside a test matters, because players, translucency and picture number are read when
// the background is prepared.
class Drawing : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        set_up_memory_game(GetParam());
        alpha_level = 119;
        resume_pending = 0;
        // A fixed seed makes whatever is drawn from random() the same in every run.
        srandom(3);
    }
    void TearDown() override { tear_down_memory_game(); }
};

bool is_white(BITMAP *bmp, int x, int y)
{
    // Zero tolerance works at 15 and 16 bits too, since Allegro expands a full five- or six-bit
    // channel to 255.
    return is_pixel_near(bmp, x, y, 255, 255, 255, 0);
}

// A one-pixel white outline from (x1, y1) to (x2, y2), with no white just inside.
void expect_frame(BITMAP *bmp, int x1, int y1, int x2, int y2, const char *what)
{
    for (int x = x1; x <= x2; x += 7) {
        EXPECT_TRUE(is_white(bmp, x, y1)) << what << " top at " << x;
        EXPECT_TRUE(is_white(bmp, x, y2)) << what << " bottom at " << x;
    }
    for (int y = y1; y <= y2; y += 7) {
        EXPECT_TRUE(is_white(bmp, x1, y)) << what << " left at " << y;
        EXPECT_TRUE(is_white(bmp, x2, y)) << what << " right at " << y;
    }
    // The steps of 7 can miss the far corner: from 224 to 415 the last x tried is 413.
    EXPECT_TRUE(is_white(bmp, x2, y2)) << what << " corner";
    EXPECT_FALSE(is_white(bmp, x1 + 1, y1 + 1)) << what << " inside";
    EXPECT_FALSE(is_white(bmp, x1 - 1, y1 + 9)) << what << " outside";
}

TEST_P(Drawing, FramesAndPanelsForOneAndTwoPlayers)
{
    struct LAYOUT { int players; int field_x, field_y, box_x, box_y; };
    // A field is 190 x 418, ten by 22 cells of 19 pixels. Two players have their fields at the
    // sides and their boxes one above the other between them.
    static const LAYOUT layouts[] = {
        {1, 225, 31, 55, 31}, {2, 36, 31, 263, 31}, {2, 413, 31, 263, 259},
    };
    for (int count : {1, 2}) {
        setup_players(count, 0, 0);
        prepare_background(count, 0, 0);
        int r, g, b;
        // Which picture was loaded is not known beforehand, so the expected colour comes from the
        // index the game chose.
        picture_colour(background_index, &r, &g, &b);
        EXPECT_TRUE(is_pixel_near(background_picture, 5, 470, r, g, b, 12)) << "the picture outside the panels";
        for (const LAYOUT &l : layouts) {
            if (l.players != count)
                continue;
            // The outline lies just outside the panel: a field at x 225 covers 225 to 414, so its
            // frame is at 224 and 415.
            expect_frame(background_picture, l.field_x - 1, l.field_y - 1, l.field_x + 190, l.field_y + 418, "field frame");
            expect_frame(background_picture, l.box_x - 1, l.box_y - 1, l.box_x + 114, l.box_y + 190, "box frame");
            // Darkened by 119 / 255 inside the field (an empty cell) and the box (below its texts).
            int dr = r * 119 / 255, dg = g * 119 / 255, db = b * 119 / 255;
            // This point is in column 5, row 10, well below the new piece at the top. A channel of
            // 200 should come out near 200 * 119 / 255 = 93.
            EXPECT_TRUE(is_pixel_near(background_picture, l.field_x + 100, l.field_y + 200, dr, dg, db, 12));
            EXPECT_TRUE(is_pixel_near(background_picture, l.box_x + 5, l.box_y + 185, dr, dg, db, 12));
        }
    }
}

TEST_P(Drawing, DarkeningFollowsTheTranslucencyLevel)
{
    setup_players(1, 0, 0);
    for (int alpha : {0, 255, 119}) {
        alpha_level = alpha;
        background_index = 4;   // the next load is picture 5
        prepare_background(1, 0, 0);
        int r, g, b;
        picture_colour(5, &r, &g, &b);
        int dr = r * alpha / 255, dg = g * alpha / 255, db = b * alpha / 255;
        // The two panels hold the darkened picture without blocks or texts, so every sampled pixel
        // must match. Picture 5 is 250 in each channel: level 0 gives 0, 119 gives 116 and 255
        // leaves 250.
        for (BITMAP *panel : {players[0].field_back, players[0].box_back})
            for (int y = 0; y < panel->h; y += 37)
                for (int x = 0; x < panel->w; x += 29)
                    ASSERT_TRUE(is_pixel_near(panel, x, y, dr, dg, db, 12)) << "alpha " << alpha << " at " << x << "," << y;
    }
}

TEST_P(Drawing, ChangedCellsOnly)
{
    setup_players(1, 0, 0);
    prepare_background(1, 0, 0);
    PLAYER_STATE &pl = players[0];
    // Takes the falling piece out of the grid and then makes the shown grid equal to it, so the
    // only differences are those made below.
    erase_piece(0, pl.piece_x, pl.piece_y, pl.piece, pl.rotation);
    copy_grid_to_shown(0);
    clear_to_color(screen, makecol(0, 0, 0));
    // Grids are indexed column first, then row: this is column 2, row 20, drawn from x 225 + 38 =
    // 263 and y 31 + 380 = 411.
    pl.cells[2][20] = 3;    // a new block
    pl.shown[7][5] = 1;     // a block that went away
    // An unchanged block: painted over on the screen, it must stay painted over.
    pl.cells[0][0] = 6;
    pl.shown[0][0] = 6;
    draw_changed_cells(screen, 0);
    int r, g, b;
    block_colour(3, &r, &g, &b);
    EXPECT_TRUE(is_pixel_near(screen, 225 + 19 * 2 + 9, 31 + 19 * 20 + 9, r, g, b, 8));
    EXPECT_TRUE(is_pixel_near(screen, 225 + 19 * 2, 31 + 19 * 20, r, g, b, 8));
    EXPECT_TRUE(is_pixel_near(screen, 225 + 19 * 2 + 18, 31 + 19 * 20 + 18, r, g, b, 8));
    // x 282 is the first pixel of column 3, one past the block's last at 281.
    EXPECT_TRUE(is_pixel_near(screen, 225 + 19 * 2 + 19, 31 + 19 * 20 + 9, 0, 0, 0, 0)) << "only that cell";
    int pr, pg, pb;
    // The panel has no screen offset: its pixel (137, 99) belongs at (362, 130) on the screen.
    read_pixel(pl.field_back, 19 * 7 + 4, 19 * 5 + 4, &pr, &pg, &pb);
    EXPECT_TRUE(is_pixel_near(screen, 225 + 19 * 7 + 4, 31 + 19 * 5 + 4, pr, pg, pb, 0)) << "an emptied cell shows the panel";
    EXPECT_TRUE(is_pixel_near(screen, 225 + 5, 31 + 5, 0, 0, 0, 0)) << "an unchanged cell is left alone";

    // After fill_shown_grid(-2) every cell is drawn, empty ones from the panel.
    clear_to_color(screen, makecol(0, 0, 0));
    // FORCE_REDRAW equals no value a cell can hold, so each cell counts as changed.
    fill_shown_grid(0, FORCE_REDRAW);
    draw_changed_cells(screen, 0);
    // The last pixel of the last cell. The picture is flat, so the panel colour read at another
    // cell serves here too.
    EXPECT_TRUE(is_pixel_near(screen, 225 + 19 * 9 + 18, 31 + 19 * 21 + 18, pr, pg, pb, 0));
    block_colour(6, &r, &g, &b);
    EXPECT_TRUE(is_pixel_near(screen, 225 + 5, 31 + 5, r, g, b, 8));
}

// Bounding box of the pixels of one colour inside an area of a bitmap.
void find_colour(BITMAP *bmp, int x0, int y0, int w, int h, int r, int g, int b,
                 int *left, int *top, int *right, int *bottom)
{
    *left = *top = 100000;
    *right = *bottom = -1;
    // Results are relative to the area's corner and inclusive. If nothing matches, left and top
    // stay 100000 and right and bottom -1, which no expected box equals.
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            if (is_pixel_near(bmp, x, y, r, g, b, 8)) {
                *left = std::min(*left, x - x0);
                *top = std::min(*top, y - y0);
                *right = std::max(*right, x - x0);
                *bottom = std::max(*bottom, y - y0);
            }
}

TEST_P(Drawing, NextPieceInTheInfoBox)
{
    struct CASE { int shape; int left, top, right, bottom; };
    // Pieces are centred in the 114-pixel box: four blocks take 76, leaving (114 - 76) / 2 = 19;
    // two take 38, leaving 38; three take 57, leaving 28 after rounding down.
    static const CASE cases[] = {
        {0, 19, 67, 19 + 76 - 1, 67 + 18},     // a row of four
        {2, 38, 57, 38 + 37, 57 + 37},         // the square
        {1, 28, 57, 28 + 56, 57 + 37},         // no shift for the others
    };
    setup_players(1, 0, 0);
    for (const CASE &k : cases) {
        players[0].next_piece = k.shape;
        prepare_background(1, 0, 0);
        int r, g, b, left, top, right, bottom;
        block_colour(piece_shapes[k.shape].colour, &r, &g, &b);
        // The search stops at height 110, above the text lines that begin at 120.
        find_colour(background_picture, 55, 31, 114, 110, r, g, b, &left, &top, &right, &bottom);
        EXPECT_EQ(left, k.left) << "shape " << k.shape;
        EXPECT_EQ(top, k.top) << "shape " << k.shape;
        EXPECT_EQ(right, k.right) << "shape " << k.shape;
        EXPECT_EQ(bottom, k.bottom) << "shape " << k.shape;
    }
}

TEST_P(Drawing, InfoBoxTexts)
{
    setup_players(2, 0, 0);
    players[1].score = 1234;
    prepare_background(2, 0, 0);
    // Each text line has white pixels around the box's centre line, and none
    // between the lines.
    for (int line_y : {5, 120, 136, 152, 168}) {
        int whites = 0;
        for (int y = line_y; y < line_y + 8; y++)
            for (int x = 1; x < 113; x++)
                whites += is_white(background_picture, 263 + x, 259 + y);
        EXPECT_GT(whites, 10) << "line at " << line_y;
    }
    int stray = 0;
    for (int x = 1; x < 113; x++)
        stray += is_white(background_picture, 263 + x, 259 + 100);
    EXPECT_EQ(stray, 0);
    // The text is the record's: "Score = 1234" is wider than "Score = 0".
    auto width_of_line = [](int box_x, int box_y, int line_y) {
        // A line without white gives -1 - 200 = -201, so a missing text can't pass for the wider
        // one.
        int left = 200, right = -1;
        for (int y = line_y; y < line_y + 8; y++)
            for (int x = 1; x < 113; x++)
                if (is_white(background_picture, box_x + x, box_y + y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    EXPECT_GT(width_of_line(263, 259, 152), width_of_line(263, 31, 152));
}

TEST_P(Drawing, PictureOrder)
{
    // Picture 6 is the last, so the next load must wrap round to 0, while a reload keeps the
    // index.
    background_index = 6;
    load_next_background();
    EXPECT_EQ(background_index, 0);
    int r, g, b;
    picture_colour(0, &r, &g, &b);
    EXPECT_TRUE(is_pixel_near(background_picture, 320, 240, r, g, b, 12));
    reload_background();
    EXPECT_EQ(background_index, 0);
    // With -1 there is no picture to follow, so any of the seven is accepted.
    background_index = -1;
    load_next_background();
    EXPECT_GE(background_index, 0);
    EXPECT_LT(background_index, 7);
    picture_colour(background_index, &r, &g, &b);
    EXPECT_TRUE(is_pixel_near(background_picture, 320, 240, r, g, b, 12));

    // On resume the suspended game's picture comes back.
    setup_players(1, 0, 0);
    resume_background = 4;
    // The -1 as last argument asks for a resume, which takes the picture from resume_background
    // instead of the next in order.
    prepare_background(1, 0, -1);
    EXPECT_EQ(background_index, 4);
    background_index = -1;
    resume_background = -1;
    reload_background();
    EXPECT_GE(background_index, 0);
}

TEST_P(Drawing, PausedFieldKeepsTheScreenAndFinishedFieldShowsItsCells)
{
    setup_players(2, 0, 0);
    players[1].playing = 0;
    players[1].cells[4][21] = 2;
    fill_shown_grid(0, FORCE_REDRAW);
    fill_shown_grid(1, FORCE_REDRAW);
    // This green is in none of the pictures, so finding it in the background proves a copy from
    // the screen.
    clear_to_color(screen, makecol(10, 250, 10));
    // With -1 as second argument the field still in play is copied from the screen, while the
    // finished one is redrawn from its cells.
    prepare_background(2, -1, 0);
    EXPECT_TRUE(is_pixel_near(background_picture, 36 + 100, 31 + 300, 10, 250, 10, 8)) << "playing field from the screen";
    int r, g, b;
    block_colour(2, &r, &g, &b);
    EXPECT_TRUE(is_pixel_near(background_picture, 413 + 19 * 4 + 9, 31 + 19 * 21 + 9, r, g, b, 8)) << "finished field";
    EXPECT_FALSE(is_pixel_near(background_picture, 413 + 100, 31 + 200, 10, 250, 10, 8));
}

TEST_P(Drawing, TitleLogoOverItsDarkenedBox)
{
    clear_to_color(screen, makecol(200, 200, 200));
    BITMAP *dest = create_bitmap(640, 480);
    clear_to_color(dest, makecol(200, 200, 200));
    // The logo's box is halved whatever this level is. 51 differs clearly from half, so the check
    // at the end can tell which blender is active.
    alpha_level = 51;
    draw_title_logo(dest);
    // Logo 100 x 40 at x = 320 - 50 = 270, y 15; its box 140 x 60 from (250, 5).
    EXPECT_TRUE(is_pixel_near(dest, 255, 10, 100, 100, 100, 8)) << "the box halves the picture";
    EXPECT_TRUE(is_pixel_near(dest, 249, 10, 200, 200, 200, 8)) << "left of the box";
    EXPECT_TRUE(is_pixel_near(dest, 389, 64, 100, 100, 100, 8)) << "the box's far corner";
    EXPECT_TRUE(is_pixel_near(dest, 390, 65, 200, 200, 200, 8));
    // The logo's first ten columns are masked, so white starts at 270 + 10 = 280; its last pixel
    // is at (369, 54).
    EXPECT_TRUE(is_white(dest, 280, 15)) << "the logo";
    EXPECT_TRUE(is_white(dest, 369, 54));
    EXPECT_TRUE(is_pixel_near(dest, 272, 30, 100, 100, 100, 8)) << "the logo's masked part shows the box";
    // The settings' blender is back: black drawn at 51 over 200 leaves 200 * 204 / 255.
    BITMAP *black = create_bitmap(4, 4);
    clear_to_color(black, 0);
    // draw_trans_sprite uses whichever blender is current, so drawing black shows what
    // draw_title_logo left set.
    draw_trans_sprite(dest, black, 0, 400);
    EXPECT_TRUE(is_pixel_near(dest, 1, 401, 160, 160, 160, 8));
    destroy_bitmap(black);
    destroy_bitmap(dest);
}

TEST_P(Drawing, MissingPictureIsFatal)
{
    // The statement runs in a child process, so the exit does not end the test run. The relative
    // name works because set-up moved into the temporary folder.
    EXPECT_EXIT(
        {
            remove("pictures.dat");
            load_next_background();
        },
        ::testing::ExitedWithCode(1), "");
}

// Runs every test once per depth, with names ending in 15bits, 16bits and so on.
INSTANTIATE_TEST_SUITE_P(Depths, Drawing, ::testing::Values(15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "bits"; });

} // namespace
