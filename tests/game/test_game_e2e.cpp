// The play loop and the game screen in a real window under Xvfb, driven by real keys through the game driver.
#include "harness.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <stdio.h>
#include <stdlib.h>

namespace {

// The driver after start-up, running the scenario.
GAME *start_driver(int depth, const std::string &scenario, const std::map<int, int> &config = {})
{
    GAME *game = prepare_game();
    write_run_file(game, "scenario.txt", scenario);
    write_run_file(game, "config.cfg", make_settings_file(config));
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    options.program = GAME_DRIVER;
    options.arguments = {std::to_string(depth), "7"};
    EXPECT_TRUE(start_game(game, options));
    EXPECT_TRUE(wait_for_text(game, "Press any key to continue", 30000)) << screen_text(game);
    type_key(game, " ");
    EXPECT_TRUE(wait_for_output(game, "ready", 30000)) << game->output;
    EXPECT_TRUE(wait_for_window(game, 20000));
    return game;
}

// The records as the driver wrote them: "p name" -> value text.
typedef std::map<std::string, std::string> RECORDS;

bool wait_for_records(GAME *game, const std::string &name, RECORDS *records, int timeout_ms = 20000)
{
    long long end = now_ms() + timeout_ms;
    while (!run_file_exists(game, name)) {
        if (now_ms() > end)
            return false;
        pump_terminal(game, 20);
    }
    std::istringstream in(read_run_file(game, name));
    std::string line;
    records->clear();
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second, rest;
        words >> first >> second;
        if (first == "0" || first == "1") {
            std::string third;
            words >> third;
            if (second == "row") {
                words >> rest;
                (*records)[first + " row " + third] = rest;
            } else {
                std::getline(words, rest);
                (*records)[first + " " + second] = third + rest;
            }
        } else {
            (*records)[first] = second;
        }
    }
    return true;
}

int number(const RECORDS &records, const std::string &name)
{
    auto it = records.find(name);
    return it == records.end() ? -99999 : atoi(it->second.c_str());
}

bool is_white(const IMAGE &shot, int x, int y)
{
    RGB_PIXEL p = image_pixel(shot, x, y);
    return p.r == 255 && p.g == 255 && p.b == 255;
}

// White one-pixel outlines just outside the field and the info box.
void expect_frames(const IMAGE &shot, int field_x, int field_y, int box_x, int box_y)
{
    int boxes[2][4] = {{field_x - 1, field_y - 1, field_x + 190, field_y + 418},
                       {box_x - 1, box_y - 1, box_x + 114, box_y + 190}};
    for (auto &b : boxes) {
        int whites = 0, total = 0;
        for (int x = b[0]; x <= b[2]; x++, total += 2)
            whites += is_white(shot, x, b[1]) + is_white(shot, x, b[3]);
        for (int y = b[1]; y <= b[3]; y++, total += 2)
            whites += is_white(shot, b[0], y) + is_white(shot, b[2], y);
        EXPECT_EQ(whites, total) << "frame at " << b[0] << "," << b[1];
    }
}

