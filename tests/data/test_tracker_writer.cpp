// The song writer's MOD and S3M bytes for a one-pattern song, field by field, and the
// songs it refuses to write.
#include <gtest/gtest.h>

#include <cstring>

#include "tracker_writer.h"

static uint32_t get_be16(const std::vector<uint8_t> &b, size_t at) { return (b[at] << 8) | b[at + 1]; }
static uint32_t get_le16(const std::vector<uint8_t> &b, size_t at) { return b[at] | (b[at + 1] << 8); }

// One pattern: C4 with sample 1 in channel 0, then an arpeggio, a volume slide and a break.
static SONG make_small_song(int channels) {
  SONG s;
  s.title = "a title that is longer than twenty-eight bytes";
  s.channels = channels;
  s.speed = 5;
  s.tempo = 150;
  SONG_INSTRUMENT in;
  in.name = "tone";
  in.data = {0, 0, 10, 20, -10, -20};
  in.loop_start = 2;
  in.loop_length = 4;
  in.volume = 40;
  in.c2spd = 9001;
  s.instruments.push_back(in);
  int p = add_pattern(s);
  SONG_CELL &c = get_cell(s, p, 1, 0);
  c.note = make_note(4, 0);
  c.instrument = 1;
  c.effect = FX_ARPEGGIO;
  c.param = 0x47;
  get_cell(s, p, 2, 1).effect = FX_VOLUME_SLIDE;
  get_cell(s, p, 2, 1).param = 0x02;
  get_cell(s, p, 3, 2).volume = 33;
  get_cell(s, p, 4, 3).effect = FX_PATTERN_BREAK;
  s.orders = {p};
  return s;
}

TEST(SongWriter, ModFieldsLieWhereTrackersReadThem) {
  std::vector<uint8_t> b = make_mod_file(make_small_song(4));
  ASSERT_EQ(b.size(), 1084u + 1024 + 6);
  EXPECT_EQ(memcmp(b.data(), "a title that is long", 20), 0);
  EXPECT_EQ(get_be16(b, 42), 3u);   // sample 1: length in words
  EXPECT_EQ(b[45], 40);             // volume
  EXPECT_EQ(get_be16(b, 46), 1u);   // loop start in words
  EXPECT_EQ(get_be16(b, 48), 2u);   // loop length in words
  EXPECT_EQ(get_be16(b, 20 + 30 + 28), 1u);  // an unused sample: a one-word loop, no loop
  EXPECT_EQ(b[950], 1);             // song length
  EXPECT_EQ(memcmp(&b[1080], "M.K.", 4), 0);
  // row 0: the speed and tempo ride on channels 0 and 1 (F05, F96)
  EXPECT_EQ(b[1084 + 2] & 15, 0xF);
  EXPECT_EQ(b[1084 + 3], 5);
  EXPECT_EQ(b[1088 + 3], 150);
  // row 1, channel 0: sample 1, period 428 (middle C), arpeggio 0x47
  const uint8_t *cell = &b[1084 + 16];
  EXPECT_EQ((cell[0] & 0xF0) | (cell[2] >> 4), 1);
  EXPECT_EQ(((cell[0] & 15) << 8) | cell[1], 428);
  EXPECT_EQ(cell[2] & 15, 0);
  EXPECT_EQ(cell[3], 0x47);
  EXPECT_EQ(b[1084 + 32 + 4 + 2] & 15, 0xA);  // row 2, channel 1: volume slide
  EXPECT_EQ(b[1084 + 48 + 8 + 2] & 15, 0xC);  // row 3, channel 2: the volume as a set-volume
  EXPECT_EQ(b[1084 + 48 + 8 + 3], 33);
  EXPECT_EQ(b[1084 + 64 + 12 + 2] & 15, 0xD);  // row 4, channel 3: pattern break
  EXPECT_EQ(b[b.size() - 4], 10);              // the sample data follows the patterns
}

