// Harness processes and folders: the private run folder, Xvfb, the game in a pseudo-terminal, exit and CPU time.
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

#ifndef ZELTO_BINARY
#error "ZELTO_BINARY must name the zelto executable"
#endif
#ifndef ZELTO_RUN_DIR
#error "ZELTO_RUN_DIR must name the build's run folder"
#endif
#ifndef ZELTO_RUN_FILES
#error "ZELTO_RUN_FILES must list the data files the build writes into its run folder"
#endif

// Every GAME not stopped yet, so that a test that fails early leaves nothing running.
static std::vector<GAME *> live_games;
// Set by the first prepare_game, so the exit handler is registered and old folders are swept once
// per test program.
static bool cleanup_registered;

static void stop_all_games(void)
{
    // stop_game takes its record out of live_games, which ends this loop; an iterator kept over
    // the vector would become invalid.
    while (!live_games.empty())
        stop_game(live_games.back());
}

void sleep_ms(int ms)
{
    struct timespec t = { ms / 1000, (long)(ms % 1000) * 1000000L };
    // An interrupted nanosleep writes the remaining time back into t, so a signal neither cuts the
    // sleep short nor restarts it in full.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

long long now_ms(void)
{
    struct timespec t;
    // Changes to the system's clock do not move this one, so deadlines built on it hold. Only
    // differences between two values mean anything.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream text;
    // Copying the stream to its end needs no file size, so this also works for /proc files, which
    // report a size of 0.
    text << in.rdbuf();
    return text.str();
}

static bool write_file(const std::string &path, const std::string &contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(contents.data(), (std::streamsize)contents.size());
    return (bool)out;
}

// Removes the folders of test programs that were killed before they could
// clean up (a time-out of ctest): each folder names its owner's pid.
static void remove_orphaned_folders(void)
{
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zelto-test-", 0) != 0)
            continue;
        std::string owner = read_file(entry.path().string() + "/owner.pid");
        // A folder without owner.pid gives an empty string and so pid 0, which leaves it alone;
        // that covers kept folders and those another program is just creating.
        pid_t pid = (pid_t)atol(owner.c_str());
        // Signal 0 only asks whether the process exists. ESRCH alone counts as dead: a live
        // process of another user fails with EPERM, and its folder stays.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), error);
    }
}

GAME *prepare_game(void)
{
    if (!cleanup_registered) {
        cleanup_registered = true;
        atexit(stop_all_games);
        remove_orphaned_folders();
    }
    char pattern[] = "/tmp/zelto-test-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("harness: mkdtemp");
        abort();
    }
    GAME *game = new GAME;
    reset_text_screen(&game->screen);
    game->root = pattern;
    game->run_dir = game->root + "/run";
    game->allegro_dir = game->root + "/allegro";
    game->audio_path = game->root + "/audio.raw";
    std::error_code error;
    fs::create_directories(game->run_dir, error);
    fs::create_directories(game->allegro_dir, error);
    write_file(game->root + "/owner.pid", std::to_string(getpid()));
    // Only what the build made: a game played in the build's run folder
    // leaves its settings, hall of fame and screenshot there.
    std::istringstream names(ZELTO_RUN_FILES);
    std::string name;
    while (std::getline(names, name, ',')) {
        const fs::path source = fs::path(ZELTO_RUN_DIR) / name;
        if (!fs::copy_file(source, fs::path(game->run_dir) / name, fs::copy_options::overwrite_existing, error))
            fprintf(stderr, "harness: cannot copy %s: %s\n", source.c_str(), error.message().c_str());
    }
    live_games.push_back(game);
    return game;
}

bool write_run_file(GAME *game, const std::string &name, const std::string &contents)
{
    fs::path path = fs::path(game->run_dir) / name;
    std::error_code error;
    // A name may contain subfolders, which are created here; creating one that exists is no error.
    fs::create_directories(path.parent_path(), error);
    return write_file(path.string(), contents);
}

bool remove_run_file(GAME *game, const std::string &name)
{
    std::error_code error;
    // A name that is already missing is no error, and a folder goes with all it holds. The result
    // comes from looking again, not from this call.
    fs::remove_all(fs::path(game->run_dir) / name, error);
    return !fs::exists(fs::path(game->run_dir) / name, error);
}

std::string read_run_file(GAME *game, const std::string &name)
{
    return read_file(game->run_dir + "/" + name);
}

