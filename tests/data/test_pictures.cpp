// pictures.dat: seven 640 x 480 JPEG pictures read the way the game reads them, encoded
// in more than one way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../tools/common/allegro_data.h"
#include "../../tools/common/jpeg_memory.h"
#include "data_test_helpers.h"

TEST(Pictures, SevenJpegPicturesByNameDecodeAt640By480) {
  start_allegro_once();
  int progressive = 0, restarts = 0;
  double means[7];
  for (int k = 0; k < 7; k++) {
    char name[512];
    snprintf(name, sizeof name, "%s#BACKGROUND_%03d", get_run_path("pictures.dat").c_str(), k);
    BYTES jpeg;
    ASSERT_TRUE(read_packfile_bytes(name, jpeg)) << name;
    JPEG_FACTS facts;
    PICTURE p = decode_jpeg(jpeg, facts);
    ASSERT_TRUE(facts.ok) << name;
    EXPECT_EQ(p.w, 640) << name;
    EXPECT_EQ(p.h, 480) << name;
    EXPECT_EQ(facts.components, 3) << name;
    progressive += facts.progressive;
    restarts += facts.restart_interval > 0;
    // a picture, not a flat colour: its brightness varies
    double sum = 0, sum2 = 0;
    for (uint32_t c : p.rgb) {
      double v = ((c >> 16) & 255) * 0.3 + ((c >> 8) & 255) * 0.59 + (c & 255) * 0.11;
      sum += v;
      sum2 += v * v;
    }
    double n = (double)p.rgb.size();
    means[k] = sum / n;
    EXPECT_GT(std::sqrt(sum2 / n - means[k] * means[k]), 12.0) << name << " is nearly flat";
    // bright enough to show through the game's darkened panels, not glaring
    EXPECT_GT(means[k], 25.0) << name;
    EXPECT_LT(means[k], 220.0) << name;
  }
  EXPECT_GE(progressive, 1);
  EXPECT_GE(restarts, 1);
  // an eighth name is not there: the game knows exactly seven
  BYTES none;
  char name[512];
  snprintf(name, sizeof name, "%s#BACKGROUND_007", get_run_path("pictures.dat").c_str());
  EXPECT_FALSE(read_packfile_bytes(name, none));
}
