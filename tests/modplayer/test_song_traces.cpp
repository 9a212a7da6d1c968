// The game's own songs traced tick by tick: every order position and row plays, in order, to the song's end.
#include "testkit.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class SongTrace : public ::testing::TestWithParam<const char *> {};

TEST_P(SongTrace, PlaysEveryOrderToTheEnd)
{
    reopen_test_player(32);
    std::string path = std::string(ZELTO_RUN_DIR) + "/" + GetParam();
    KAPLO *module = load_music_module(path.c_str());
    ASSERT_NE(module, nullptr) << path << ": " << module_error_text;
    ASSERT_GT(module->song_length, 0);
    // As during the credits: a jump back from the last order ends the song.
    allow_last_order_jump = 0;
    TRACE_SUMMARY summary;
    trace_module(module, 0, 2000000, nullptr, &summary);
    allow_last_order_jump = -1;
    EXPECT_EQ(summary.ended, -1) << "still playing after " << summary.calls << " calls";
    for (int i = 0; i < module->song_length; i++)
        EXPECT_GT(summary.orders_seen[i], 0) << "order " << i << " never played";
    // The game's songs hold no jumps: every row follows the one before.
    EXPECT_GT(summary.rows_played, module->song_length);
    EXPECT_EQ(summary.rows_out_of_order, 0);
    // So the orders come one after another.
    ASSERT_GT(summary.order_sequence_length, 0);
    EXPECT_EQ(summary.order_sequence[0], 0);
    EXPECT_EQ(summary.order_sequence[summary.order_sequence_length - 1], module->song_length - 1);
    free_music_module(module);
}

INSTANTIATE_TEST_SUITE_P(GameSongs, SongTrace, ::testing::Values("starwars.mod", "letsdanc.s3m"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