TEST(SongWriter, S3mFieldsLieWhereTrackersReadThem) {
  std::vector<uint8_t> b = make_s3m_file(make_small_song(3));
  ASSERT_GT(b.size(), 96u);
  EXPECT_EQ(memcmp(b.data(), "a title that is longer than ", 28), 0);
  EXPECT_EQ(memcmp(&b[44], "SCRM", 4), 0);
  EXPECT_EQ(get_le16(b, 32), 2u);  // orders, made even with an end marker
  EXPECT_EQ(b[97], 255);
  EXPECT_EQ(get_le16(b, 34), 1u);
  EXPECT_EQ(get_le16(b, 36), 1u);
  EXPECT_EQ(get_le16(b, 42), 2u);  // unsigned sample data
  EXPECT_EQ(b[49], 5);
  EXPECT_EQ(b[50], 150);
  EXPECT_EQ(b[53], 252);
  EXPECT_LT(b[64], 16);   // three enabled channels ...
  EXPECT_LT(b[66], 16);
  EXPECT_EQ(b[67], 255);  // ... and no fourth
  size_t sample = get_le16(b, 98) * 16, pattern = get_le16(b, 100) * 16;
  EXPECT_EQ(b[sample], 1);
  EXPECT_EQ(memcmp(&b[sample + 76], "SCRS", 4), 0);
  EXPECT_EQ(get_le16(b, sample + 16), 6u);  // length
  EXPECT_EQ(get_le16(b, sample + 20), 2u);  // loop start
  EXPECT_EQ(get_le16(b, sample + 24), 6u);  // loop end
  EXPECT_EQ(b[sample + 31], 1);             // looped
  EXPECT_EQ(get_le16(b, sample + 32), 9001u);
  size_t data = ((size_t)b[sample + 13] << 16 | get_le16(b, sample + 14)) * 16;
  EXPECT_EQ(b[data + 2], 10 + 128);
  // the packed rows: an empty row 0, then channel 0 with note, instrument and arpeggio J47
  EXPECT_LE(pattern + get_le16(b, pattern), data);  // the packed length covers the pattern, no more
  const uint8_t *row = &b[pattern + 2];
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 0x20 | 0x80);
  EXPECT_EQ(row[2], 0x40);  // C-4
  EXPECT_EQ(row[3], 1);
  EXPECT_EQ(row[4], 10);    // J
  EXPECT_EQ(row[5], 0x47);
  EXPECT_EQ(row[6], 0);
  EXPECT_EQ(row[7], 0x80 | 1);  // row 2: D02 in channel 1
  EXPECT_EQ(row[8], 4);
  EXPECT_EQ(row[9], 0x02);
}

TEST(SongWriter, RefusesWhatTheFormatCannotHold) {
  SONG wide = make_small_song(4);
  wide.channels = 5;  // a MOD of this kind has four channels
  EXPECT_TRUE(make_mod_file(wide).empty());
  SONG high = make_small_song(4);
  get_cell(high, 0, 5, 0).note = make_note(7, 0);  // above the MOD's three octaves
  EXPECT_TRUE(make_mod_file(high).empty());
  SONG both = make_small_song(4);
  get_cell(both, 0, 1, 0).volume = 20;  // a MOD cell holds a volume or an effect, not both
  EXPECT_TRUE(make_mod_file(both).empty());
  SONG taken = make_small_song(4);
  get_cell(taken, 0, 0, 1).effect = FX_VOLUME_SLIDE;  // the tempo's place in the first row
  get_cell(taken, 0, 0, 1).param = 1;
  EXPECT_TRUE(make_mod_file(taken).empty());
  SONG memory = make_small_song(3);
  get_cell(memory, 0, 6, 0).effect = FX_VOLUME_SLIDE;  // a zero slide would reuse the last one
  EXPECT_TRUE(make_s3m_file(memory).empty());
}
