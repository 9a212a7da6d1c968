// The songs as another player sees them, their sound, and the default playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data_test_helpers.h"

// The value of a "Name...: value" line of openmpt123's information.
static std::string get_info_field(const std::string &info, const std::string &field) {
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size(), field) == 0) {
      size_t colon = line.find(": ");
      return colon == std::string::npos ? std::string() : line.substr(colon + 2);
    }
  return std::string();
}

static double parse_duration(const std::string &text) {
  int minutes = 0;
  double seconds = 0;
  if (sscanf(text.c_str(), "%d:%lf", &minutes, &seconds) != 2) return -1;
  return minutes * 60 + seconds;
}

struct SONG_CASE {
  const char *file;
  const char *type;     // start of openmpt123's "Type" line
  const char *channels;
};

static const SONG_CASE songs[] = {
    {"letsdanc.s3m", "s3m (Scream Tracker 3)", "8"},
    {"starwars.mod", "mod (ProTracker MOD (M.K.))", "4"},
    {"tumbling.s3m", "s3m (Scream Tracker 3)", "8"},
};

TEST(Songs, OtherPlayersReadTheFormatChannelsAndLength) {
  for (const SONG_CASE &s : songs) {
    std::string info;
    ASSERT_TRUE(run_command("openmpt123 --info '" + get_run_path(s.file) + "' 2>&1 </dev/null", info)) << info;
    EXPECT_EQ(get_info_field(info, "Type"), s.type) << s.file;
    EXPECT_EQ(get_info_field(info, "Channels"), s.channels) << s.file;
    double seconds = parse_duration(get_info_field(info, "Duration"));
    EXPECT_GE(seconds, 60.0) << s.file;
    EXPECT_LE(seconds, 120.0) << s.file;
    // a small file: synthesised samples, not long recordings
    std::ifstream f(get_run_path(s.file), std::ios::binary | std::ios::ate);
    EXPECT_LT((long)f.tellg(), 400 * 1024) << s.file;
  }
}

// Renders a song and checks its sound: never clipped, never silent for long before the
// end, and a quiet ending.
TEST(Songs, RenderedSoundIsMusicAtSaneLevels) {
  for (const SONG_CASE &s : songs) {
    std::string raw;
    ASSERT_TRUE(run_command("openmpt123 --batch --stdout --no-float --samplerate 22050 --channels 1 '" +
                                get_run_path(s.file) + "' 2>/dev/null </dev/null",
                            raw))
        << s.file;
    size_t n = raw.size() / 2;
    ASSERT_GT(n, 22050u * 60) << s.file;
    const int16_t *pcm = (const int16_t *)raw.data();
    int clipped = 0;
    std::vector<double> second_rms;
    for (size_t at = 0; at + 22050 <= n; at += 22050) {
      double sum = 0;
      for (size_t i = at; i < at + 22050; i++) {
        if (pcm[i] >= 32767 || pcm[i] <= -32768) clipped++;
        sum += (double)pcm[i] * pcm[i];
      }
      second_rms.push_back(std::sqrt(sum / 22050));
    }
    EXPECT_EQ(clipped, 0) << s.file;
    // every second but the fading last ones carries sound (the music does not drop out)
    for (size_t i = 0; i + 4 < second_rms.size(); i++) EXPECT_GT(second_rms[i], 300.0) << s.file << " second " << i;
    EXPECT_LT(second_rms.back(), second_rms[second_rms.size() / 2]) << s.file << " does not end quietly";
  }
}

TEST(Songs, PlaylistNamesTheRunFoldersSongsWithEveryLineEnded) {
  std::ifstream f(get_run_path("music.lst"), std::ios::binary);
  ASSERT_TRUE(f.good());
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  // a last line without a line end would never be counted
  EXPECT_EQ(text.back(), '\n');
  std::istringstream in(text);
  std::string line;
  int comments = 0;
  std::vector<std::string> entries;
  while (std::getline(in, line)) {
    size_t first = line.find_first_not_of(' ');
    ASSERT_NE(first, std::string::npos) << "an empty line would be an entry with no file";
    if (line[first] == ';')
      comments++;
    else
      entries.push_back(line.substr(first));
  }
  EXPECT_GE(comments, 1);
  // every song the tools make, the two fixed ones included
  ASSERT_EQ(entries.size(), sizeof songs / sizeof songs[0]);
  for (const SONG_CASE &s : songs) EXPECT_NE(std::find(entries.begin(), entries.end(), s.file), entries.end()) << s.file;
  for (const std::string &e : entries) {
    std::ifstream song(get_run_path(e.c_str()));
    EXPECT_TRUE(song.good()) << e;
  }
}
