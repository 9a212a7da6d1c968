// Saving config.cfg and chart.cfg: a save that fails or is cut short leaves the old file byte for byte, a save keeps what the file is (its permissions, links, owner), and files that are not plain files are refused without waiting.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chart.h"
#include "replace_file.h"
#include "settings.h"
#include "test_files.h"

namespace {

// The two saves of the game, each the way the game makes it, and whether the
// file now holds what was saved.
struct SAVE {
    const char *name;
    bool (*save)(void);
    bool (*holds_what_was_saved)(void);
};

bool save_settings()
{
    return write_config();
}

bool settings_saved()
{
    unsigned char bytes[CONFIG_FILE_SIZE];
    make_config_bytes(bytes);
    return read_whole("config.cfg") == BYTES(bytes, bytes + CONFIG_FILE_SIZE);
}

bool save_hall_of_fame()
{
    return write_chart() == 0;
}

bool hall_of_fame_saved()
{
    return read_chart() == 0;
}

const SAVE saves[] = {{"config.cfg", save_settings, settings_saved}, {"chart.cfg", save_hall_of_fame, hall_of_fame_saved}};

std::set<std::string> folder_entries()
{
    std::set<std::string> names;
    if (DIR *dir = opendir(".")) {
        while (dirent *entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// An old file that no save writes: any change to it shows.
const BYTES old_bytes = {'o', 'l', 'd', 0, 255, 7};

void put_old_file(const SAVE &s)
{
    write_whole(s.name, old_bytes);
    unscramble_default_names();
}

std::string new_file_seen;

bool fail_before_rename(const char *new_name)
{
    new_file_seen = new_name;
    return false;
}

// As a crash would: the process ends with the new file written and flushed.
bool crash_before_rename(const char *)
{
    _exit(3);
}

// The file size limit makes the kernel refuse writes past its first bytes,
// as a full disk does (EFBIG in place of ENOSPC).
struct FULL_DISK {
    rlimit before;
    FULL_DISK()
    {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FULL_DISK() { setrlimit(RLIMIT_FSIZE, &before); }
};


// How a child process ended (its exit code; -1 when a signal ended it, as the
// alarm does after 10 s) and what it printed.
struct CHILD_RUN {
    int status;
    std::string shown;
};

// Runs body in a child whose standard output is a pipe; body's result is the
// child's exit code. An open that waits for good (a named pipe with no other
// end) is ended by the alarm, so the test reports it in place of hanging.
CHILD_RUN run_in_child(const std::function<int()> &body)
{
    CHILD_RUN run = {-1, ""};
    int out[2];
    if (pipe(out) != 0)
        return run;
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        alarm(10);
        const int code = body();
        fflush(stdout);
        _exit(code);
    }
    close(out[1]);
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.shown.append(buffer, (size_t)n);
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// The user "nobody": no permission of root's applies to it.
uid_t ordinary_uid()
{
    const passwd *entry = getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

gid_t ordinary_gid()
{
    const passwd *entry = getpwnam("nobody");
    return entry ? entry->pw_gid : 65534;
}

// In a child: from root to the ordinary user, for good.
bool become_ordinary_user()
{
    return setgroups(0, nullptr) == 0 && setgid(ordinary_gid()) == 0 && setuid(ordinary_uid()) == 0
           && geteuid() != 0;
}

ino_t inode_of(const char *name)
{
    struct stat info;
    return stat(name, &info) == 0 ? info.st_ino : 0;
}

// Both saves in the child, as bits of its exit code: 1 the settings, 2 the hall of fame.
int save_both()
{
    return (saves[0].save() ? 1 : 0) | (saves[1].save() ? 2 : 0);
}
} // namespace

TEST(Saves, SaveLeavesOnlyTheNewFile)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        ASSERT_TRUE(s.save()) << s.name;
        EXPECT_EQ(folder_entries(), std::set<std::string>{s.name}) << s.name;
        EXPECT_TRUE(s.holds_what_was_saved()) << s.name;
    }
}

TEST(Saves, SaveStoppedBeforeTheRenameKeepsTheOldFile)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        new_file_seen.clear();
        before_replacing_file = fail_before_rename;
        EXPECT_FALSE(s.save()) << s.name;
        before_replacing_file = nullptr;
        EXPECT_EQ(new_file_seen, std::string(s.name) + ".new") << "the save reached the rename";
        EXPECT_EQ(read_whole(s.name), old_bytes) << s.name;
        EXPECT_EQ(folder_entries(), std::set<std::string>{s.name}) << s.name;
    }
}

TEST(Saves, CrashBeforeTheRenameKeepsTheOldFileAndTheNextSaveTidiesUp)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        before_replacing_file = crash_before_rename;
        EXPECT_EXIT(s.save(), testing::ExitedWithCode(3), "") << s.name;
        before_replacing_file = nullptr;
        EXPECT_EQ(read_whole(s.name), old_bytes) << s.name;
        const std::string left = std::string(s.name) + ".new";
        EXPECT_FALSE(read_whole(left.c_str()).empty()) << "the crash came after the new file was written";
        ASSERT_TRUE(s.save()) << s.name;
        EXPECT_EQ(folder_entries(), std::set<std::string>{s.name}) << s.name;
        EXPECT_TRUE(s.holds_what_was_saved()) << s.name;
    }
}

