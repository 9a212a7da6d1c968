// The game's own three songs, whole, through the game's music control and the real sound driver at the top music volume: no sample reaches the rails, and each sits at the level every song has there against its reference.
#include "harness.h"
#include "level_songs.h"
#include "music_test_files.h"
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

// Every song against its reference at the top music volume.
const double TOP_VOLUME_LEVEL_DB = -3.0;
const double LEVEL_TOLERANCE_DB = 2.0;

class GameSongTest : public ::testing::TestWithParam<SONG_CASE> {};

TEST_P(GameSongTest, NeverReachesTheRailsAtTheTopMusicVolume)
{
    const SONG_CASE &c = GetParam();
    AUDIO audio = hear_playlist({}, std::string(c.file) + "\n", c.seconds, 255);
    ASSERT_GE(audio_seconds(audio), c.seconds);
    double peak = 0;
    for (size_t i = 0; i < audio.left.size(); i++)
        peak = std::max(peak, (double)std::max(fabs(audio.left[i]), fabs(audio.right[i])));
    EXPECT_EQ(count_samples_at_rails(audio), 0);
    // A minute from the first sound on, against the same minute of the reference.
    AUDIO reference = render_reference(std::string(ZELTO_RUN_DIR) + "/" + c.file);
    double start = find_sound_start(audio, 0), reference_start = find_sound_start(reference, 0);
    ASSERT_GE(start, 0);
    ASSERT_GE(reference_start, 0) << "no reference";
    double difference_db = compare_levels_db(audio_rms(audio, start, 60), audio_rms(reference, reference_start, 60));
    printf("%s: %.1f s, peak %.4f, %+.2f dB against the reference\n", c.file, audio_seconds(audio), peak,
           difference_db);
    EXPECT_NEAR(difference_db, TOP_VOLUME_LEVEL_DB, LEVEL_TOLERANCE_DB);
}

INSTANTIATE_TEST_SUITE_P(Songs, GameSongTest, ::testing::Values(
    SONG_CASE{ "MenuSong", "letsdanc.s3m", 93 },
    SONG_CASE{ "CreditsSong", "starwars.mod", 90 },
    SONG_CASE{ "PlaylistSong", "tumbling.s3m", 97 }),
    [](const ::testing::TestParamInfo<SONG_CASE> &info) { return std::string(info.param.name); });

}  // namespace
