// The player interface: opening on voices, starting, stopping, pausing, stepping, levels, and the tick's lock.
#include "testkit.h"

#include "modfile.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class PlayerInterface : public ::testing::Test {
protected:
    KAPLO *module = nullptr;
    void SetUp() override
    {
        reopen_test_player(8);
        module = make_test_module(4, 3, 8, 2);
        allow_last_order_jump = -1;
    }
    void TearDown() override
    {
        free_music_module(module);
        playback_state.forced_jump = 0;
        playback_state.forced_order = 0;
        set_tempo_percent(100);
        set_music_master_volume(255);
    }
};

TEST_F(PlayerInterface, OpensOnOneToSixtyFourVoicesOnly)
{
    close_music_player();
    strcpy(module_error_text, "earlier");
    EXPECT_EQ(open_music_player(0), -1);
    EXPECT_EQ(open_music_player(65), -1);
    EXPECT_STREQ(module_error_text, "earlier");
    EXPECT_EQ(open_music_player(64), 1);
    EXPECT_EQ(playback_state.max_voices, 64);
    close_music_player();
    EXPECT_EQ(open_music_player(8), 1);
    // A second open keeps the voice count.
    EXPECT_EQ(open_music_player(16), 1);
    EXPECT_EQ(playback_state.max_voices, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_GE(owned_voices[i], 0);
    for (int i = 8; i < 64; i++)
        EXPECT_EQ(owned_voices[i], -1);
}

TEST_F(PlayerInterface, FailsWithoutKeepingAVoiceWhenTooFewAreLeft)
{
    close_music_player();
    // Take nearly all of the driver's voices first.
    SAMPLE *spl = create_sample(8, 0, 1000, 16);
    std::vector<int> taken;
    for (;;) {
        int v = allocate_voice(spl);
        if (v < 0)
            break;
        taken.push_back(v);
    }
    ASSERT_GT(taken.size(), 10u);
    for (int i = 0; i < 5; i++) {
        deallocate_voice(taken.back());
        taken.pop_back();
    }
    EXPECT_EQ(open_music_player(8), -1);
    EXPECT_STREQ(module_error_text, "KAPLO : Unable to allocate enough voices");
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(owned_voices[i], -1);
    // The five voices it had taken are free again.
    int back = 0;
    while (back < 5 && allocate_voice(spl) >= 0)
        back++;
    EXPECT_EQ(back, 5);
    for (int v = 0; v < 256; v++)
        deallocate_voice(v);
    destroy_sample(spl);
    EXPECT_EQ(open_music_player(8), 1);
}

TEST_F(PlayerInterface, UnknownFilesAndNullArguments)
{
    EXPECT_EQ(load_music_module("/nonexistent/song.mod"), nullptr);
    EXPECT_STREQ(module_error_text, "Unsupported MOD type or unable to open file");
    MODULE_SUMMARY summary;
    strcpy(module_error_text, "kept");
    EXPECT_EQ(read_module_summary("/nonexistent/song.mod", nullptr), -1);
    EXPECT_STREQ(module_error_text, "kept");
    EXPECT_EQ(read_module_summary("/nonexistent/song.mod", &summary), -1);
    EXPECT_STREQ(module_error_text, "Unsupported MOD type or unable to open file");
    start_module_playback(nullptr, -1);
    EXPECT_STREQ(module_error_text, "Can't play a KAPLO pointer with null value");
    EXPECT_EQ(current_module, nullptr);
    EXPECT_EQ(fetch_module_sample(nullptr, 0), nullptr);
    EXPECT_STREQ(module_error_text, "KAPLO pointer passed in is a NULL value");
    EXPECT_EQ(fetch_module_sample(module, module->sample_count), nullptr);
    EXPECT_STREQ(module_error_text, "Incorrect value of no sample found");
    EXPECT_EQ(fetch_module_sample(module, -1), nullptr);
    EXPECT_EQ(fetch_module_sample(module, 1), &module->samples[1]);
}

// A 15-sample MOD carries no signature: it is tried last, and only when the
// game allows it.
TEST_F(PlayerInterface, FifteenSampleModsLoadOnlyWhenAllowed)
{
    std::string mod(600 + 1024, '\0');
    mod.replace(0, 8, "old song");
    mod[20 + 25] = 64;  // sample 1: volume 64, fine tune 0
    mod[470] = 1;       // song length
    std::string file = write_test_file("old.mod", mod);
    const char *path = file.c_str();
    accept_15_sample_mods = 0;
    EXPECT_EQ(load_music_module(path), nullptr);
    EXPECT_STREQ(module_error_text, "Unsupported MOD type or unable to open file");
    accept_15_sample_mods = -1;
    KAPLO *loaded = load_music_module(path);
    ASSERT_NE(loaded, nullptr) << module_error_text;
    EXPECT_EQ(loaded->sample_count, 15);
    EXPECT_EQ(loaded->channel_count, 4);
    MODULE_SUMMARY summary = {};
    EXPECT_EQ(read_module_summary(path, &summary), 1);
    EXPECT_EQ(summary.type, 1);
    EXPECT_STREQ(summary.type_name, "MOD (15 Samples)");
    EXPECT_EQ(memcmp(summary.name, "old song", 8), 0);
    accept_15_sample_mods = 0;
    free_music_module(loaded);
    unlink(path);
}

TEST_F(PlayerInterface, StartResetsTracksAndHaltLeavesTheModuleLoaded)
{
    track_states[2].out_pan = 77;
    track_states[2].vibrato_depth = 9;
    track_states[20].pan = 99; // beyond max_voices: kept
    start_module_playback(module, 0);
    EXPECT_EQ(current_module, module);
    EXPECT_EQ(check_module_playing(), -1);
    EXPECT_EQ(playback_state.tick, -1);
    EXPECT_EQ(playback_state.speed, 6);
    EXPECT_EQ(playback_state.tempo, 125);
    EXPECT_EQ(track_states[2].out_pan, 77);
    EXPECT_EQ(track_states[2].vibrato_depth, 0);
    EXPECT_EQ(track_states[2].fadeout_level, 32768);
    EXPECT_EQ(track_states[2].arpeggio_on, -1);
    EXPECT_EQ(track_states[2].c2spd, 8363);
    EXPECT_EQ(track_states[1].pan, 255);
    EXPECT_EQ(track_states[20].pan, 99);
    EXPECT_EQ(track_states[3].volume_envelope.value, 64);
    EXPECT_EQ(track_states[3].pan_envelope.value, 32);

    run_ticks(20);
    EXPECT_EQ(playback_state.row, 3);
    // Starting the current module again plays it from its start.
    start_module_playback(module, 0);
    EXPECT_EQ(playback_state.row, 0);
    EXPECT_EQ(playback_state.tick, -1);

    halt_module_playback();
    EXPECT_EQ(current_module, nullptr);
    EXPECT_EQ(check_module_playing(), 0);
    run_ticks(3); // idle
    EXPECT_EQ(playback_state.tick, -1);
}

TEST_F(PlayerInterface, OrderSteppingRequestsForcedJumps)
{
    start_module_playback(module, -1);
    run_ticks(1);
    skip_to_previous_order(); // from order 0: order 0, which restarts the song
    EXPECT_EQ(playback_state.forced_jump, 1);
    EXPECT_EQ(playback_state.forced_order, 1);
    run_ticks(1);
    EXPECT_EQ(playback_state.tick, -1); // started afresh
    EXPECT_EQ(current_module, module);
    run_ticks(1);
    EXPECT_EQ(playback_state.order, 0);
    EXPECT_EQ(playback_state.row, 0);

    jump_to_order(-5);
    EXPECT_EQ(playback_state.forced_order, 1);
    jump_to_order(2);
    EXPECT_EQ(playback_state.forced_order, 3);
    run_ticks(1);
    EXPECT_EQ(playback_state.order, 2);
    EXPECT_EQ(playback_state.row, 0);
    EXPECT_EQ(playback_state.tick, 0);

    // Next from the last order: a looping song goes to its restart position.
    module->restart = 1;
    skip_to_next_order();
    run_ticks(1); // finds the end: restarts and asks for the restart order
    EXPECT_EQ(current_module, module);
    run_ticks(1);
    EXPECT_EQ(playback_state.order, 1);
    EXPECT_EQ(playback_state.row, 0);
}

TEST_F(PlayerInterface, NextOnTheLastOrderEndsASingleRun)
{
    start_module_playback(module, 0);
    jump_to_order(2);
    run_ticks(1);
    skip_to_next_order();
    run_ticks(1);
    EXPECT_EQ(check_module_playing(), 0);
    EXPECT_EQ(current_module, nullptr);
}

TEST_F(PlayerInterface, AForcedJumpWaitsForTheNextSong)
{
    jump_to_order(1); // nothing plays
    start_module_playback(module, 0);
    run_ticks(1);
    EXPECT_EQ(playback_state.order, 1);
}

TEST_F(PlayerInterface, PauseAndLevels)
{
    suspend_playback();
    EXPECT_EQ(check_playback_suspended(), 0); // nothing plays
    start_module_playback(module, 0);
    EXPECT_EQ(playback_state.paused, 0);
    flip_playback_pause();
    EXPECT_EQ(check_playback_suspended(), -1);
    run_ticks(5);
    EXPECT_EQ(playback_state.tick, -1); // paused ticks do nothing
    flip_playback_pause();
    EXPECT_EQ(check_playback_suspended(), 0);
    run_ticks(1);
    EXPECT_EQ(playback_state.tick, 0);

    set_music_master_volume(300);
    EXPECT_EQ(get_music_master_volume(), 255);
    set_music_master_volume(-1);
    EXPECT_EQ(get_music_master_volume(), 0);
    set_tempo_percent(0);
    EXPECT_EQ(playback_state.tempo_percent, 1);
    set_tempo_percent(1000);
    EXPECT_EQ(playback_state.tempo_percent, 400);
    set_pitch_percent(-3);
    EXPECT_EQ(playback_state.pitch_percent, 1);
    set_pitch_percent(100);
}

TEST_F(PlayerInterface, TimerPeriodForEveryTempo)
{
    set_tempo_percent(100);
    EXPECT_EQ(compute_tick_period(125), 23863);
    EXPECT_EQ(compute_tick_period(33), 71590860 / (33 * 24));
    // Tempos with no valid rate run at the slowest one, never dividing by zero.
    for (int tempo : {0, -1, -1000000, 1}) {
        set_tempo_percent(1);
        EXPECT_GE(compute_tick_period(tempo), 1) << tempo;
        set_tempo_percent(100);
        EXPECT_GE(compute_tick_period(tempo), 1) << tempo;
    }
    set_tempo_percent(400);
    EXPECT_GE(compute_tick_period(2000000000), 1);
    set_tempo_percent(100);
}

TEST_F(PlayerInterface, FreeingAnotherModuleLeavesTheCurrentOnePlaying)
{
    KAPLO *other = make_test_module(2, 1, 4, 1);
    start_module_playback(module, 0);
    free_music_module(other);
    EXPECT_EQ(current_module, module);
    KAPLO *playing = module;
    module = nullptr;
    free_music_module(playing); // the current one: stopped first
    EXPECT_EQ(current_module, nullptr);
    EXPECT_EQ(check_module_playing(), 0);
}

TEST_F(PlayerInterface, CloseStopsPlaybackAndGivesTheVoicesBack)
{
    start_module_playback(module, -1);
    close_music_player();
    EXPECT_EQ(current_module, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(owned_voices[i], -1);
    close_music_player(); // closed already: harmless
    EXPECT_EQ(open_music_player(4), 1);
}

// A tick arriving while the main thread is inside the interface does nothing.
TEST_F(PlayerInterface, ATickFindingTheLockHeldDoesNothing)
{
    start_module_playback(module, 0);
    {
        std::lock_guard<std::recursive_mutex> hold(playback_lock);
        std::thread timer([] { player_timer_tick(); });
        timer.join();
        EXPECT_EQ(playback_state.tick, -1);
    }
    std::thread timer([] { player_timer_tick(); });
    timer.join();
    EXPECT_EQ(playback_state.tick, 0);
}

// A change from the main thread waits for a tick that is already running.
TEST_F(PlayerInterface, AChangeWaitsForARunningTick)
{
    start_module_playback(module, 0);
    std::atomic<int> tick_running{0};
    std::atomic<int> tick_done{0};
    std::thread timer([&] {
        // Stands for a long tick: the lock is held as the tick holds it.
        std::lock_guard<std::recursive_mutex> hold(playback_lock);
        tick_running = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tick_done = 1;
    });
    while (!tick_running)
        std::this_thread::yield();
    halt_module_playback();
    EXPECT_EQ(tick_done, 1);
    timer.join();
}

// Stepping reads the order only once it holds the lock: a tick that is
// running when the step is asked for moves the song on (here from order 0
// to order 2), and the step counts from where that tick left it.
TEST_F(PlayerInterface, SteppingCountsFromTheOrderARunningTickLeaves)
{
    start_module_playback(module, 0);
    for (int forward : {1, 0}) {
        std::atomic<int> tick_running{0};
        std::thread timer([&] {
            std::lock_guard<std::recursive_mutex> hold(playback_lock);
            playback_state.order = 0;
            tick_running = 1;
            // Long enough for the main thread to be waiting for the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            playback_state.order = 2; // the row change of that tick
        });
        while (!tick_running)
            std::this_thread::yield();
        if (forward)
            skip_to_next_order();
        else
            skip_to_previous_order();
        timer.join();
        EXPECT_EQ(playback_state.forced_order, forward ? 2 + 2 : 1 + 1) << (forward ? "next" : "previous");
    }
}

// The timer thread ticking without pause while the main thread starts,
// steps, halts and frees modules: nothing may touch freed memory (the
// sanitizer build checks) and the state stays consistent.
TEST_F(PlayerInterface, TicksRaceWithInterfaceCalls)
{
    std::atomic<int> stop{0};
    std::thread timer([&] {
        while (!stop)
            player_timer_tick();
    });
    for (int round = 0; round < 300; round++) {
        KAPLO *m = make_test_module(4, 2, 4, 2);
        for (int r = 0; r < 4; r++)
            set_cell(m, r % 2, r, r % 4, 1 + r % 2, mod_note(428), 12, 40);
        start_module_playback(m, round % 2 ? -1 : 0);
        skip_to_next_order();
        suspend_playback();
        continue_playback();
        set_music_master_volume(round % 256);
        if (round % 3 == 0)
            halt_module_playback();
        free_music_module(m);
        std::lock_guard<std::recursive_mutex> hold(playback_lock);
        EXPECT_NE(current_module, m);
    }
    stop = 1;
    timer.join();
}

} // namespace