TEST(Saves, FullDiskKeepsTheOldFile)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        bool saved;
        {
            FULL_DISK full;
            saved = s.save();
        }
        EXPECT_FALSE(saved) << s.name;
        EXPECT_EQ(read_whole(s.name), old_bytes) << s.name;
        EXPECT_EQ(folder_entries(), std::set<std::string>{s.name}) << s.name;
    }
}

TEST(Saves, NewFileThatCannotBeMadeKeepsTheOldFile)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        const std::string blocker = std::string(s.name) + ".new";
        ASSERT_EQ(mkdir(blocker.c_str(), 0755), 0);   // not even root can open a folder for writing
        EXPECT_FALSE(s.save()) << s.name;
        EXPECT_EQ(read_whole(s.name), old_bytes) << s.name;
        EXPECT_EQ(folder_entries(), (std::set<std::string>{s.name, blocker})) << s.name;
    }
}

// Root may write any file: as root the test makes the files the ordinary
// user's and saves as that user.
TEST(Saves, ReadOnlyFileIsNotReplaced)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        ASSERT_EQ(chmod(s.name, 0444), 0);
        const bool as_root = geteuid() == 0;
        if (as_root) {
            ASSERT_EQ(chown(".", ordinary_uid(), ordinary_gid()), 0);
            ASSERT_EQ(chown(s.name, ordinary_uid(), ordinary_gid()), 0);
        }
        const CHILD_RUN run = run_in_child([&] { return (as_root && !become_ordinary_user()) ? 9 : s.save() ? 1 : 0; });
        EXPECT_EQ(run.status, 0) << s.name << ": 1 saved, 9 could not become an ordinary user";
        EXPECT_EQ(read_whole(s.name), old_bytes) << s.name;
        EXPECT_EQ(folder_entries(), std::set<std::string>{s.name}) << s.name;
    }
}

TEST(Saves, ReplacedFileKeepsItsPermissions)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        ASSERT_EQ(chmod(s.name, 0604), 0);
        const ino_t before = inode_of(s.name);
        ASSERT_TRUE(s.save()) << s.name;
        struct stat info;
        ASSERT_EQ(stat(s.name, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0604u) << s.name;
        EXPECT_NE(info.st_ino, before) << s.name << ": a plain file in a folder that may be written is replaced whole";
        EXPECT_TRUE(s.holds_what_was_saved()) << s.name;
    }
}

// A rename would cut the link and leave the file it names as it was.
TEST(Saves, SymbolicLinkIsKeptAndItsFileSaved)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        ASSERT_EQ(mkdir("kept", 0755), 0);
        const std::string target = std::string("kept/") + s.name;
        write_whole(target.c_str(), old_bytes);
        ASSERT_EQ(symlink(target.c_str(), s.name), 0);
        unscramble_default_names();
        ASSERT_TRUE(s.save()) << s.name;
        struct stat info;
        ASSERT_EQ(lstat(s.name, &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << s.name;
        char pointed[256] = {};
        EXPECT_EQ(readlink(s.name, pointed, sizeof pointed - 1), (ssize_t)target.size());
        EXPECT_EQ(target, pointed);
        EXPECT_TRUE(s.holds_what_was_saved()) << s.name;
        EXPECT_EQ(folder_entries(), (std::set<std::string>{s.name, "kept"})) << s.name;
    }
}

TEST(Saves, FileWithOtherLinksIsSavedInPlace)
{
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        ASSERT_EQ(link(s.name, "other"), 0);
        const ino_t before = inode_of(s.name);
        ASSERT_TRUE(s.save()) << s.name;
        EXPECT_EQ(inode_of(s.name), before) << s.name;
        EXPECT_EQ(read_whole("other"), read_whole(s.name)) << s.name;
        EXPECT_TRUE(s.holds_what_was_saved()) << s.name;
    }
}

// What the ordinary user may do with the folder and the files, as root made
// them; whether both saves succeed, and whether the file stays the one it was
// (written in place) or is replaced by a new one.
struct ORDINARY_CASE {
    const char *what;
    mode_t folder_mode;
    bool users_folder, users_files;
    bool saved, in_place;
};

