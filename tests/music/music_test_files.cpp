// Helpers of the music tests: private folders, files, MP3s made from known tones, checks in a child process.
#include "music_test_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

// FolderTest moves each test into a fresh folder, so relative file names stay apart between tests,
// and removes it afterwards. Songs come from outside tools through run_command (make_tone_mp3) or
// are assembled in memory (make_tone_mod) for the caller to write. run_in_child forks, so a crash,
// an exit or changed global state in the body stays out of the test program.
std::string make_temporary_folder(void)
{
    char name[] = "/tmp/zelto-music-XXXXXX";
    if (!mkdtemp(name))
        abort();
    return name;
}

void remove_folder(const std::string &path)
{
    // The prefix check limits rm -rf to folders of make_temporary_folder's kind;
    // ZELTO_KEEP_TEST_FILES, set to anything, keeps them for a look.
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
    // Leave first, or the process would be left with a deleted current folder.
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
    // lame takes the rate in kHz (22050 becomes 22.050000); naming it keeps lame from choosing
    // another rate for the bit rate.
    std::string encode = encoder == ENCODE_LAME
        ? "lame --quiet -m " + mode + " -b 128 --resample " + std::to_string(rate / 1000.0) + " '" + wav + "' '" + path + "'"
        : "twolame --quiet -b 192 '" + wav + "' '" + path + "'";
    bool made = run_command(encode);
    remove(wav.c_str());
    return made;
}

std::string make_tone_mod(int rows)
{
    const int SAMPLE_BYTES = 32, PERIOD = 428;
    std::string mod(20, '\0');
    mod.replace(0, 9, "tone test");
    for (int s = 0; s < 31; s++) {
        std::string header(30, '\0');
        if (s == 0) {
            header[22] = 0;
            header[23] = SAMPLE_BYTES / 2;   // length in words
            header[25] = 64;                 // volume
            header[29] = SAMPLE_BYTES / 2;   // the whole sample loops
        }
        mod += header;
    }
    mod += (char)1;     // one order
    mod += (char)127;
    mod += std::string(128, '\0');
    mod += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    auto cell = [&](int row, int channel) { return &pattern[(size_t)(row * 4 + channel) * 4]; };
    char *first = cell(0, 0);
    first[0] = (char)(PERIOD >> 8);
    first[1] = (char)(PERIOD & 0xff);
    first[2] = 0x1f;    // sample 1, effect F: speed
    first[3] = 3;
    // On the second channel, so that with rows = 1 it does not overwrite the note. rows must be 1
    // to 64.
    char *last = cell(rows - 1, 1);
    last[2] = 0x0d;     // pattern break: the song's only order ends
    mod += pattern;
    for (int i = 0; i < SAMPLE_BYTES; i++)
        mod += (char)(signed char)lround(100 * sin(2 * M_PI * i / SAMPLE_BYTES));
    return mod;
}

CHILD_RESULT run_in_child(const std::function<void()> &body, int timeout_s)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        abort();
    // Text still buffered here would be copied by fork and turn up in the child's captured output.
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        dup2(pipe_ends[1], 1);
        close(pipe_ends[1]);
        body();
        fflush(stdout);
        // _exit skips the exit handlers inherited from the test program, and stdio's flush with
        // them, hence the fflush before it.
        _exit(0);
    }
    close(pipe_ends[1]);
    // An empty pipe must not block read, or a silent, hung child would keep the loop from reaching
    // the deadline. Reading while the child runs also keeps it from stalling on a full pipe.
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
            // The child may have written between the last read and its exit.
            while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
                result.output.append(buffer, (size_t)got);
            // A child ended by a signal keeps the status -1.
            if (WIFEXITED(status))
                result.status = WEXITSTATUS(status);
            break;
        }
        // Whole seconds are compared, so a timeout of 20 kills the child after 20 to 21 seconds.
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
