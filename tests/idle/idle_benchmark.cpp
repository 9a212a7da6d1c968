// Idle-cost benchmark: processor time of the game in its main menu and in a game with no key pressed, against the bare program idle_floor, side by side.
//
// Usage: idle_benchmark [seconds per measurement, at least 10 (default 30)] [game binary]
// (the build's zelto unless named: another build's binary, to compare one
// version with another on this build's data files)
//
// Both programs run at the same time, each under its own Xvfb in a pty, on the
// silent sound driver and at 16 bits, all on the one processor the benchmark
// starts on: on a shared machine the processors differ in load by more than
// the difference measured (unpinned, two rounds of one run read 1.06 and 1.24). The game is driven as a player would:
// the colour-depth menu and the start-up's key in the terminal, then X keys
// (Return four times: "Play Molvex", "1 Player", level 0, height 0). Each
// figure is the user + system time of the whole process (all its threads)
// from /proc/PID/stat over the measuring time, for both programs over the
// same time, twice for each state. /proc counts in hundredths of a second:
// at a share of 2 % a 10 s measurement is good to about 5 %, hence the longer
// default. A benchmark: it prints figures and fails only when a program
// cannot be started or driven.
#include "harness.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Shares of one core the two programs used over the same ms, reading both
// terminals meanwhile: measured together, a change in the machine's load
// weighs on both alike.
bool measure_shares(GAME *bare, GAME *game, int ms, double *bare_share, double *game_share)
{
    const double bare_before = game_cpu_seconds(bare);
    const double game_before = game_cpu_seconds(game);
    const long long start = now_ms();
    while (now_ms() < start + ms) {
        pause_ms(game, 50);
        pump_terminal(bare, 0);
    }
    const double bare_after = game_cpu_seconds(bare);
    const double game_after = game_cpu_seconds(game);
    const double seconds = (now_ms() - start) / 1000.0;
    *bare_share = (bare_after - bare_before) / seconds;
    *game_share = (game_after - game_before) / seconds;
    return bare_before >= 0 && game_before >= 0 && bare_after >= 0 && game_after >= 0 && *bare_share > 0;
}

// Two rounds; prints each one's shares and ratio, then the ratio of the sums.
bool compare_twice(const char *state, GAME *bare, GAME *game, int ms)
{
    double bare_sum = 0, game_sum = 0;
    for (int round = 1; round <= 2; round++) {
        double floor = 0, share = 0;
        if (!measure_shares(bare, game, ms, &floor, &share) || !is_game_running(game)) {
            fprintf(stderr, "idle_benchmark: a program ended during the measurement\n");
            return false;
        }
        printf("%-12s round %d: bare program %5.2f %% of one core, game %5.2f %%, ratio %.3f\n", state, round,
               floor * 100, share * 100, share / floor);
        bare_sum += floor;
        game_sum += share;
    }
    printf("%-12s both rounds: ratio %.3f\n", state, game_sum / bare_sum);
    return true;
}

// Waits until the screen stops changing; false when it never does.
bool settle(GAME *game)
{
    IMAGE shot;
    return wait_for_screen_still(game, 250, 20000, &shot);
}

bool fail(const char *what, GAME *game)
{
    fprintf(stderr, "idle_benchmark: %s; the terminal reads:\n%s\n", what, screen_text(game).c_str());
    return false;
}

bool run(int ms, const char *program)
{
    GAME_OPTIONS bare_options;
    bare_options.sound = SOUND_NONE;
    bare_options.program = IDLE_FLOOR;
    GAME *bare = prepare_game();
    if (!start_game(bare, bare_options) || !wait_for_output(bare, "ready", 60000))
        return fail("the bare program did not start", bare);

    GAME_OPTIONS game_options;
    game_options.sound = SOUND_NONE;
    if (program)
        game_options.program = program;
    GAME *game = prepare_game();
    if (!start_to_graphics_mode(game, game_options, 1, 60000))
        return fail("the game did not reach its graphics mode", game);
    if (!settle(game))
        return fail("the main menu did not settle", game);
    pause_ms(game, 2000);   // the menu song is well under way

    printf("measuring %d s at a time, both programs at once\n", ms / 1000);
    if (!compare_twice("main menu", bare, game, ms))
        return false;

    // "Play Molvex", "1 Player", level 0, height 0.
    for (int i = 0; i < 3; i++) {
        press_key(game, "Return");
        if (!settle(game))
            return fail("a new-game menu did not settle", game);
    }
    press_key(game, "Return");
    pause_ms(game, 2000);
    if (!is_game_running(game))
        return fail("the game ended", game);
    if (!compare_twice("running game", bare, game, ms))
        return false;

    stop_game(game);
    stop_game(bare);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 30;
    if (seconds < 10)
        seconds = 10;
    setvbuf(stdout, nullptr, _IONBF, 0);
    // The programs and their displays inherit the processor.
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (cpu >= 0 && sched_setaffinity(0, sizeof one, &one) == 0)
        printf("everything runs on processor %d\n", cpu);
    return run(seconds * 1000, argc > 2 ? argv[2] : nullptr) ? 0 : 1;
}