TEST(Saves, OrdinaryUserSavesWhereverTheFileCanBeWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the folder and the files another owner than the user who saves needs root";
    const ORDINARY_CASE cases[] = {
        {"a folder it cannot write, files it can", 0755, false, false, true, true},
        {"another user's files in a folder it can write", 0777, false, false, true, true},
        {"its own files in its own folder", 0755, true, true, true, false},
    };
    for (const ORDINARY_CASE &c : cases) {
        SCOPED_TRACE(c.what);
        enter_fresh_folder();
        for (const SAVE &s : saves)
            put_old_file(s);
        ASSERT_EQ(chmod(".", c.folder_mode), 0);
        if (c.users_folder) {
            ASSERT_EQ(chown(".", ordinary_uid(), ordinary_gid()), 0);
        }
        ino_t before[2];
        for (int i = 0; i < 2; i++) {
            ASSERT_EQ(chmod(saves[i].name, c.users_files ? 0644 : 0666), 0);
            if (c.users_files) {
                ASSERT_EQ(chown(saves[i].name, ordinary_uid(), ordinary_gid()), 0);
            }
            before[i] = inode_of(saves[i].name);
        }
        const CHILD_RUN run = run_in_child([] { return become_ordinary_user() ? save_both() : 9; });
        EXPECT_EQ(run.status, c.saved ? 3 : 0) << "bit 1 the settings, bit 2 the hall of fame were saved";
        for (int i = 0; i < 2; i++) {
            const SAVE &s = saves[i];
            EXPECT_TRUE(s.holds_what_was_saved()) << s.name;
            struct stat info;
            ASSERT_EQ(stat(s.name, &info), 0);
            EXPECT_EQ(info.st_ino == before[i], c.in_place) << s.name;
            EXPECT_EQ(info.st_uid, c.users_files ? ordinary_uid() : 0) << s.name;
            EXPECT_EQ(info.st_mode & 07777, c.users_files ? 0644u : 0666u) << s.name;
        }
        EXPECT_EQ(folder_entries(), (std::set<std::string>{saves[0].name, saves[1].name}));
    }
}

// A named pipe with no other end would make an ordinary open wait for good.
TEST(Saves, FileThatIsNotAPlainFileIsRefusedAtOnce)
{
    const struct {
        const char *what;
        void (*make)(const char *name);
    } kinds[] = {
        {"a named pipe", [](const char *name) { ASSERT_EQ(mkfifo(name, 0666), 0); }},
        {"a link to a named pipe", [](const char *name) {
             ASSERT_EQ(mkfifo("pipe", 0666), 0);
             ASSERT_EQ(symlink("pipe", name), 0);
         }},
        {"a link to a device", [](const char *name) { ASSERT_EQ(symlink("/dev/null", name), 0); }},
    };
    for (const auto &kind : kinds)
        for (const SAVE &s : saves) {
            SCOPED_TRACE(std::string(kind.what) + " as " + s.name);
            enter_fresh_folder();
            kind.make(s.name);
            const std::set<std::string> entries = folder_entries();
            unscramble_default_names();
            EXPECT_EQ(run_in_child([&] { return s.save() ? 1 : 0; }).status, 0) << "1 saved, -1 never ended";
            EXPECT_EQ(folder_entries(), entries);
        }
}

// Reading at start-up: the settings are fatal with their message, the hall of
// fame goes on with the defaults, as for any file that cannot be opened.
TEST(Saves, FileThatIsNotAPlainFileCannotBeReadAtStartUp)
{
    enter_fresh_folder();
    ASSERT_EQ(mkfifo("config.cfg", 0666), 0);
    ASSERT_EQ(mkfifo("chart.cfg", 0666), 0);
    CHILD_RUN run = run_in_child([] {
        load_config();
        return 0;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.shown, "Loading Config.cfg...\n\n\nError : Unable to open Config.cfg\n\n");
    run = run_in_child([] {
        load_chart();
        return write_chart();
    });
    EXPECT_EQ(run.status, 1) << "the hall of fame, never read, is not written over";
    EXPECT_EQ(run.shown, "Loading Chart.cfg...\t\t\t Unable to open\n");
}

// The settings left whole on disk, the player told that they are not kept.
TEST(Saves, FailedSaveOfTheSettingsEndsTheProgramWithItsMessage)
{
    enter_fresh_folder();
    put_old_file(saves[0]);
    ASSERT_EQ(mkdir("config.cfg.new", 0755), 0);
    const CHILD_RUN run = run_in_child([] {
        save_config();
        return 0;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.shown, "Error : Unable to open config.cfg\n");
    EXPECT_EQ(read_whole("config.cfg"), old_bytes);
}

// At start-up a missing config.cfg is written with the defaults. One that
// cannot be written whole is not left behind empty (which would load as
// every key undefined and both volumes 0): start-up then stops on it.
TEST(Saves, DefaultSettingsThatCannotBeWrittenWholeStopStartUp)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);   // for its file checks
    enter_fresh_folder();
    for (const char *name : {"music.lst", "starwars.mod", "letsdanc.s3m", "molvex.dat", "pictures.dat"})
        write_whole(name, BYTES{1});
    unscramble_default_names();
    ASSERT_EQ(write_chart(), 0);
    const std::set<std::string> files = folder_entries();
    // In a child whose standard output is a pipe (a file would be held to the
    // size limit too), with the disk full.
    const CHILD_RUN run = run_in_child([] {
        FULL_DISK full;
        create_default_files();
        return 0;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.shown, "Error : Unable to find config.cfg\n");
    EXPECT_EQ(folder_entries(), files);

    create_default_files();
    EXPECT_EQ(read_whole("config.cfg"), BYTES(default_config, default_config + CONFIG_FILE_SIZE));
}
