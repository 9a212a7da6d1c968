// The game's own three songs, whole, through the game's music control and the real sound driver at the top music volume: no sample reaches the rails.
#include "harness.h"
#include "playlist_hearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct SONG_CASE {
    const char *name;
    const char *file;
    double seconds;   // the song's length and a little more
};

void PrintTo(const SONG_CASE &c, std::ostream *out) { *out << c.name; }

class GameSongTest : public ::testing::TestWithParam<SONG_CASE> {};

TEST_P(GameSongTest, NeverReachesTheRailsAtTheTopMusicVolume)
{
    const SONG_CASE &c = GetParam();
    AUDIO audio = hear_playlist({}, std::string(c.file) + "\n", c.seconds, 255);
    ASSERT_GE(audio_seconds(audio), c.seconds);
    double peak = 0;
    for (size_t i = 0; i < audio.left.size(); i++)
        peak = std::max(peak, (double)std::max(fabs(audio.left[i]), fabs(audio.right[i])));
    printf("%s: %.1f s, peak %.4f, rms %.4f\n", c.file, audio_seconds(audio), peak,
           audio_rms(audio, 0, audio_seconds(audio)));
    EXPECT_EQ(count_samples_at_rails(audio), 0);
}

INSTANTIATE_TEST_SUITE_P(Songs, GameSongTest, ::testing::Values(
    SONG_CASE{ "MenuSong", "letsdanc.s3m", 93 },
    SONG_CASE{ "CreditsSong", "starwars.mod", 90 },
    SONG_CASE{ "PlaylistSong", "tumbling.s3m", 97 }),
    [](const ::testing::TestParamInfo<SONG_CASE> &info) { return std::string(info.param.name); });

}  // namespace
