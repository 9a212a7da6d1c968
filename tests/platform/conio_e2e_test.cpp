// The terminal console in a real pseudo-terminal: getch codes, raw mode, and the terminal put back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "harness.h"

static GAME *start_probe(const char *mode, const char *ready_text)
{
    GAME_OPTIONS options;
    options.program = CONIO_PROBE;
    options.arguments = { mode };
    options.sound = SOUND_DISCARD;
    GAME *probe = launch_game(options);
    if (probe && !wait_for_text(probe, ready_text, 20000)) {
        ADD_FAILURE() << "the probe did not start; it wrote: " << probe->output;
        stop_game(probe);
        return nullptr;
    }
    return probe;
}

// Waits until the probe has put its terminal into raw mode.
static bool wait_for_raw_mode(GAME *probe)
{
    long long end = now_ms() + 5000;
    while (is_terminal_cooked(probe) && now_ms() < end)
        pump_terminal(probe, 10);
    return !is_terminal_cooked(probe);
}

TEST(Console, GetchGivesPcCodesForTerminalKeys)
{
    const struct { const char *typed, *codes; } keys[] = {
        { "\033[A", "0;72;" },  { "\033[B", "0;80;" },   { "\033[D", "0;75;" },  { "\033[C", "0;77;" },
        { "\033OA", "0;72;" },  { "\033[1;5B", "0;80;" }, { "\033[H", "0;71;" },  { "\033[F", "0;79;" },
        { "\033[1~", "0;71;" }, { "\033[4~", "0;79;" },   { "\033[5~", "0;73;" }, { "\033[6~", "0;81;" },
        { "\033[2~", "0;82;" }, { "\033[3~", "0;83;" },   { "\033OP", "0;59;" },  { "\033OS", "0;62;" },
        { "\033[15~", "0;63;" }, { "\033[21~", "0;68;" }, { "\033[[A", "0;59;" }, { "\033[24~", "0;134;" },
        { "\r", "13;" },        { "\033", "27;" },        { "a", "97;" },         { "\x7f", "8;" },
        { "\033[99~", "" },     { "5", "53;" },
    };
    GAME *probe = start_probe("keys", "ready");
    ASSERT_TRUE(probe);
    ASSERT_TRUE(wait_for_raw_mode(probe));
    std::string expected;
    for (const auto &k : keys) {
        type_key(probe, k.typed);
        expected += k.codes;
    }
    type_key(probe, "q");
    EXPECT_EQ(wait_for_exit(probe, 10000), 0);
    std::string output = probe->output.substr(probe->output.find("ready\r\033D") + 8);
    EXPECT_EQ(output.substr(0, output.find('\033')), expected + "113;");
    EXPECT_TRUE(is_terminal_cooked(probe));
    EXPECT_TRUE(is_cursor_visible(probe));
    stop_game(probe);
}

TEST(Console, TerminalIsPutBackAfterExitOne)
{
    GAME *probe = start_probe("fatal", "ready");
    ASSERT_TRUE(probe);
    ASSERT_TRUE(wait_for_raw_mode(probe));
    EXPECT_FALSE(is_cursor_visible(probe));
    type_key(probe, "x");
    EXPECT_EQ(wait_for_exit(probe, 10000), 1);
    EXPECT_TRUE(wait_for_text(probe, "Error : probe failure", 1000));
    EXPECT_TRUE(is_terminal_cooked(probe));
    EXPECT_TRUE(is_cursor_visible(probe));
    // Colours are back to normal for the shell.
    EXPECT_NE(probe->output.rfind("\033[0m"), std::string::npos);
    stop_game(probe);
}

TEST(Console, TerminalIsPutBackOnSignals)
{
    // Ctrl+C typed on the terminal, SIGTERM, abort(); without Allegro, with
    // Allegro's own handlers installed after ours, and with ours put in front
    // of Allegro's again.
    const struct { const char *mode; int signal_number; } cases[] = {
        { "keys", SIGINT },    { "keys", SIGTERM },    { "keys", SIGABRT },  { "allegro", SIGINT },
        { "allegro", SIGTERM }, { "guarded", SIGINT }, { "guarded", SIGTERM },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + strsignal(c.signal_number));
        bool allegro = std::string(c.mode) != "keys";
        GAME *probe = start_probe(c.mode, allegro ? "waiting" : "ready");
        ASSERT_TRUE(probe);
        if (allegro) {
            type_key(probe, " ");
            ASSERT_TRUE(wait_for_text(probe, "ready", 10000));
        }
        ASSERT_TRUE(wait_for_raw_mode(probe));
        if (c.signal_number == SIGINT)
            type_text(probe, "\003");
        else if (c.signal_number == SIGABRT)
            type_text(probe, "A");
        else
            send_signal(probe, c.signal_number);
        // Also when the signal lands while Allegro holds its display lock and
        // Allegro's handler calls abort(): the program ends by the signal sent.
        EXPECT_EQ(wait_for_exit(probe, 10000), 128 + c.signal_number);
        EXPECT_TRUE(is_terminal_cooked(probe));
        EXPECT_TRUE(is_cursor_visible(probe));
        stop_game(probe);
    }

    // SIGKILL leaves no chance to put anything back: the check sees that.
    GAME *probe = start_probe("keys", "ready");
    ASSERT_TRUE(probe);
    ASSERT_TRUE(wait_for_raw_mode(probe));
    send_signal(probe, SIGKILL);
    EXPECT_EQ(wait_for_exit(probe, 10000), 128 + SIGKILL);
    EXPECT_FALSE(is_terminal_cooked(probe));
    stop_game(probe);
}
