// The wait for the next tick or a key: it ends at each tick of a 60 Hz ticker, at a late one too, and never polls.
#include <gtest/gtest.h>

#include "tick_wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

typedef std::chrono::steady_clock CLOCK;

const auto TICK = std::chrono::nanoseconds(1000000000 / 60);

// A timer thread of its own: note_tick at 60 Hz, with the ticks listed in
// `late` (counted from 0) coming extra_delay after they are due.
struct TICKER {
    std::atomic<int> count{0};
    std::atomic<long long> last_tick_ns{0};
    std::atomic<bool> running{true};
    std::thread thread;
};

long long to_ns(CLOCK::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

void start_ticker(TICKER *ticker, int ticks, std::vector<int> late, std::chrono::milliseconds extra_delay)
{
    ticker->thread = std::thread([ticker, ticks, late, extra_delay] {
        CLOCK::time_point due = CLOCK::now();
        for (int i = 0; i < ticks && ticker->running; i++) {
            due += TICK;
            bool is_late = std::find(late.begin(), late.end(), i) != late.end();
            std::this_thread::sleep_until(is_late ? due + extra_delay : due);
            ticker->last_tick_ns = to_ns(CLOCK::now());
            ticker->count++;
            note_tick(60);
        }
    });
}

void stop_ticker(TICKER *ticker)
{
    ticker->running = false;
    ticker->thread.join();
}

// Waits until the ticker has stopped; for each return of the wait, how long
// after the ticker's latest tick it came, in milliseconds.
std::vector<double> wait_through(TICKER *ticker, int ticks)
{
    std::vector<double> lateness;
    CLOCK::time_point give_up = CLOCK::now() + std::chrono::seconds(30);
    while (ticker->count < ticks && CLOCK::now() < give_up) {
        wait_for_tick_or_key();
        lateness.push_back((to_ns(CLOCK::now()) - ticker->last_tick_ns) / 1e6);
    }
    return lateness;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

TEST(TickWait, EndsAtEachTickAndNotBetween)
{
    TICKER ticker;
    start_ticker(&ticker, 90, {}, std::chrono::milliseconds(0));
    std::vector<double> lateness = wait_through(&ticker, 90);
    stop_ticker(&ticker);
    // One return a tick (a few more around the start); a polling wait would
    // come back about fifteen times a tick.
    EXPECT_LE(lateness.size(), 90u + 3) << "the wait polls";
    EXPECT_GE(lateness.size(), 45u) << "the wait slept through ticks";
    // It comes back just after the tick, not somewhere before the next one.
    EXPECT_LT(median(lateness), 4.0);
}

TEST(TickWait, ALateTickStillEndsTheWaitWhenItComes)
{
    // Ticks 20, 40 and 60 come 9 ms late: past the time the wait expects its
    // tick, short of its 20 ms safety limit.
    TICKER ticker;
    start_ticker(&ticker, 70, {20, 40, 60}, std::chrono::milliseconds(9));
    std::vector<double> after_late;
    CLOCK::time_point give_up = CLOCK::now() + std::chrono::seconds(30);
    while (ticker.count < 70 && CLOCK::now() < give_up) {
        const int before = ticker.count;
        wait_for_tick_or_key();
        const int now = ticker.count;
        if (before != now && (now == 21 || now == 41 || now == 61))
            after_late.push_back((to_ns(CLOCK::now()) - ticker.last_tick_ns) / 1e6);
    }
    stop_ticker(&ticker);
    ASSERT_FALSE(after_late.empty());
    EXPECT_LT(median(after_late), 4.0) << "the wait ended long after the late tick";
}

TEST(TickWait, ATickDuringTheWorkEndsTheNextWaitAtOnce)
{
    wait_for_tick_or_key();
    note_tick(60);   // as if the timer fired while the loop was busy
    CLOCK::time_point start = CLOCK::now();
    wait_for_tick_or_key();
    EXPECT_LT(CLOCK::now() - start, std::chrono::milliseconds(10));
}

TEST(TickWait, WithoutTicksTheWaitStillEndsWithinItsLimit)
{
    wait_for_tick_or_key();
    CLOCK::time_point start = CLOCK::now();
    for (int i = 0; i < 5; i++)
        wait_for_tick_or_key();
    const auto took = CLOCK::now() - start;
    // Five sleeps of the 20 ms limit each (a signal may end one early).
    EXPECT_GE(took, std::chrono::milliseconds(5 * TICK_WAIT_LIMIT_MS / 2));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
}

}  // namespace
