// Helpers of the music tests: private folders, files, MP3s made from known tones, checks in a child process.
#ifndef ZELTO_TESTS_MUSIC_TEST_FILES_H
#define ZELTO_TESTS_MUSIC_TEST_FILES_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A new empty folder under /tmp; removed with remove_folder.
std::string make_temporary_folder(void);
void remove_folder(const std::string &path);

void write_file(const std::string &path, const std::string &contents);
std::string read_whole_file(const std::string &path);

// A test that runs in a new empty folder of its own (the playlist is read from
// the current folder), removed afterwards.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder;
};

// Runs a shell command; true when it exits with status 0.
bool run_command(const std::string &command);

// A tone file made with sox and encoded by lame (MPEG-1 or -2 Layer III, by
// the rate) or twolame (Layer II). sox_synth is what follows "synth SECONDS",
// for example "sine 440" or "sine 200-900". False when a tool fails.
enum MP3_ENCODER { ENCODE_LAME, ENCODE_TWOLAME };
bool make_tone_mp3(const std::string &path, double seconds, int rate, int channels,
                   const std::string &sox_synth, MP3_ENCODER encoder = ENCODE_LAME);

// A 4-channel MOD that plays one looped 32-byte sine cycle from its first row
// at period 428 (about 260 Hz) on channel 1, at speed 3, and ends after
// rows rows (a pattern break on the last one; one order, no loop).
std::string make_tone_mod(int rows);

// What a check run in a child process did: its exit status and everything it
// printed on standard output.
struct CHILD_RESULT {
    int status;
    std::string output;
};
// Runs body in a forked child with standard output captured; the child exits
// with status 0 when body returns. Status -1 when the child was killed or hung
// (timeout_s).
CHILD_RESULT run_in_child(const std::function<void()> &body, int timeout_s = 20);

#endif
