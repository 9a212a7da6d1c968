// The dialog engine drawn in a real window and driven by real keys, through the dialog probe.
#include <gtest/gtest.h>
#include <stdio.h>

#include "harness.h"

struct LAYOUT_LINE {
    int x, y, height, items_y, entries;
};

static GAME *start_probe(const std::vector<std::string> &arguments)
{
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    options.program = DIALOG_PROBE;
    options.arguments = arguments;
    GAME *game = prepare_game();
    EXPECT_TRUE(start_game(game, options));
    return game;
}

// The n-th "layout" line the probe printed.
static LAYOUT_LINE layout_line(GAME *game, int n)
{
    LAYOUT_LINE l = {-1, -1, -1, -1, -1};
    size_t at = 0;
    for (int i = 0; i <= n; i++) {
        at = game->output.find("layout ", at);
        if (at == std::string::npos)
            return l;
        if (i < n)
            at++;
    }
    sscanf(game->output.c_str() + at, "layout %d %d %d %d %d", &l.x, &l.y, &l.height, &l.items_y, &l.entries);
    return l;
}

static bool near(RGB_PIXEL p, int r, int g, int b, int tolerance = 3)
{
    return abs(p.r - r) <= tolerance && abs(p.g - g) <= tolerance && abs(p.b - b) <= tolerance;
}

static bool row_has_colour(const IMAGE &shot, int y, int x1, int x2, int r, int g, int b)
{
    for (int x = x1; x <= x2; x++)
        if (near(image_pixel(shot, x, y), r, g, b))
            return true;
    return false;
}

TEST(DialogDrawing, GeometryFrameBandSeparatorAndHighlight)
{
    GAME *game = start_probe({"example", "128"});
    ASSERT_TRUE(wait_for_output(game, "ready", 20000)) << game->output;
    sleep_ms(300);
    IMAGE shot = take_screenshot(game);
    // Allegro's own 8 x 8 font: title 96 pixels wide, two items.
    // H = 8 + 2 x 8 + 10 = 34; x = 320 - (96 + 30) / 2 = 257; y = 240 - 17 = 223.
    LAYOUT_LINE l = layout_line(game, 0);
    EXPECT_EQ(l.x, 257);
    EXPECT_EQ(l.y, 223);
    EXPECT_EQ(l.height, 34);
    EXPECT_EQ(l.items_y, 223 + 8 + 5);
    EXPECT_EQ(l.entries, 3);
    // The frame: corners and edges white, the box 127 x 35 pixels.
    for (int x : {257, 300, 383})
        EXPECT_TRUE(near(image_pixel(shot, x, 223), 255, 255, 255)) << x;
    for (int y : {223, 240, 257})
        EXPECT_TRUE(near(image_pixel(shot, 257, y), 255, 255, 255) && near(image_pixel(shot, 383, y), 255, 255, 255))
            << y;
    EXPECT_TRUE(near(image_pixel(shot, 300, 257), 255, 255, 255));
    EXPECT_FALSE(near(image_pixel(shot, 384, 240), 255, 255, 255));
    // Separator under the title; the band blue over rows 1..7 (text aside).
    EXPECT_TRUE(near(image_pixel(shot, 260, 231), 255, 255, 255));
    EXPECT_TRUE(near(image_pixel(shot, 260, 226), 0, 0, 170));
    // Inside the box the grey background is darkened to half; outside it is not.
    RGB_PIXEL inside = image_pixel(shot, 262, 250);
    EXPECT_NEAR(inside.r, 100, 3);
    EXPECT_TRUE(near(image_pixel(shot, 250, 250), 200, 200, 200));
    // Item 1 (the remembered selection) white, item 0 grey.
    EXPECT_TRUE(row_has_colour(shot, 236 + 8 + 3, 300, 340, 255, 255, 255));
    EXPECT_FALSE(row_has_colour(shot, 236 + 3, 300, 340, 255, 255, 255));
    EXPECT_TRUE(row_has_colour(shot, 236 + 3, 300, 340, 160, 160, 160));
    press_key(game, "Escape");
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

TEST(DialogDrawing, TwoTitleLineNoticeHasNoItemRows)
{
    GAME *game = start_probe({"notice", "128"});
    ASSERT_TRUE(wait_for_output(game, "ready", 20000)) << game->output;
    sleep_ms(300);
    IMAGE shot = take_screenshot(game);
    LAYOUT_LINE l = layout_line(game, 0);
    EXPECT_EQ(l.height, 16);   // 2 x th, no items and no padding: 17 pixels high
    EXPECT_EQ(l.entries, 2);
    // The band covers both title lines: blue on row 9 too, and the bottom line is the frame.
    EXPECT_TRUE(near(image_pixel(shot, l.x + 1, l.y + 9), 0, 0, 170));
    EXPECT_TRUE(near(image_pixel(shot, l.x + 5, l.y + 16), 255, 255, 255));
    EXPECT_TRUE(near(image_pixel(shot, l.x + 5, l.y + 17), 200, 200, 200));
    press_key(game, "Escape");
    wait_for_exit(game, 10000);
    stop_game(game);
}

TEST(DialogDrawing, AlphaExtremesAndNoTraceOfAnEarlierDialog)
{
    for (int alpha : {0, 255}) {
        GAME *game = start_probe({"example", std::to_string(alpha)});
        ASSERT_TRUE(wait_for_output(game, "ready", 20000)) << game->output;
        sleep_ms(300);
        IMAGE shot = take_screenshot(game);
        RGB_PIXEL inside = image_pixel(shot, 262, 250);
        if (alpha == 0)
            EXPECT_TRUE(near(inside, 0, 0, 0)) << inside.r;
        else
            EXPECT_TRUE(near(inside, 200, 200, 200)) << inside.r;
        press_key(game, "Escape");
        wait_for_exit(game, 10000);
        stop_game(game);
    }

    GAME *game = start_probe({"trace", "0"});
    ASSERT_TRUE(wait_for_output(game, "ready", 20000)) << game->output;
    sleep_ms(300);
    IMAGE shot = take_screenshot(game);
    LAYOUT_LINE big = layout_line(game, 0);
    LAYOUT_LINE small = layout_line(game, 1);
    ASSERT_LT(big.x, small.x);
    // Where only the first (wider, black at alpha 0) box was, the clean grey shows.
    EXPECT_TRUE(near(image_pixel(shot, big.x + 2, big.y + big.height / 2), 200, 200, 200));
    EXPECT_TRUE(near(image_pixel(shot, big.x, big.y), 200, 200, 200));
    press_key(game, "Escape");
    wait_for_exit(game, 10000);
    stop_game(game);
}

// The results the probe printed so far.
static std::vector<std::string> results(GAME *game)
{
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = game->output.find("result ", at)) != std::string::npos) {
        size_t end = game->output.find('\n', at);
        std::string line = game->output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        at = end;
    }
    return out;
}

