// The harness's ANSI interpreter, fed the sequences the console layer writes.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

// Feeds escape sequences to the harness's terminal interpreter and inspects the resulting cells,
// cursor and lines. All tests share this one screen, so each begins with reset_text_screen, or
// colours and cursor position would carry over. Rows and columns count from 1 in the helpers and
// escape sequences, but from 0 in the cell array and cursor_row.
static TEXT_SCREEN screen;

static void feed(const std::string &bytes)
{
    feed_text_screen(&screen, bytes.data(), bytes.size());
}

static SCREEN_CELL cell(int column, int row)
{
    return screen.cells[row - 1][column - 1];
}

TEST(TextScreen, BlueTitleBarWithCentredText)
{
    reset_text_screen(&screen);
    feed("\033[0;37;40m\033[2J\033[H\033[0;97;44m" + std::string(80, ' ') + "\033[1;36HZelto 1.01");
    EXPECT_EQ(text_screen_line(&screen, 1), std::string(35, ' ') + "Zelto 1.01" + std::string(35, ' '));
    for (int column = 1; column <= 80; column++) {
        EXPECT_EQ(cell(column, 1).background, 1) << column;
        EXPECT_EQ(cell(column, 1).foreground, 15) << column;
    }
    // Writing the last column did not move to row 2.
    EXPECT_EQ(cell(1, 2).background, 0);
    EXPECT_EQ(text_screen_line(&screen, 2), std::string(80, ' '));
}

TEST(TextScreen, LastColumnWrapsOnlyWhenTheNextCharacterComes)
{
    reset_text_screen(&screen);
    feed(std::string(80, 'a'));
    // The cursor still counts as being on the first row (0) after 80 characters; the wrap is only
    // pending.
    EXPECT_EQ(screen.cursor_row, 0);
    feed("b");
    EXPECT_EQ(cell(1, 2).character, 'b');
    // The carriage return cancels the pending wrap after column 80, so the line feed leads to row
    // 6 and not to row 7.
    feed("\033[5;80Hc\r\nd");
    EXPECT_EQ(cell(80, 5).character, 'c');
    EXPECT_EQ(cell(1, 6).character, 'd');
}

TEST(TextScreen, ColoursPerCell)
{
    // Expected colours use the PC order, where blue is 1 and red 4, while ANSI has them the other
    // way round: 31 gives 4 and 44 gives 1. Bright codes and bold add 8, so 1;34 gives 9.
    const struct { const char *sgr; int foreground, background; } cases[] = {
        { "\033[0;37;40m", 7, 0 },   { "\033[0;97;44m", 15, 1 }, { "\033[0;31;46m", 4, 3 },
        { "\033[0;90;104m", 8, 9 },  { "\033[0;1;34m", 9, 0 },   { "\033[33;45m", 6, 5 },
        { "\033[0m", 7, 0 },         { "\033[m", 7, 0 },
    };
    for (const auto &c : cases) {
        reset_text_screen(&screen);
        // A blue background is set first, so a reset that leaves the background alone would be
        // noticed.
        feed("\033[44m");
        feed(std::string(c.sgr) + "X");
        EXPECT_EQ(cell(1, 1).foreground, c.foreground) << c.sgr + 1;
        EXPECT_EQ(cell(1, 1).background, c.background) << c.sgr + 1;
    }
}

TEST(TextScreen, ClearFillsWithTheCurrentBackground)
{
    reset_text_screen(&screen);
    feed("hello\033[0;37;41m\033[2J");
    EXPECT_EQ(text_screen_line(&screen, 1), std::string(80, ' '));
    EXPECT_EQ(cell(40, 20).background, 4);
    // Erasing from column 3 to the end of the line leaves only "ab".
    feed("\033[3;1Habcdef\033[3;3H\033[K");
    EXPECT_EQ(text_screen_line(&screen, 3).substr(0, 6), "ab    ");
}

TEST(TextScreen, LineFeedsScrollAtTheBottom)
{
    reset_text_screen(&screen);
    for (int i = 1; i <= 26; i++)
        feed("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(text_screen_line(&screen, 1).substr(0, 6), "line 3");
    EXPECT_EQ(text_screen_line(&screen, 24).substr(0, 7), "line 26");
    // ESC D goes down one row and keeps the column.
    feed("\033[10;7Hx\033Dy");
    EXPECT_EQ(cell(8, 11).character, 'y');
}

TEST(TextScreen, SequenceSplitAcrossReads)
{
    reset_text_screen(&screen);
    // The cuts fall inside the sequence and even inside the number 11, so the parser must keep its
    // state between calls.
    feed("\033[");
    feed("1");
    feed("1;");
    feed("4Hq\033[?2");
    feed("5l");
    EXPECT_EQ(cell(4, 11).character, 'q');
    EXPECT_FALSE(screen.cursor_visible);
    feed("\033[?25h");
    EXPECT_TRUE(screen.cursor_visible);
}

TEST(TextScreen, TabsAndBackspace)
{
    reset_text_screen(&screen);
    feed("Loading Config.cfg...\t\t\t OK");
    // Tab stops every 8 columns: 21 characters, three tabs to column 41.
    EXPECT_EQ(text_screen_line(&screen, 1).substr(0, 45), "Loading Config.cfg..." + std::string(19, ' ') + " OK  ");
    // Backspace only moves the cursor back; it is the "c" that replaces the "b".
    feed("\rab\bc");
    EXPECT_EQ(text_screen_line(&screen, 1).substr(0, 2), "ac");
}