bool run_file_exists(GAME *game, const std::string &name)
{
    std::error_code error;
    return fs::exists(fs::path(game->run_dir) / name, error);
}

FOLDER_SNAPSHOT snapshot_run_folder(GAME *game)
{
    FOLDER_SNAPSHOT snapshot;
    std::error_code error;
    const fs::path root = game->run_dir;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Keys are relative to run/, so snapshots of two different GAMEs can be compared. Folders
        // get no entry of their own, so a new empty one goes unnoticed.
        if (it->is_regular_file(error))
            snapshot[fs::relative(it->path(), root, error).string()] = read_file(it->path().string());
    }
    return snapshot;
}

std::vector<std::string> compare_snapshots(const FOLDER_SNAPSHOT &before, const FOLDER_SNAPSHOT &after)
{
    std::vector<std::string> differences;
    // This pass finds removed and changed files, the next one only added files. Each group comes
    // out in name order because the maps are sorted.
    for (const auto &file : before) {
        auto found = after.find(file.first);
        if (found == after.end())
            differences.push_back("removed: " + file.first);
        else if (found->second != file.second)
            differences.push_back("changed: " + file.first);
    }
    for (const auto &file : after)
        if (!before.count(file.first))
            differences.push_back("added: " + file.first);
    return differences;
}

// Child side of every fork: die with the test process, and leave the test's
// signal mask and handlers behind.
static void prepare_child(void)
{
    // The setting survives the exec that follows, but processes which the child itself forks do
    // not inherit it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals pass through exec. Without this reset a child could start with
    // SIGTERM blocked, and end_child would have to wait for its SIGKILL.
    sigprocmask(SIG_SETMASK, &none, NULL);
    for (int s : { SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE, SIGCHLD })
        signal(s, SIG_DFL);
}

