// The trace of a small MOD built here, loaded from its file and played tick by tick, against a trace worked out by hand.
#include "testkit.h"

#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Row 0: C (428) on channel 0, an octave up (214) at volume 32 on channel 1,
// speed 2 on channel 3. Row 1: volume slide A02 on channel 0. Row 3: a
// break to the order after the last, which ends the song.
std::string build_trace_mod()
{
    std::string mod(1084 + 1024 + 32, '\0');
    put_be16(mod, 20 + 22, 16);
    mod[20 + 25] = 64;
    put_be16(mod, 20 + 28, 16);
    mod[950] = 1;
    mod.replace(1080, 4, "M.K.");
    put_mod_cell(mod, 4, 0, 0, 1, 428, 0, 0);
    put_mod_cell(mod, 4, 0, 1, 1, 214, 0xC, 32);
    put_mod_cell(mod, 4, 0, 3, 0, 0, 0xF, 2);
    put_mod_cell(mod, 4, 1, 0, 0, 0, 0xA, 0x02);
    put_mod_cell(mod, 4, 3, 0, 0, 0, 0xD, 0);
    return mod;
}

TEST(ModuleTrace, MatchesTheTraceWorkedOutByHand)
{
    reopen_test_player(8);
    std::string path = write_test_file("trace.mod", build_trace_mod());
    KAPLO *module = load_music_module(path.c_str());
    unlink(path.c_str());
    ASSERT_NE(module, nullptr) << module_error_text;

    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    trace_module(module, 0, 100, out, nullptr);
    fclose(out);
    free_music_module(module);

    // 14318184 / (4 x 428) = 8363 Hz; 14318184 / (4 x 214) = 16726 Hz.
    // Voice volume v x 255 / 64 (32 -> 127, 62 -> 247, 60 -> 239); MOD pans
    // left, right, right, left. Tracks 2 and 3 never start a sample.
    const char *expected =
        "     1 o  0 r 0 t 0 s 2 T125 | *01   8363 255   0 *01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     2 o  0 r 0 t 1 s 2 T125 |  01   8363 255   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     3 o  0 r 1 t 0 s 2 T125 |  01   8363 255   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     4 o  0 r 1 t 1 s 2 T125 |  01   8363 247   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     5 o  0 r 2 t 0 s 2 T125 |  01   8363 247   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     6 o  0 r 2 t 1 s 2 T125 |  01   8363 247   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     7 o  0 r 3 t 0 s 2 T125 |  01   8363 247   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "     8 o  0 r 3 t 1 s 2 T125 |  01   8363 247   0  01  16726 127 255  --      0   0 255  --      0   0   0\n"
        "song ended after 9 calls\n";
    EXPECT_EQ(std::string(text, size), expected);
    free(text);
}

// Rows that start again in place count at each start: B00 on the only row
// of a one-order song plays that row again every six calls, and E62 on row
// 0 plays it three times before row 1.
TEST(ModuleTrace, CountsEveryRowStartAlsoInPlace)
{
    reopen_test_player(8);
    allow_last_order_jump = -1;
    TRACE_SUMMARY summary;
    KAPLO *module = make_test_module(1, 1, 1, 1);
    set_cell(module, 0, 0, 0, 0, 0, CMD_POSITION_JUMP, 0x00);
    trace_module(module, 0, 60, nullptr, &summary);
    free_music_module(module);
    EXPECT_EQ(summary.ended, 0);
    EXPECT_EQ(summary.rows_played, 10);
    EXPECT_EQ(summary.rows_out_of_order, 9);
    EXPECT_EQ(summary.orders_seen[0], 10);

    module = make_test_module(1, 1, 2, 1);
    set_cell(module, 0, 0, 0, 0, 0, CMD_EXTENDED, 0x62);
    trace_module(module, 0, 1000, nullptr, &summary);
    free_music_module(module);
    EXPECT_EQ(summary.ended, -1);
    EXPECT_EQ(summary.rows_played, 4);
    EXPECT_EQ(summary.rows_out_of_order, 2);
}

} // namespace
