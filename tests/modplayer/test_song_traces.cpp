// The game's own songs traced tick by tick: every order position and row plays, in order, to the song's end, in tune.
#include "testkit.h"
#include "voice_mix.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// One of the game's songs from the run folder, with the player open on 32
// voices; null (the message in module_error_text) when it does not load.
KAPLO *load_game_song(const char *name)
{
    reopen_test_player(32);
    return load_music_module((std::string(ZELTO_RUN_DIR) + "/" + name).c_str());
}

class SongTrace : public ::testing::TestWithParam<const char *> {};

TEST_P(SongTrace, PlaysEveryOrderToTheEnd)
{
    KAPLO *module = load_game_song(GetParam());
    ASSERT_NE(module, nullptr) << GetParam() << ": " << module_error_text;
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

// How far the mixer of 44.1 kHz plays a voice handed `handed` Hz for data
// at k times the rate from the `wanted` Hz the player computed, in cents:
// it steps floor(handed x 256 / 44100) / 256 frames per output frame.
double predict_cents(int wanted, int64_t handed, int k)
{
    double played = floor(handed * 256.0 / 44100) / 256 * 44100 / k;
    return 1200 * log2(played / wanted);
}

// The time-weighted mean and 95th percentile of |cents| over weighted samples.
std::pair<double, double> summarise_cents(std::vector<std::pair<double, double>> cents)
{
    double total = 0, weight = 0;
    for (const auto &c : cents) {
        total += fabs(c.first) * c.second;
        weight += c.second;
    }
    std::sort(cents.begin(), cents.end(),
              [](const std::pair<double, double> &a, const std::pair<double, double> &b) {
                  return fabs(a.first) < fabs(b.first);
              });
    double seen = 0, p95 = 0;
    for (const auto &c : cents) {
        seen += c.second;
        p95 = fabs(c.first);
        if (seen >= 0.95 * weight)
            break;
    }
    return {weight > 0 ? total / weight : 0, p95};
}

class SongPitch : public ::testing::TestWithParam<const char *> {};

// Every sounding track on every tick, weighted by the tick's length, from
// the frequencies the player computes and hands to the voices: the song's
// notes within 2 cents on average and 5 cents for 95 % of the time. The
// samples stepped through at their own rate were 4 to 11 cents flat on
// average, 16 to 37 cents at the 95th percentile.
TEST_P(SongPitch, NotesSoundWithinCentsOfTheirPitch)
{
    KAPLO *module = load_game_song(GetParam());
    ASSERT_NE(module, nullptr) << GetParam() << ": " << module_error_text;
    std::vector<std::pair<double, double>> now, before;
    start_module_playback(module, 0);
    for (long call = 0; call < 2000000 && current_module; call++) {
        player_timer_tick();
        double seconds = 2.5 / (playback_state.tempo > 0 ? playback_state.tempo : 125);
        int tracks = std::min(module->channel_count, playback_state.max_voices);
        for (int i = 0; i < tracks; i++) {
            const VOICE_OUTPUT &v = voice_output[i];
            const MIXED_TRACK &t = mixed_tracks[i];
            if (v.sample < 0 || v.frequency <= 0 || v.volume == 0 || t.sample < 0)
                continue;
            now.push_back({predict_cents(v.frequency, choose_mixer_frequency((int64_t)v.frequency * t.k, 44100), t.k),
                           seconds});
            before.push_back({predict_cents(v.frequency, v.frequency, 1), seconds});
        }
    }
    free_music_module(module);
    ASSERT_FALSE(now.empty());
    std::pair<double, double> n = summarise_cents(now), b = summarise_cents(before);
    printf("%s: mean %.2f cents, 95th percentile %.2f (the samples themselves: %.2f, %.2f)\n", GetParam(), n.first,
           n.second, b.first, b.second);
    EXPECT_LE(n.first, 2.0);
    EXPECT_LE(n.second, 5.0);
}

INSTANTIATE_TEST_SUITE_P(GameSongs, SongPitch, ::testing::Values("starwars.mod", "letsdanc.s3m", "tumbling.s3m"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
