// SPDX-License-Identifier: Apache-2.0
// Face curves where dlib and its landmark model are installed (skipped,
// saying why, where they are not): the landmark groups as curve pairs that
// follow a known warp of a portrait, and a picture without a face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "known_warps.h"

namespace morvane_test {
namespace {

using Zarn::Morvane::Suggestion;
using Zarn::Morvane::SuggestOptions;

class SuggestFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!Zarn::Morvane::faces_available(&why)) GTEST_SKIP() << why;
  }
  static Suggestion faces_of(const cv::Mat& a, const cv::Mat& b) {
    SuggestOptions options;
    options.faces = true;
    options.max_pairs = 0;  // face curves only
    return suggest(a, b, options);
  }
  const cv::Mat portrait = read_picture(std::string(MORVANE_TEST_DATA) + "/astronaut.png");
};

TEST_F(SuggestFaces, LandmarkCurvesFollowAKnownWarp) {
  const Field field = thin_plate_field(portrait.cols, portrait.rows);
  const Suggestion s = faces_of(portrait, warped(portrait, field));
  // Jaw, two brows, nose bridge and base: open; eyes and lips: closed.
  const size_t points[] = {17, 5, 5, 4, 5, 6, 6, 12, 8};
  const bool closed[] = {false, false, false, false, false, true, true, true, true};
  ASSERT_EQ(s.face_curves, 9u) << s.message;
  ASSERT_EQ(s.source.curves.size(), 9u);
  ASSERT_EQ(s.destination.curves.size(), 9u);
  std::vector<double> misses;
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(s.source.curves[i].points.size(), points[i]) << "curve " << i;
    EXPECT_EQ(s.destination.curves[i].points.size(), points[i]) << "curve " << i;
    EXPECT_EQ(s.source.curves[i].closed(), closed[i]) << "curve " << i;
    EXPECT_EQ(s.destination.curves[i].closed(), closed[i]) << "curve " << i;
    for (size_t j = 0;
         j < std::min(s.source.curves[i].points.size(), s.destination.curves[i].points.size());
         ++j) {
      const auto& a = s.source.curves[i].points[j];
      const auto& b = s.destination.curves[i].points[j];
      const Position f = field(b.x, b.y);
      misses.push_back(std::hypot(f.x - a.x, f.y - a.y));
    }
  }
  std::sort(misses.begin(), misses.end());
  std::cout << "face landmarks: median miss " << misses[misses.size() / 2] << " px, largest "
            << misses.back() << " px\n";
  EXPECT_LE(misses[misses.size() / 2], 1.5);
  EXPECT_LE(misses.back(), 5.0);
  // The face lies in the portrait's upper half (rows count upwards).
  EXPECT_GT(s.source.curves[0].points[8].y, portrait.rows / 2.0);
  EXPECT_EQ(s.message, "Suggested 9 curve pairs along the face.");
}

TEST_F(SuggestFaces, APictureWithoutAFaceSaysWhich) {
  const cv::Mat cup = read_picture(std::string(MORVANE_TEST_DATA) + "/coffee.png");
  const Suggestion s = faces_of(portrait, cup);
  EXPECT_EQ(s.source.curves.size(), 0u);
  EXPECT_EQ(s.face_curves, 0u);
  EXPECT_EQ(s.message, "No face curves: the destination image shows no face.");
}

}  // namespace
}  // namespace morvane_test
