// Waiting for the next tick or a key: the main thread's waits sleep until one of them comes.
#include "tick_wait.h"

#include <allegro.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

// The waiting main thread sleeps on this word (a futex: the kernel compares
// it and puts the thread to sleep in one step, so a wake between the
// thread's last look and its sleep is never lost).
enum {
    WAIT_IDLE,                // the main thread is not asleep
    WAIT_KEY_CAME,            // a key event since the main thread last looked
    WAIT_SLEEPING,            // asleep until its own time-out, a key, or both
    WAIT_SLEEPING_FOR_TICK,   // asleep until the timer thread's tick or a key
};
static std::atomic<int> wait_state{WAIT_IDLE};
static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex word is a plain int");

// Written by the timer thread at each tick: the serial goes up first, so a
// waiter that reads the time of a new tick then sees the new serial too.
static std::atomic<unsigned> tick_serial{0};
static std::atomic<long long> last_tick_ns{0};
static std::atomic<long long> tick_period_ns{0};

// A wake from another thread costs its sender a good deal more than a sleep
// that ends on its own (an interrupt to the sleeper's processor; measured at
// 60 Hz: +15 % of the whole idle program). The timer's next tick comes within
// a quarter of a millisecond of one period after the last one (measured), so
// the waiter sleeps until just after it is due and is woken by the timer
// thread only when the tick is late.
static const long long TICK_MARGIN_NS = 500000;

// Allegro calls the keyboard callback of a press before it puts the key into
// the key buffer (measured under X11: keypressed is still false inside it),
// so a caller woken by a press may look too early: the wait after one that a
// key event ended sleeps at most this long.
static const long long KEY_SETTLE_NS = 1000000;

static std::atomic<bool> key_event{false};
static void (*previous_key_callback)(int scancode) = nullptr;
static bool key_callback_chained = false;

// Main thread only.
static unsigned seen_serial = 0;        // the tick serial when the last wait came back
static bool settle_next_wait = false;   // a key event ended the last wait

static long long read_clock_ns(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static long call_futex(int operation, int value, const timespec *timeout)
{
    return syscall(SYS_futex, reinterpret_cast<int *>(&wait_state), operation, value, timeout, nullptr, 0);
}

void note_tick(int ticks_per_second)
{
    tick_serial.fetch_add(1);
    last_tick_ns.store(read_clock_ns());
    tick_period_ns.store(1000000000LL / (ticks_per_second > 0 ? ticks_per_second : 1));
    int sleeping = WAIT_SLEEPING_FOR_TICK;
    if (wait_state.compare_exchange_strong(sleeping, WAIT_IDLE))
        call_futex(FUTEX_WAKE_PRIVATE, 1, nullptr);
}

// Runs on Allegro's keyboard thread after each press and release.
static void wake_for_key(int scancode)
{
    key_event.store(true);
    const int before = wait_state.exchange(WAIT_KEY_CAME);
    if (before == WAIT_SLEEPING || before == WAIT_SLEEPING_FOR_TICK)
        call_futex(FUTEX_WAKE_PRIVATE, 1, nullptr);
    if (previous_key_callback)
        previous_key_callback(scancode);
}

static void chain_key_callback(void)
{
    if (key_callback_chained || !keyboard_driver)
        return;
    previous_key_callback = keyboard_lowlevel_callback;
    keyboard_lowlevel_callback = wake_for_key;
    key_callback_chained = true;
}

static bool has_news(void)
{
    return tick_serial.load() != seen_serial || wait_state.load() == WAIT_KEY_CAME;
}

// Sleeps in the given state for at most timeout_ns, unless news came first.
static void sleep_as(int state, long long timeout_ns)
{
    int idle = WAIT_IDLE;
    if (!wait_state.compare_exchange_strong(idle, state))
        return;   // a key came
    // The timer thread looks at the state after it counts the tick: a tick
    // counted before the state was set is seen here.
    if (state != WAIT_SLEEPING_FOR_TICK || tick_serial.load() == seen_serial) {
        const timespec timeout = {(time_t)(timeout_ns / 1000000000LL), (long)(timeout_ns % 1000000000LL)};
        // Also comes back at once when the word changed first, and on a signal.
        call_futex(FUTEX_WAIT_PRIVATE, state, &timeout);
    }
    int asleep = state;
    wait_state.compare_exchange_strong(asleep, WAIT_IDLE);
}

// How long until just after the next tick is due; 0 when it is overdue or
// no tick has come yet.
static long long time_to_next_tick(void)
{
    const long long period = tick_period_ns.load();
    const long long last = last_tick_ns.load();
    if (period <= 0 || tick_serial.load() != seen_serial)
        return 0;
    const long long wait = last + period + TICK_MARGIN_NS - read_clock_ns();
    return wait > 0 && wait <= period + TICK_MARGIN_NS ? wait : 0;
}

void wait_for_tick_or_key(void)
{
    chain_key_callback();
    if (settle_next_wait) {
        if (!has_news())
            sleep_as(WAIT_SLEEPING, KEY_SETTLE_NS);
    } else if (!has_news()) {
        const long long until_tick = time_to_next_tick();
        if (until_tick > 0)
            sleep_as(WAIT_SLEEPING, until_tick);
        if (!has_news())
            sleep_as(WAIT_SLEEPING_FOR_TICK, TICK_WAIT_LIMIT_MS * 1000000LL);
    }
    wait_state.store(WAIT_IDLE);
    seen_serial = tick_serial.load();
    settle_next_wait = key_event.exchange(false);
}
