// The console's signal handler hands the signal on and leaves errno as the interrupted code had it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "conio.h"

// A handler found in place that returns: the program goes on where the
// signal came, and may be about to report errno from a call that failed.
TEST(ConsoleSignals, ErrnoIsAsBeforeTheSignal)
{
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_IGN);
            struct sigaction returning = {};
            returning.sa_handler = [](int) {};
            sigaction(SIGHUP, &returning, nullptr);
            // Standard output is a pipe nobody reads: the handler's reset of
            // the colours fails there, as on a terminal that has gone.
            int out[2];
            if (pipe(out) != 0)
                _exit(2);
            close(out[0]);
            dup2(out[1], STDOUT_FILENO);
            _setcursortype(_NOCURSOR);   // starts the console and its handlers
            errno = ENOENT;
            raise(SIGHUP);
            _exit(errno == ENOENT ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
