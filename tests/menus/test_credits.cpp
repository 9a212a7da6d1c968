// The credits' text structure, the band's brightness ramp, star updates and fading streaks.
#include <allegro.h>
#include <gtest/gtest.h>
#include <string.h>

#include <cmath>

#include "credits.h"

TEST(CreditsText, HasItsLinesHeadingsAndEnd)
{
    int n = 0;
    while (credits_lines[n][0] != 0)
        n++;
    EXPECT_EQ(n, 133);
    EXPECT_STREQ(credits_lines[0], "Z E L T O   1 . 0 1");
    EXPECT_STREQ(credits_lines[5], "S t a r r i n g");
    EXPECT_STREQ(credits_lines[6], "_______");
    EXPECT_STREQ(credits_lines[12], "L i b r a r y   P r o v i d e r s");
    EXPECT_EQ(strlen(credits_lines[13]), 16u);
    EXPECT_STREQ(credits_lines[20], "S p e c i a l   t h a n k s    t o");
    EXPECT_STREQ(credits_lines[32], "T h a n k s   to");
    EXPECT_STREQ(credits_lines[39], "W o r d s   F r o m   t h e   A ut h o r");
    EXPECT_STREQ(credits_lines[51], "D i s c l a i m e r");
    EXPECT_STREQ(credits_lines[60], "P e r f o r m e r s");
    EXPECT_STREQ(credits_lines[63], "by");
    EXPECT_STREQ(credits_lines[120], "Orignally by");
    EXPECT_STREQ(credits_lines[121], "Six Dialogs");   // the last performer closes the section
    EXPECT_STREQ(credits_lines[132], "T H E   E N D");
    // Blank lines are a single space, so every line but the end has a glyph row.
    for (int i : {1, 2, 3, 4, 10, 11, 18, 19, 30, 31, 37, 38, 49, 50, 58, 59, 122, 123, 124, 127, 131})
        EXPECT_STREQ(credits_lines[i], " ") << "line " << i;
}

TEST(CreditsText, BrightnessRampOverTheBand)
{
    BITMAP band = {};
    band.h = 280;
    const struct { int y, level; } cases[] = {
        {0, 10}, {100, 63}, {101, 63}, {159, 63}, {160, 63}, {200, 37}, {259, 0}, {260, 0}, {279, 0}, {-21, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compute_text_brightness(&band, c.y), c.level) << "y " << c.y;
}

TEST(Stars, RespawnOnlyWhenHeadAndTailArePast400)
{
    build_star_tables();
    stars[0].radius = 401;
    stars[0].tail_radius = 400;
    stars[0].speed = 2;
    move_stars();
    EXPECT_FLOAT_EQ(stars[0].radius, 403);   // moved on, not respawned
    EXPECT_FLOAT_EQ(stars[0].tail_radius, 403 - 12);
    EXPECT_FLOAT_EQ(stars[0].speed, 2.125f);
    EXPECT_EQ(stars[0].colour, 9);           // 1 + 4 x 2.125, truncated

    stars[1].radius = 401;
    stars[1].tail_radius = 401;
    stars[1].speed = 5;
    move_stars();
    EXPECT_LT(stars[1].radius, 326);         // respawned within 325 and advanced by 1
    EXPECT_FLOAT_EQ(stars[1].speed, 1.0625f);
}

TEST(Stars, TablesUseTheCreditsDegree)
{
    build_star_tables();
    EXPECT_FLOAT_EQ(sin_table[0], 0.0f);
    EXPECT_FLOAT_EQ(cos_table[0], 1.0f);
    EXPECT_FLOAT_EQ(sin_table[90], (float)std::sin(90 * 0.017455555555555554));
    EXPECT_NE(sin_table[180], 0.0f);   // 3.142 is not quite pi
}

class FadingLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        canvas = create_bitmap_ex(8, 640, 480);
        ASSERT_NE(canvas, nullptr);
        clear_bitmap(canvas);
    }
    void TearDown() override { destroy_bitmap(canvas); }
    int count_lit() const
    {
        int n = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                n += _getpixel(canvas, x, y) != 0;
        return n;
    }
    BITMAP *canvas = nullptr;
};

TEST_F(FadingLine, CoincidingEndsDrawNothing)
{
    draw_fading_line(canvas, 100, 100, 100, 100, 63);
    EXPECT_EQ(count_lit(), 0);
}

TEST_F(FadingLine, FullColourAtTheHeadFadingAndEndPointLeftOut)
{
    draw_fading_line(canvas, 10, 20, 20, 20, 60);
    EXPECT_EQ(_getpixel(canvas, 10, 20), 60);
    EXPECT_LT(_getpixel(canvas, 19, 20), 60);
    EXPECT_GT(_getpixel(canvas, 19, 20), 0);
    EXPECT_EQ(_getpixel(canvas, 20, 20), 0);

    draw_fading_line(canvas, 300, 10, 300, 0, 40);   // y-major, upwards
    EXPECT_EQ(_getpixel(canvas, 300, 10), 40);
    EXPECT_EQ(_getpixel(canvas, 300, 0), 0);
}

TEST_F(FadingLine, OffCanvasPartsAreNotWritten)
{
    // Both ends off the canvas: only the pixels within the fixed bounds appear,
    // and nothing is written past the bitmap.
    draw_fading_line(canvas, -50, 240, 700, 240, 63);
    EXPECT_EQ(_getpixel(canvas, 639, 240), 0);   // an x-major streak never touches column 639
    EXPECT_GT(_getpixel(canvas, 0, 240), 0);
    draw_fading_line(canvas, 320, -100, 320, 900, 63);
    EXPECT_GT(_getpixel(canvas, 320, 479), 0);
    EXPECT_GT(count_lit(), 600);
}
