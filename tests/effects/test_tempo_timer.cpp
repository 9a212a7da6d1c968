// The S3M tempo command on a real timer: the callback's rate follows every tempo change, slides included.
#include "effect_fixture.h"

#include "commands.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A private display for Allegro's timer (it needs a system driver), sound
// without a device, and the player opened on it.
class TempoTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = prepare_game();
        ASSERT_TRUE(start_display(game, false));
        setenv("DISPLAY", game->display.c_str(), 1);
        ASSERT_EQ(install_allegro(SYSTEM_AUTODETECT, &errno, atexit), 0);
        ASSERT_EQ(install_timer(), 0);
        ASSERT_EQ(install_sound(DIGI_NONE, MIDI_NONE, nullptr), 0);
        ASSERT_EQ(open_music_player(4), 1);
    }
    void TearDown() override
    {
        if (module)
            free_music_module(module);
        close_music_player();
        allegro_exit();
        stop_game(game);
    }
    // Speed 1, one row per call; row r carries S3M tempo command params[r].
    void play_tempo_rows(const std::vector<int> &params)
    {
        module = make_test_module(1, 1, 64, 2);
        module->speed = 1;
        for (size_t r = 0; r < params.size(); r++)
            set_cell(module, 0, (int)r, 0, 0, 0, CMD_S3M_TEMPO, params[r]);
        ASSERT_EQ(start_module_playback(module, 0), 0);
    }
    // The timer thread is running: the playback state is read under the lock.
    static int read_locked(const int32_t &field)
    {
        std::lock_guard<std::recursive_mutex> hold(playback_lock);
        return field;
    }
    int rows_after(int ms)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return read_locked(playback_state.row);
    }
    GAME *game = nullptr;
    KAPLO *module = nullptr;
};

TEST_F(TempoTimer, TempoCommandReprogramsTheTimer)
{
    // T20: tempo 32 is 12.8 calls a second instead of the module's 50.
    play_tempo_rows({0x20});
    int rows = rows_after(2000);
    EXPECT_GE(rows, 18);
    EXPECT_LE(rows, 34);
    EXPECT_EQ(read_locked(playback_state.tempo), 32);
}

TEST_F(TempoTimer, SlidesDownToTheSlowestTempoKeepTheTimerRunning)
{
    // T20, then T1F slides 15 down per row: 32, 17, 2, then held at 1 (0.4
    // calls a second); the timer keeps running at that rate.
    play_tempo_rows({0x20, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F});
    int rows = rows_after(1000);
    EXPECT_EQ(rows, 2);
    rows = rows_after(3500);
    EXPECT_GE(rows, 3);
    EXPECT_LE(rows, 4);
    EXPECT_EQ(read_locked(playback_state.tempo), 1);
    EXPECT_NE(check_module_playing(), 0);
}

} // namespace
