// Which player a song goes to, the playlist's steps and wraps in both orders, song ends and seeks, without a sound card.
#include "amp.h"
#include "music.h"
#include "music_test_files.h"
#include "settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Short MP3s at three rates, so that amp_samprat tells which one plays.
class MusicControlTest : public FolderTest {
protected:
    // The base class goes first because the songs are written by bare file name into the folder it
    // provides. ASSERT stops the set-up at the first song or player that fails, so no test runs on
    // a missing file. The playlist globals outlive a test, hence the reset to the first entry, in
    // sequential order.
    void SetUp() override
    {
        FolderTest::SetUp();
        ASSERT_TRUE(make_tone_mp3("a.mp3", 0.4, 44100, 2, "sine 440"));
        ASSERT_TRUE(make_tone_mp3("b.mp3", 0.4, 32000, 1, "sine 440"));
        ASSERT_TRUE(make_tone_mp3("c.MP3", 0.4, 48000, 2, "sine 440"));
        ASSERT_NE(install_amp(), 0);
        music_kind = MUSIC_NONE;
        music_index = 0;
        music_order = -1;
    }
    void TearDown() override
    {
        unload_amp();
        music_kind = MUSIC_NONE;
        FolderTest::TearDown();
    }
    // Keeps music_count in step with the file, since the steps wrap by that count. music_index is
    // left alone, so a caller that needs a certain starting entry sets it.
    void use_playlist(const std::string &contents)
    {
        write_file("music.lst", contents);
        music_count = count_music_entries();
    }
};

TEST_F(MusicControlTest, OnlyTheFourSpellingsOfMp3GoToTheMp3Player)
{
    const std::string tone = read_whole_file("a.mp3");
    struct CASE {
        const char *name;
        std::string contents;
        // Status 1 means that play_music_file ended the process with its message, so the line with
        // kind and rate never appears.
        int status;
        std::string output;
    } cases[] = {
        { "t.mp3", tone, 0, "kind 2 rate 44100\n" },
        { "t.Mp3", tone, 0, "kind 2 rate 44100\n" },
        { "t.mP3", tone, 0, "kind 2 rate 44100\n" },
        { "t.MP3", tone, 0, "kind 2 rate 44100\n" },
        { "dir.mp3/t", tone, 1, "Error : Unable to open dir.mp3/t\n" },
        { "t.mp3 ", tone, 1, "Error : Unable to open t.mp3 \n" },
        { "t.mp2", tone, 1, "Error : Unable to open t.mp2\n" },
        { "t.mpeg", tone, 1, "Error : Unable to open t.mpeg\n" },
        { "t.mp3x", tone, 1, "Error : Unable to open t.mp3x\n" },
        { "text.mp3", "this is a playlist, not a song\n", 1, "Error : Unable to open text.mp3\n" },
        { "module.mp3", make_tone_mod(16), 0, "kind 1 rate 0\n" },  // refused as MP3, played as module
        { "module.mod", make_tone_mod(16), 0, "kind 1 rate 0\n" },
        { "empty.mp3", "", 1, "Error : Unable to open empty.mp3\n" },
        { "missing.mp3", "", 1, "Error : Unable to open missing.mp3\n" },
    };
    // The folder must exist before t can be written into it. The case holds a playable tone and
    // still fails, which shows that .mp3 in a folder's name does not count.
    ASSERT_EQ(mkdir("dir.mp3", 0700), 0);
    for (const CASE &c : cases) {
        // Leaving this one out tells an absent file apart from empty.mp3, which exists with no
        // bytes.
        if (std::string(c.name) != "missing.mp3")
            write_file(c.name, c.contents);
        // A song that can't be played ends the whole process, so each case runs in a child and the
        // test goes on to the next.
        CHILD_RESULT result = run_in_child([&] {
            play_music_file(c.name, 0);
            printf("kind %d rate %d\n", music_kind, amp_samprat);
        });
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
    }
}

