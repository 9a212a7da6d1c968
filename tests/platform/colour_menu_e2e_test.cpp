// The game's first screen and its ways out: the colour-depth menu shows, leaving it touches no file, and the terminal is put back after signals and errors.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness.h"

// Runs the game in a pseudo-terminal and checks how it leaves its text screens. Each case gets a
// run folder of its own, starts the game, waits for the menu or a later state, then sends a key or
// signal and compares the exit status. The terminal is examined after the exit and before
// stop_game. The order of these labels matters: the first test expects them on rows 6 to 10, and
// both tests take the last one as the sign that the menu is up.
static const char *const MENU_ITEMS[] = {
    "1. 15 bits (32768 colors)", "2. 16 bits (65536 colors)", "3. 24 bits (16.7 million colors)",
    "4. 32 bits (16.7 million colors)", "5. Exit",
};

static bool is_white_on_blue(GAME *game, int column, int row)
{
    SCREEN_CELL cell = screen_cell(game, column, row);
    return cell.foreground == 15 && cell.background == 1;
}

TEST(StartScreen, LeavingTheColourMenuEndsWithStatusZeroAndTouchesNoFile)
{
    // Esc on the first line; "5. Exit" reached with Up from the first line.
    const struct { const char *name; std::vector<std::string> keys; int highlighted_row; } ways[] = {
        { "Esc", { TERMINAL_ESCAPE }, 6 },
        { "5. Exit", { TERMINAL_UP, TERMINAL_ENTER }, 10 },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        GAME *game = prepare_game();
        // Taken before the game starts, so that files written during start-up would show in the
        // comparison too.
        FOLDER_SNAPSHOT before = snapshot_run_folder(game);
        ASSERT_TRUE(start_game(game, GAME_OPTIONS()));
        ASSERT_TRUE(wait_for_text(game, MENU_ITEMS[4], 20000)) << screen_text(game);
        ASSERT_TRUE(wait_for_colours(game, 1, 6, 15, 1, 10000)) << "the first line is selected";

        // Centred: column 40 - 10 / 2 = 35, index 34.
        EXPECT_EQ(screen_line(game, 1).find("Zelto 1.01"), 34u) << screen_text(game);
        // Columns 1 and 80 together show that the title bar reaches both edges of the screen.
        EXPECT_TRUE(is_white_on_blue(game, 1, 1));
        EXPECT_TRUE(is_white_on_blue(game, 80, 1));
        EXPECT_EQ(screen_line(game, 4).find("Please select your desired color depth"), 0u);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(screen_line(game, 6 + i).find(MENU_ITEMS[i]), 0u) << screen_text(game);
        // Row 6 is selected, so its neighbour must not carry the highlight.
        EXPECT_FALSE(is_white_on_blue(game, 1, 7));
        EXPECT_FALSE(is_cursor_visible(game));

        for (size_t k = 0; k < way.keys.size(); k++) {
            // The highlight is checked just before the deciding key. For "5. Exit", Up must have
            // wrapped from row 6 to row 10 before Enter goes out; Esc has no key before it, so row
            // 6 is still expected.
            if (k + 1 == way.keys.size()) {
                EXPECT_TRUE(wait_for_colours(game, 1, way.highlighted_row, 15, 1, 10000)) << "before the last key";
            }
            type_key(game, way.keys[k]);
        }
        EXPECT_EQ(wait_for_exit(game, 20000), 0) << screen_text(game);
        EXPECT_EQ(compare_snapshots(before, snapshot_run_folder(game)), std::vector<std::string>());
        EXPECT_TRUE(is_terminal_cooked(game));
        EXPECT_TRUE(is_cursor_visible(game));
        stop_game(game);
    }
}

TEST(StartScreen, TerminalIsPutBackOnEveryWayOut)
{
    // Ctrl+C in the colour menu, SIGTERM at the start-up's key prompt and in
    // the main menu, and a fatal start-up error (exit status 1).
    enum { AT_MENU, AT_PROMPT, IN_GRAPHICS, FATAL };
    // Death by a signal is expected as 128 plus its number: 130 for SIGINT, 143 for SIGTERM.
    // Signal number 0 means that none is sent.
    const struct { const char *name; int where, signal_number, status; } cases[] = {
        { "Ctrl+C in the colour menu", AT_MENU, SIGINT, 128 + SIGINT },
        { "SIGTERM at the key prompt", AT_PROMPT, SIGTERM, 128 + SIGTERM },
        { "SIGTERM in the main menu", IN_GRAPHICS, SIGTERM, 128 + SIGTERM },
        { "missing molvex.dat", FATAL, 0, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GAME *game = prepare_game();
        if (c.where == FATAL) {
            // The file has to go before the start, since the game is to fail on its own while
            // starting up.
            ASSERT_TRUE(remove_run_file(game, "molvex.dat"));
        }
        GAME_OPTIONS options;
        options.sound = SOUND_DISCARD;
        if (c.where == IN_GRAPHICS) {
            ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 60000));
        } else {
            ASSERT_TRUE(start_game(game, options));
            ASSERT_TRUE(wait_for_text(game, MENU_ITEMS[4], 20000)) << screen_text(game);
            // Enter accepts the selected colour depth. The fatal case presses it too, but waits
            // for no prompt, because the game is expected to end by itself.
            if (c.where != AT_MENU) {
                type_key(game, TERMINAL_ENTER);
                if (c.where == AT_PROMPT) {
                    ASSERT_TRUE(wait_for_text(game, "Press any key to continue", 60000)) << screen_text(game);
                }
            }
        }
        // Ctrl+C goes in as the byte 3 typed on the terminal, so the keyboard's path is tested;
        // SIGTERM is sent to the game directly.
        if (c.signal_number == SIGINT)
            type_text(game, "\003");
        else if (c.signal_number)
            send_signal(game, c.signal_number);
        EXPECT_EQ(wait_for_exit(game, 30000), c.status) << screen_text(game);
        EXPECT_TRUE(is_terminal_cooked(game));
        EXPECT_TRUE(is_cursor_visible(game));
        stop_game(game);
    }
}