static bool wait_results(GAME *game, size_t count, int timeout_ms)
{
    const long long end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        pump_terminal(game, 100);
        if (results(game).size() >= count)
            return true;
    }
    return false;
}

TEST(MenuKeys, WrapLeftRightKeypadEnterDroppedKeysAndRememberedSelection)
{
    GAME *game = start_probe({"menu"});
    ASSERT_TRUE(wait_for_output(game, "ready", 20000)) << game->output;
    sleep_ms(200);

    press_key(game, "Up");        // from item 0 to the last item, 3
    press_key(game, "KP_Enter");  // the keypad's Enter does nothing
    press_key(game, "Right");
    ASSERT_TRUE(wait_results(game, 1, 5000));
    EXPECT_EQ(results(game)[0], "result -203 marker 3");

    press_key(game, "Down");      // from the last item back to 0
    press_key(game, "Down");      // 1
    press_key(game, "Left");
    ASSERT_TRUE(wait_results(game, 2, 5000));
    EXPECT_EQ(results(game)[1], "result -101 marker 1");

    press_key(game, "Down");      // 2
    press_key(game, "Down");      // 3
    press_key(game, "Return");    // chosen once released; then the probe draws slowly
    ASSERT_TRUE(wait_results(game, 3, 5000));
    EXPECT_EQ(results(game)[2], "result 3 marker 3");
    // Keys typed while the dialog is drawn again do not act on the menu.
    press_key(game, "Up");
    press_key(game, "Return");
    sleep_ms(2000);
    ASSERT_TRUE(wait_for_output(game, "ready", 5000));
    EXPECT_EQ(results(game).size(), 3u);
    // The list remembers item 3: Enter at once chooses it again.
    press_key(game, "Return");
    ASSERT_TRUE(wait_results(game, 4, 5000));
    EXPECT_EQ(results(game)[3], "result 3 marker 3");

    sleep_ms(1800);
    press_key(game, "Escape");
    ASSERT_TRUE(wait_results(game, 5, 5000));
    EXPECT_EQ(results(game)[4], "result -1 marker 3");
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

// How many times the probe has said it waits for keys.
static size_t ready_count(GAME *game)
{
    size_t count = 0, at = 0;
    while ((at = game->output.find("ready", at)) != std::string::npos) {
        count++;
        at++;
    }
    return count;
}

// Up and Down in the key and sensitivity menus jump over their header and
// blank rows, and wrap from the first row to the last and back, in one step.
TEST(MenuKeys, HeaderAndBlankRowsAreJumpedOver)
{
    struct STEP {
        std::vector<std::string> keys;
        const char *result;
    };
    const STEP steps[] = {
        // one player: rows 1-5 under "PLAYER 1"
        {{"Up", "Right"}, "result -205 marker 5"},
        {{"Down", "Left"}, "result -101 marker 1"},
        {{"Escape"}, "result -1 marker 1"},
        // two players: rows 1-5, blank 6, "PLAYER 2" 7, rows 8-12
        {{"Down", "Down", "Down", "Down", "Down", "Right"}, "result -208 marker 8"},
        {{"Up", "Left"}, "result -105 marker 5"},
        {{"Up", "Up", "Up", "Up", "Up", "Right"}, "result -212 marker 12"},
        {{"Down", "Escape"}, "result -1 marker 1"},
        // sensitivity: rows 1-3, blank 4, "Player 2" 5, rows 6-8
        {{"Down", "Down", "Down", "Right"}, "result -206 marker 6"},
        {{"Up", "Left"}, "result -103 marker 3"},
        {{"Up", "Up", "Up", "Right"}, "result -208 marker 8"},
        {{"Down", "Escape"}, "result -1 marker 1"},
    };
    GAME *game = start_probe({"skips"});
    size_t done = 0;
    for (const STEP &step : steps) {
        const long long end = now_ms() + 20000;
        while (ready_count(game) <= done && now_ms() < end)
            pump_terminal(game, 50);
        ASSERT_GT(ready_count(game), done) << game->output;
        for (const std::string &k : step.keys)
            press_key(game, k);
        ASSERT_TRUE(wait_results(game, done + 1, 5000)) << game->output;
        EXPECT_EQ(results(game)[done], step.result) << "step " << done;
        done++;
    }
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}
