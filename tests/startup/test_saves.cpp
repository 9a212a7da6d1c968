// Saving config.cfg and chart.cfg: a save that fails or is cut short at any moment leaves the old file byte for byte, and a save leaves no other file.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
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
    return save_config();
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

TEST(Saves, ReadOnlyFileIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    for (const SAVE &s : saves) {
        enter_fresh_folder();
        put_old_file(s);
        ASSERT_EQ(chmod(s.name, 0444), 0);
        EXPECT_FALSE(s.save()) << s.name;
        EXPECT_EQ(read_whole(s.name), old_bytes) << s.name;
        EXPECT_EQ(folder_entries(), std::set<std::string>{s.name}) << s.name;
    }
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
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        FULL_DISK full;
        create_default_files();
        _exit(0);
    }
    close(out[1]);
    std::string shown;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, (size_t)n);
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(shown, "Error : Unable to find config.cfg\n");
    EXPECT_EQ(folder_entries(), files);

    create_default_files();
    EXPECT_EQ(read_whole("config.cfg"), BYTES(default_config, default_config + CONFIG_FILE_SIZE));
}