// Two 19 x 19 areas of a screenshot hold the same pixels.
bool same_tile(const IMAGE &shot, int x1, int y1, int x2, int y2)
{
    for (int y = 0; y < 19; y++)
        for (int x = 0; x < 19; x++) {
            RGB_PIXEL a = image_pixel(shot, x1 + x, y1 + y), b = image_pixel(shot, x2 + x, y2 + y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                return false;
        }
    return true;
}

// Pixels that differ between two screenshots outside a rectangle.
long count_changes_outside(const IMAGE &a, const IMAGE &b, int x1, int y1, int x2, int y2)
{
    long n = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            if (x >= x1 && x <= x2 && y >= y1 && y <= y2)
                continue;
            RGB_PIXEL p = image_pixel(a, x, y), q = image_pixel(b, x, y);
            n += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return n;
}

// A 24-bit BMP as Allegro's save_bmp writes it.
IMAGE read_bmp(const std::string &bytes)
{
    IMAGE image;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return image;
    auto le32 = [&](size_t at) {
        return (uint32_t)(unsigned char)bytes[at] | (uint32_t)(unsigned char)bytes[at + 1] << 8 |
               (uint32_t)(unsigned char)bytes[at + 2] << 16 | (uint32_t)(unsigned char)bytes[at + 3] << 24;
    };
    uint32_t offset = le32(10);
    int w = (int)le32(18), h = (int)le32(22);
    int stride = (w * 3 + 3) & ~3;
    if ((unsigned char)bytes[28] != 24 || bytes.size() < offset + (size_t)stride * h)
        return image;
    image.width = w;
    image.height = h;
    image.rgb.resize((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const char *s = &bytes[offset + (size_t)(h - 1 - y) * stride + 3 * x];
            unsigned char *d = &image.rgb[((size_t)y * w + x) * 3];
            d[0] = (unsigned char)s[2];
            d[1] = (unsigned char)s[1];
            d[2] = (unsigned char)s[0];
        }
    return image;
}

TEST(GameE2E, HeldKeyRepeatsEveryXSpeedTicksInAOnePlayerGame)
{
    // x_speed 20: a held key moves at once (the counter has run up while the
    // key was up), then every third of a second.
    GAME *game = start_driver(16, "new 1 0 0\ndump held.txt\n", {{CONFIG_X_SPEED_1, 20}});
    // The loop sleeps a little each pass: a game does not hold a core.
    double cpu_before = game_cpu_seconds(game);
    sleep_ms(1200);
    double cpu_used = game_cpu_seconds(game) - cpu_before;
    EXPECT_LT(cpu_used, 0.6) << "CPU seconds in 1.2 s of play";
    fprintf(stderr, "CPU seconds in 1.2 s of play: %.3f\n", cpu_used);
    IMAGE shot = take_screenshot(game);
    expect_frames(shot, 225, 31, 55, 31);
    press_key(game, "Left", 500);
    press_key(game, "Escape");
    RECORDS r;
    ASSERT_TRUE(wait_for_records(game, "held.txt", &r)) << game->output;
    EXPECT_EQ(number(r, "0 piece_x"), 1) << "two moves in half a second";
    EXPECT_GT(number(r, "0 piece_y"), -2) << "gravity ran meanwhile";
    EXPECT_EQ(number(r, "resume_pending"), -1);
    EXPECT_EQ(read_run_file(game, "config.cfg"), make_settings_file({{CONFIG_X_SPEED_1, 20}})) << "saved on Esc";
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

TEST(GameE2E, RotateDropLockClearFourRowsAndScore)
{
    std::string scenario =
        "suspended 1\npicture 2\nclear 0\n"
        "set 0 piece 0\nset 0 next_piece 2\nset 0 rotation 0\nset 0 piece_x 3\nset 0 piece_y -2\n"
        "set 0 level 0\nset 0 lines_left 3\nset 0 lines_done 7\nset 0 score 50\nset 0 playing 1\n"
        "row 0 17 4.4.......\nrow 0 18 1111.11111\nrow 0 19 1111.11111\nrow 0 20 2222.22222\nrow 0 21 3333.33333\n"
        "resume\ndump cleared.txt\n";
    GAME *game = start_driver(32, scenario, {{CONFIG_Y_SPEED_1, 2}});
    sleep_ms(400);
    IMAGE start = take_screenshot(game);
    // The next piece, the square, at (38, 57) in the box: four copies of the
    // block that the field shows at column 0, row 17.
    int block_x = 225, block_y = 31 + 19 * 17;
    EXPECT_TRUE(same_tile(start, 55 + 38, 31 + 57, block_x, block_y));
    EXPECT_TRUE(same_tile(start, 55 + 57, 31 + 76, block_x, block_y));
    EXPECT_FALSE(same_tile(start, 55 + 37, 31 + 57, block_x, block_y));
    press_key(game, "s");   // clockwise: the bar stands up in column 4
    press_key(game, "Down", 1100);
    sleep_ms(200);
    IMAGE after = take_screenshot(game);
    press_key(game, "Escape");
    RECORDS r;
    ASSERT_TRUE(wait_for_records(game, "cleared.txt", &r)) << game->output;
    EXPECT_EQ(number(r, "0 score"), 250);
    EXPECT_EQ(number(r, "0 lines_done"), 11);
    EXPECT_EQ(number(r, "0 lines_left"), 9);
    EXPECT_EQ(number(r, "0 level"), 1);
    EXPECT_EQ(number(r, "background_index"), 3) << "a level gained brings the next picture";
    EXPECT_EQ(number(r, "0 piece"), 2);
    EXPECT_EQ(r["0 row 21"], "4.4.......");
    for (int row = 0; row < 21; row++)
        EXPECT_EQ(r["0 row " + std::to_string(row)], "..........") << "row " << row;
    EXPECT_GT(count_changes_outside(start, after, 640, 480, 640, 480), 50000) << "the screen was rebuilt on the next picture";
    save_image(after, game->root + "/after-clear.ppm");   // kept with ZELTO_KEEP_TEST_FILES
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

TEST(GameE2E, EscSuspendsAndResumeBringsTheGameBackExactly)
{
    GAME *game = start_driver(16, "new 1 0 5\ndump first.txt\nwait\nresume\ndump second.txt\n");
    sleep_ms(1500);
    press_key(game, "Escape");
    RECORDS first, second;
    ASSERT_TRUE(wait_for_records(game, "first.txt", &first)) << game->output;
    sleep_ms(200);
    IMAGE suspended = take_screenshot(game);
    press_key(game, "r");
    // Resumed with fresh counters: the first gravity step at level 0 is
    // 54 ticks away, time enough to look at the screen and suspend again.
    ASSERT_TRUE(wait_for_output(game, "resuming", 5000)) << game->output;
    sleep_ms(150);
    IMAGE resumed = take_screenshot(game);
    press_key(game, "Escape");
    ASSERT_TRUE(wait_for_records(game, "second.txt", &second)) << game->output;
    EXPECT_EQ(first, second);
    EXPECT_EQ(number(first, "0 level"), 0);
    EXPECT_EQ(count_changed_pixels(suspended, resumed), 0) << "the same picture, fields, box and piece";
    int junk = 0;
    for (int row = 17; row < 22; row++)
        for (char c : first["0 row " + std::to_string(row)])
            junk += c != '.';
    EXPECT_GT(junk, 10) << "five rows of junk";
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

TEST(GameE2E, TwoPlayersOwnKeysAndOneTopsOut)
{
    std::string scenario =
        "suspended 2\npicture 0\nclear 0\nclear 1\n"
        "set 0 piece 2\nset 0 next_piece 0\nset 0 piece_x 3\nset 0 piece_y -2\nset 0 rotation 0\n"
        "set 0 level 0\nset 0 lines_left 10\nset 0 playing 1\nrow 0 21 5.........\n"
        "set 1 piece 2\nset 1 next_piece 1\nset 1 piece_x 3\nset 1 piece_y -2\nset 1 rotation 0\n"
        "set 1 level 0\nset 1 lines_left 10\nset 1 playing 1\n"
        "resume\ndump keys.txt\nwait\n"
        "set 1 level 14\nset 1 piece_x 3\nset 1 piece_y -2\n";
    for (int r = 2; r < 22; r++)
        scenario += "row 1 " + std::to_string(r) + " 666666666.\n";
    scenario += "resume\ndump topout.txt\n";
    // Slow repeats, so that one press is one move.
    GAME *game = start_driver(32, scenario, {{CONFIG_X_SPEED_1, 20}, {CONFIG_X_SPEED_2, 20}});
    sleep_ms(600);
    IMAGE shot = take_screenshot(game);
    expect_frames(shot, 36, 31, 263, 31);
    expect_frames(shot, 413, 31, 263, 259);
    // Player 1's next piece, the bar, as a row of four from (19, 67) in its box,
    // drawn with the block its field shows at column 0, row 21.
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(same_tile(shot, 263 + 19 + 19 * i, 31 + 67, 36, 31 + 19 * 21)) << "block " << i;
    EXPECT_FALSE(same_tile(shot, 263 + 18, 31 + 67, 36, 31 + 19 * 21));
    press_key(game, "h");      // player 1 right
    press_key(game, "Left");   // player 2 left
    press_key(game, "Escape");
    RECORDS keys;
    ASSERT_TRUE(wait_for_records(game, "keys.txt", &keys)) << game->output;
    EXPECT_EQ(number(keys, "0 piece_x"), 4);
    EXPECT_EQ(number(keys, "1 piece_x"), 2);

    press_key(game, "r");
    sleep_ms(1500);   // player 2 tops out at once; player 1 plays on
    IMAGE a = take_screenshot(game);
    sleep_ms(1200);
    IMAGE b = take_screenshot(game);
    press_key(game, "Escape");
    RECORDS out;
    ASSERT_TRUE(wait_for_records(game, "topout.txt", &out)) << game->output;
    EXPECT_EQ(number(out, "0 playing"), 1);
    EXPECT_EQ(number(out, "1 playing"), 0);
    EXPECT_EQ(out["1 row 0"], "....24....") << "the piece that did not fit, over the square";
    EXPECT_EQ(out["1 row 1"], "....44....");
    EXPECT_GE(number(out, "0 piece_y"), 0) << "player 1 went on falling";
    // Only player 1's field changed: player 2's field and both boxes stay.
    EXPECT_GT(count_changed_pixels(a, b), 0);
    EXPECT_EQ(count_changes_outside(a, b, 36, 31, 36 + 189, 31 + 417), 0);
    save_image(b, game->root + "/two-players.ppm");   // kept with ZELTO_KEEP_TEST_FILES
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

TEST(GameE2E, DarkeningAtTranslucencyZeroAndFull)
{
    for (int alpha : {0, 255}) {
        GAME *game = start_driver(32, "new 1 0 0\npicture_dump raw.bmp\ndump dark.txt\n", {{CONFIG_ALPHA, alpha}});
        sleep_ms(500);
        IMAGE shot = take_screenshot(game);
        press_key(game, "Escape");
        RECORDS r;
        ASSERT_TRUE(wait_for_records(game, "dark.txt", &r)) << game->output;
        IMAGE raw = read_bmp(read_run_file(game, "raw.bmp"));
        ASSERT_EQ(raw.width, 640);
        int off = 0, checked = 0;
        // Empty cells of the lower field, the info box under its texts, and the picture around.
        const int spots[][2] = {{230, 300}, {400, 440}, {300, 200}, {60, 215}, {160, 100}, {5, 5}, {630, 470}};
        for (const auto &s : spots) {
            RGB_PIXEL p = image_pixel(shot, s[0], s[1]), q = image_pixel(raw, s[0], s[1]);
            bool inside = (s[0] >= 225 && s[0] < 415 && s[1] >= 31 && s[1] < 449) ||
                          (s[0] >= 55 && s[0] < 169 && s[1] >= 31 && s[1] < 221);
            int want_r = inside && alpha == 0 ? 0 : q.r;
            int want_g = inside && alpha == 0 ? 0 : q.g;
            int want_b = inside && alpha == 0 ? 0 : q.b;
            checked++;
            if (abs(p.r - want_r) > 3 || abs(p.g - want_g) > 3 || abs(p.b - want_b) > 3) {
                off++;
                ADD_FAILURE() << "alpha " << alpha << " at " << s[0] << "," << s[1] << ": " << p.r << "," << p.g
                              << "," << p.b << " wanted " << want_r << "," << want_g << "," << want_b;
            }
        }
        EXPECT_EQ(off, 0) << checked << " spots";
        EXPECT_EQ(wait_for_exit(game, 10000), 0);
        stop_game(game);
    }
}

TEST(GameE2E, UnreadablePicturesEndTheProgramWithAMessage)
{
    GAME *game = prepare_game();
    // A datafile without a single object: no picture can be had.
    write_run_file(game, "pictures.dat", std::string("slh.ALL.\0\0\0\0", 12));
    write_run_file(game, "scenario.txt", "new 1 0 0\n");
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    options.program = GAME_DRIVER;
    options.arguments = {"16", "7"};
    ASSERT_TRUE(start_game(game, options));
    ASSERT_TRUE(wait_for_text(game, "Press any key to continue", 30000)) << screen_text(game);
    type_key(game, " ");
    EXPECT_EQ(wait_for_exit(game, 20000), 1);
    // A fatal error in graphics mode starts on a clean text screen.
    EXPECT_EQ(screen_line(game, 1).find("Error : Unable to load background pictures"), 0u) << screen_text(game);
    EXPECT_EQ(screen_text(game).find("Press any key to continue"), std::string::npos) << screen_text(game);
    EXPECT_EQ(game->output.find("returned"), std::string::npos);
    stop_game(game);
}

// A two-player game in which both players top out at once with the given scores.
std::string both_top_out(int score_1, int score_2)
{
    std::string s = "suspended 2\npicture 0\nclear 0\nclear 1\n";
    const int scores[2] = {score_1, score_2};
    for (int p = 0; p < 2; p++) {
        const std::string q = std::to_string(p);
        s += "set " + q + " piece 2\nset " + q + " next_piece 2\nset " + q + " piece_x 3\nset " + q +
             " piece_y -2\nset " + q + " rotation 0\nset " + q + " level 14\nset " + q + " lines_left 10\nset " +
             q + " lines_done " + std::to_string(p + 7) + "\nset " + q + " score " + std::to_string(scores[p]) +
             "\nset " + q + " playing 1\n";
        for (int r = 2; r < 22; r++)
            s += "row " + q + " " + std::to_string(r) + " 666666666.\n";
    }
    return s + "resume\n";
}

// Waits for the score dialog, lets its two seconds pass and closes it; then,
// for each name entry expected, waits for it and takes the default name.
void close_scores_and_take_names(GAME *game, int entries)
{
    IMAGE shot;
    ASSERT_TRUE(wait_for_screen_still(game, 500, 20000, &shot)) << "the game did not end";
    sleep_ms(2500);   // keys are not read for two seconds after the scores
    press_key(game, "space");
    for (int i = 0; i < entries; i++) {
        ASSERT_TRUE(wait_for_screen_change(game, shot, 200, 10000, &shot)) << "no name entry " << i + 1;
        ASSERT_TRUE(wait_for_screen_still(game, 300, 10000, &shot));
        press_key(game, "Return");
    }
}

TEST(GameE2E, TwoPlayersEnterTheHallOfFamePlayerOneFirst)
{
    // Both with the tenth score, 400: player 1 goes in above player 2, which
    // drops out and gets no name entry. Then both with the best score, 1400:
    // player 1 first, player 2 right under it, both above the old best.
    GAME *game = start_driver(32, both_top_out(400, 400) + "dump first.txt\n" + both_top_out(1400, 1400) +
                                      "dump second.txt\n");
    close_scores_and_take_names(game, 1);
    RECORDS first;
    ASSERT_TRUE(wait_for_records(game, "first.txt", &first)) << game->output;
    EXPECT_EQ(first["hall_10_name"], "Player_1");
    EXPECT_EQ(number(first, "hall_10_score"), 400);
    EXPECT_EQ(number(first, "hall_10_lines"), 7);
    for (int k = 1; k <= 10; k++)
        EXPECT_NE(first["hall_" + std::to_string(k) + "_name"], "Player_2") << "place " << k;

    close_scores_and_take_names(game, 2);
    RECORDS second;
    ASSERT_TRUE(wait_for_records(game, "second.txt", &second)) << game->output;
    EXPECT_EQ(second["hall_1_name"], "Player_1");
    EXPECT_EQ(number(second, "hall_1_lines"), 7);
    EXPECT_EQ(second["hall_2_name"], "Player_2");
    EXPECT_EQ(number(second, "hall_2_lines"), 8);
    EXPECT_EQ(number(second, "hall_2_score"), 1400);
    EXPECT_EQ(number(second, "hall_3_score"), 1400) << "the old best, one place down";
    EXPECT_EQ(second["hall_3_name"], first["hall_1_name"]);
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}

} // namespace