TEST_F(MusicControlTest, StepsWrapBothWaysWhateverTheOrder)
{
    // The comment line is skipped and the spaces before c.MP3 are dropped, leaving a, b and c as
    // entries 0, 1 and 2.
    use_playlist("a.mp3\n; the second song\nb.mp3\n  c.MP3\n");
    ASSERT_EQ(music_count, 3);
    music_order = 0;  // random: the following and preceding songs ignore it
    music_index = 2;
    play_following_music();
    EXPECT_EQ(music_index, 0);
    EXPECT_EQ(music_kind, MUSIC_MP3);
    EXPECT_EQ(amp_samprat, 44100);
    play_preceding_music();
    EXPECT_EQ(music_index, 2);
    EXPECT_EQ(amp_samprat, 48000);
    play_preceding_music();
    EXPECT_EQ(music_index, 1);
    EXPECT_EQ(amp_samprat, 32000);
    EXPECT_EQ(amp_pollsize, 1152);
}

TEST_F(MusicControlTest, SequentialOrderGoesOnAndWrapsToTheFirst)
{
    use_playlist("a.mp3\nb.mp3\nc.MP3\n");
    for (int32_t order : { -1, 5 }) {  // any value but 0 is in order
        music_order = order;
        // From the middle entry, two steps cover both cases: 1 to 2 is a plain step, 2 to 0 is the
        // wrap.
        music_index = 1;
        advance_playlist();
        EXPECT_EQ(music_index, 2);
        EXPECT_EQ(amp_samprat, 48000);
        advance_playlist();
        EXPECT_EQ(music_index, 0);
        EXPECT_EQ(amp_samprat, 44100);
    }
}

TEST_F(MusicControlTest, RandomOrderNeverRepeatsButReplaysASingleEntry)
{
    use_playlist("a.mp3\nb.mp3\nc.MP3\n");
    music_order = 0;
    // A fixed seed gives the same 30 steps on every run, so the check that all three entries came
    // up can't fail by chance.
    srandom(7);
    bool seen[3] = {};
    for (int step = 0; step < 30; step++) {
        int32_t before = music_index;
        advance_playlist();
        ASSERT_NE(music_index, before);
        seen[music_index] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    // The order is still random, but with two entries the ban on repeats leaves one choice, so the
    // index must alternate: 0, 1, 0.
    use_playlist("b.mp3\na.mp3\n");
    music_index = 0;
    advance_playlist();
    EXPECT_EQ(music_index, 1);
    advance_playlist();
    EXPECT_EQ(music_index, 0);

    // With no other entry to pick, the ban on repeats has to give way, or the step would find no
    // song.
    use_playlist("b.mp3\n");
    music_index = 0;
    for (int step = 0; step < 3; step++) {
        advance_playlist();
        EXPECT_EQ(music_index, 0);
        EXPECT_EQ(amp_samprat, 32000);
        EXPECT_EQ(is_music_playing(), -1) << "the single entry starts again";
    }
}

TEST_F(MusicControlTest, MissingPlaylistEndsTheProgramWhenASongIsNeeded)
{
    // Set by hand because no music.lst exists here: the step believes in two songs and fails only
    // when it fetches the entry's name.
    music_count = 2;
    CHILD_RESULT result = run_in_child([] { play_following_music(); });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error : Unable to open music.lst\n");
}

// Without a sound card the clock paces the decoder, so songs still end on time.
TEST_F(MusicControlTest, SongsEndOnTimeAndSeeksStayInsideTheSong)
{
    EXPECT_EQ(is_music_playing(), 0) << "nothing plays";
    // With no song loaded, both seeks must simply return.
    rewind_music();
    forward_music();

    auto time_to_end = [] {
        auto start = std::chrono::steady_clock::now();
        while (is_music_playing() == -1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    play_music_file("a.mp3", 0);
    EXPECT_EQ(music_kind, MUSIC_MP3);
    double heard = time_to_end();
    // The song lasts 0.4 s. Ending well before that would mean the decoder ran ahead of the clock;
    // the upper bound leaves room for padding in the MP3 and a busy machine.
    EXPECT_GT(heard, 0.35);
    EXPECT_LT(heard, 1.2);
    EXPECT_EQ(music_kind, MUSIC_MP3) << "an ended song leaves the kind as it was";

    play_music_file("a.mp3", 0);
    rewind_music();  // from the first ten seconds: back to the start, not before
    EXPECT_EQ(is_music_playing(), -1);
    forward_music();  // past the end: the song ends
    EXPECT_LT(time_to_end(), 0.9);
}

}  // namespace