static std::vector<char *> make_argv(const std::vector<std::string> &argv)
{
    // The pointers refer into argv's strings, so argv must stay alive and unchanged until the
    // exec. The closing null marks the end of the list.
    std::vector<char *> pointers;
    for (const auto &a : argv)
        pointers.push_back(const_cast<char *>(a.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for pid up to timeout_ms; true (and *status) when it ended.
static bool wait_for_child(pid_t pid, int timeout_ms, int *status)
{
    long long end = now_ms() + timeout_ms;
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        // ECHILD means that the child was already reaped elsewhere; it counts as ended, but
        // *status is then not set.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (now_ms() >= end)
            return false;
        sleep_ms(5);
    }
}

static void end_child(pid_t pid)
{
    int status;
    // SIGTERM comes first because Xvfb then removes its lock file and socket; SIGKILL follows only
    // if it is still there after two seconds.
    kill(pid, SIGTERM);
    if (!wait_for_child(pid, 2000, &status)) {
        kill(pid, SIGKILL);
        wait_for_child(pid, 5000, &status);
    }
}

bool start_display(GAME *game, bool key_repeat)
{
    // A running display is kept as it is, so key_repeat matters only for the call that starts
    // Xvfb.
    if (game->xvfb_pid > 0)
        return true;
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    // Xvfb gets the pipe's write end by number. The descriptor has no close-on-exec flag, so it is
    // still open under that number after the exec.
    std::string fd_text = std::to_string(ready[1]);
    std::vector<std::string> argv = { "Xvfb", "-displayfd", fd_text, "-screen", "0", "640x480x24",
                                      "-nolisten", "tcp", "-noreset" };
    if (!key_repeat)
        argv.push_back("-r");
    std::string log_path = game->root + "/xvfb.log";
    pid_t pid = fork();
    if (pid < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (pid == 0) {
        prepare_child();
        close(ready[0]);
        int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0)
            dup2(null_in, STDIN_FILENO);
        std::vector<char *> args = make_argv(argv);
        execvp("Xvfb", args.data());
        // _exit skips the exit handlers inherited from the test program. A plain exit would run
        // stop_all_games in the child, killing the parent's games and deleting their folders.
        _exit(127);
    }
    // While the parent held this end open, the read below would not see end of file when Xvfb dies
    // early, and the wait would run its full 20 seconds.
    close(ready[1]);
    game->xvfb_pid = pid;
    // Xvfb writes the display number it took once it accepts connections;
    // it picks a free number itself, so parallel tests cannot collide.
    std::string number;
    long long end = now_ms() + 20000;
    while (now_ms() < end) {
        struct pollfd p = { ready[0], POLLIN, 0 };
        // The short poll lets the loop look at its deadline even when Xvfb writes nothing.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        ssize_t n = read(ready[0], &c, 1);
        // The bytes '9', '9' and newline give display ":99". End of file before any digit leaves
        // number empty, which counts as a failed start.
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        fprintf(stderr, "harness: Xvfb did not start (see %s)\n", log_path.c_str());
        end_child(pid);
        game->xvfb_pid = -1;
        return false;
    }
    game->display = ":" + number;
    return true;
}

static std::string asan_options(void)
{
    const char *current = getenv("ASAN_OPTIONS");
    std::string options = current && *current ? std::string(current) + ":" : std::string();
    // The entry goes last because later options win: "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0", and a caller's own detect_leaks is overruled.
    return options + "detect_leaks=0";
}

bool start_game(GAME *game, const GAME_OPTIONS &options)
{
    // pid stays set until the end has been noticed, so a game that has ended but was not yet
    // reaped is refused here too.
    if (game->pid > 0)
        return false;
    if (!start_display(game, options.key_repeat))
        return false;
    // Written before the fork, so the file is complete when the program reads its configuration.
    if (!write_file(game->allegro_dir + "/allegro.cfg", make_allegro_config(options.sound, game->audio_path)))
        return false;
    // Allegro reads the configuration next to the binary before $ALLEGRO's.
    if (!read_file(std::string(ZELTO_RUN_DIR) + "/allegro.cfg").empty())
        fprintf(stderr, "harness: %s/allegro.cfg overrides the test's sound settings\n", ZELTO_RUN_DIR);
    std::string program = options.program.empty() ? std::string(ZELTO_BINARY) : options.program;
    std::vector<std::string> argv = { program };
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = {
        "DISPLAY=" + game->display, "ALLEGRO=" + game->allegro_dir, "TERM=xterm",
        "ASAN_OPTIONS=" + asan_options(),
    };
    // The child sets the entries in order and a later one replaces an earlier one of the same
    // name, so the caller's entries must come last.
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());

    struct winsize size = {};
    // The size is given to forkpty so that the program finds 80 x 25 from its first query on.
    size.ws_row = SCREEN_ROWS;
    size.ws_col = SCREEN_COLUMNS;
    int master = -1;
    pid_t pid = forkpty(&master, NULL, NULL, &size);
    if (pid < 0)
        return false;
    if (pid == 0) {
        prepare_child();
        if (chdir(game->run_dir.c_str()) != 0)
            _exit(126);
        // putenv keeps the pointer instead of copying, so each entry needs storage of its own; the
        // exec then replaces all of this memory.
        for (const auto &entry : environment)
            putenv(strdup(entry.c_str()));
        std::vector<char *> args = make_argv(argv);
        execv(program.c_str(), args.data());
        // Reached only when execv fails. stderr is the pseudo-terminal here, so the message
        // appears in the game's output and not on the test's stderr.
        fprintf(stderr, "harness: cannot run %s: %s\n", program.c_str(), strerror(errno));
        _exit(127);
    }
    // A read with nothing waiting then returns at once instead of hanging the test.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Xvfb and tools started later must not inherit this end, or the terminal would stay open
    // after stop_game closes it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    game->pty_fd = master;
    game->pid = pid;
    game->exited = false;
    game->exit_status = -1;
    return true;
}

GAME *launch_game(const GAME_OPTIONS &options)
{
    GAME *game = prepare_game();
    if (!start_game(game, options)) {
        // This also frees the record and ends an Xvfb that did start, so a failed launch leaves
        // the caller nothing to release.
        stop_game(game);
        return nullptr;
    }
    return game;
}

static void record_exit(GAME *game, int status)
{
    game->exited = true;
    game->pid = -1;
    // A game that dies of SIGSEGV, signal 11, is recorded as 139.
    if (WIFEXITED(status))
        game->exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        game->exit_status = 128 + WTERMSIG(status);
    fprintf(stderr, "harness: the game ended with status %d\n", game->exit_status);
}

bool is_game_running(GAME *game)
{
    if (game->pid <= 0)
        return false;
    int status;
    pid_t r = waitpid(game->pid, &status, WNOHANG);
    if (r == game->pid) {
        record_exit(game, status);
        // The last output can still be waiting in the terminal after the process has ended;
        // reading it here lets callers see the final screen.
        pump_terminal(game, 0);
        return false;
    }
    return r == 0;
}

int wait_for_exit(GAME *game, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    while (is_game_running(game)) {
        if (now_ms() >= end) {
            fprintf(stderr, "harness: the game did not end within %d ms; killing it\n", timeout_ms);
            kill(game->pid, SIGKILL);
            int status;
            wait_for_child(game->pid, 5000, &status);
            game->pid = -1;
            game->exited = true;
            // A real status is never negative, so -1 marks the time-out, also for a later call.
            game->exit_status = -1;
            return -1;
        }
        // A game that fills the terminal's buffer blocks in its write and would never reach its
        // exit, so the wait has to keep reading.
        pump_terminal(game, 10);
    }
    pump_terminal(game, 0);
    return game->exit_status;
}

void send_signal(GAME *game, int signal_number)
{
    if (game->pid > 0)
        kill(game->pid, signal_number);
}

void stop_game(GAME *game)
{
    if (!game)
        return;
    // The game ends before its terminal and display, so it never has to react to losing them. The
    // folder goes last because the running processes write into it.
    if (game->pid > 0) {
        kill(game->pid, SIGKILL);
        int status;
        wait_for_child(game->pid, 5000, &status);
        game->pid = -1;
    }
    if (game->pty_fd >= 0) {
        close(game->pty_fd);
        game->pty_fd = -1;
    }
    if (game->xvfb_pid > 0) {
        end_child(game->xvfb_pid);
        game->xvfb_pid = -1;
    }
    if (!getenv("ZELTO_KEEP_TEST_FILES") && !game->root.empty()) {
        std::error_code error;
        fs::remove_all(game->root, error);
    } else if (!game->root.empty()) {
        // Without its owner's pid a kept folder is never taken for an orphan.
        std::error_code error;
        fs::remove(game->root + "/owner.pid", error);
        fprintf(stderr, "harness: test files kept in %s\n", game->root.c_str());
    }
    // Taken off the list before the delete, so that stop_all_games never meets a freed record. The
    // caller's pointer is invalid from here on.
    live_games.erase(std::remove(live_games.begin(), live_games.end(), game), live_games.end());
    delete game;
}

double process_cpu_seconds(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The program name may itself contain spaces and brackets, so the fields are counted from the
    // last ')'. A process that is gone gives an empty text and thus -1.
    size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos)
        return -1;
    // After "pid (comm)": state is field 3, utime field 14, stime field 15.
    std::istringstream fields(stat.substr(close_paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; index++) {
        if (index == 14)
            utime = strtoull(field.c_str(), NULL, 10);
        if (index == 15)
            stime = strtoull(field.c_str(), NULL, 10);
    }
    // The kernel counts in clock ticks: at 100 per second, 150 user and 50 system ticks make 2.0
    // seconds.
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

double game_cpu_seconds(GAME *game)
{
    return game->pid > 0 ? process_cpu_seconds(game->pid) : -1;
}

int run_tool(GAME *game, const std::vector<std::string> &argv, std::string *output)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (pid == 0) {
        prepare_child();
        close(out[0]);
        // Only standard output is captured; the tool's error messages go to the test's own stderr.
        dup2(out[1], STDOUT_FILENO);
        int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0)
            dup2(null_in, STDIN_FILENO);
        // Before a display has been started, the tool inherits the test program's own DISPLAY, if
        // it has one.
        if (!game->display.empty())
            setenv("DISPLAY", game->display.c_str(), 1);
        std::vector<char *> args = make_argv(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The read loop ends when the last write end closes, so the parent's copy has to go first.
    // There is no time limit: a tool that never ends holds up the test.
    close(out[1]);
    std::string text;
    char buffer[65536];
    // The output is drained before waitpid. A 640 x 480 RGB picture is 921600 bytes, far more than
    // a pipe usually holds, so waiting first would leave both sides stuck.
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, (size_t)n);
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = text;
    // 127 can mean that the tool was not found, while -1 means that the pipe or the fork failed
    // and nothing ran.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool is_terminal_cooked(GAME *game)
{
    struct termios mode;
    // On Linux the master side reports the settings of the terminal the game uses, so this works
    // after the game has ended, until stop_game closes it.
    if (game->pty_fd < 0 || tcgetattr(game->pty_fd, &mode) != 0)
        return false;
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
}
