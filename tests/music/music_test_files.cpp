// Helpers of the music tests: private folders, files, MP3s made from known tones, checks in a child process.
#include "music_test_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

std::string make_temporary_folder(void)
{
    char name[] = "/tmp/zelto-music-XXXXXX";
    if (!mkdtemp(name))
        abort();
    return name;
}

void remove_folder(const std::string &path)
{
    if (path.rfind("/tmp/zelto-music-", 0) == 0 && !getenv("ZELTO_KEEP_TEST_FILES"))
        run_command("rm -rf '" + path + "'");
}

void FolderTest::SetUp()
{
    folder = make_temporary_folder();
    ASSERT_EQ(chdir(folder.c_str()), 0);
}

void FolderTest::TearDown()
{
    if (chdir("/") != 0)
        ADD_FAILURE() << "cannot leave " << folder;
    remove_folder(folder);
}

void write_file(const std::string &path, const std::string &contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string read_whole_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool run_command(const std::string &command)
{
    return system(command.c_str()) == 0;
}

bool make_tone_mp3(const std::string &path, double seconds, int rate, int channels,
                   const std::string &sox_synth, MP3_ENCODER encoder)
{
    std::string wav = path + ".wav";
    char synth[256];
    snprintf(synth, sizeof synth, "sox -n -r %d -c %d -b 16 '%s' synth %.3f %s vol 0.5",
             rate, channels, wav.c_str(), seconds, sox_synth.c_str());
    if (!run_command(synth))
        return false;
    std::string mode = channels == 1 ? "m" : "j";
    std::string encode = encoder == ENCODE_LAME
        ? "lame --quiet -m " + mode + " -b 128 --resample " + std::to_string(rate / 1000.0) + " '" + wav + "' '" + path + "'"
        : "twolame --quiet -b 192 '" + wav + "' '" + path + "'";
    bool made = run_command(encode);
    remove(wav.c_str());
    return made;
}

CHILD_RESULT run_in_child(const std::function<void()> &body, int timeout_s)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        abort();
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        dup2(pipe_ends[1], 1);
        close(pipe_ends[1]);
        body();
        fflush(stdout);
        _exit(0);
    }
    close(pipe_ends[1]);
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    CHILD_RESULT result = { -1, "" };
    time_t deadline = time(nullptr) + timeout_s;
    int status = 0;
    for (;;) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, (size_t)got);
        if (waitpid(child, &status, WNOHANG) == child) {
            while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
                result.output.append(buffer, (size_t)got);
            if (WIFEXITED(status))
                result.status = WEXITSTATUS(status);
            break;
        }
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(2000);
    }
    close(pipe_ends[0]);
    return result;
}
