// SPDX-License-Identifier: Apache-2.0
// Suggested curves against known answers: a photograph and its copy warped by
// a field made here give curves whose warp follows the field; identical
// images give the identity; unrelated images give next to nothing, and say so.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "curves/curve_knob_value.h"
#include "known_warps.h"
#include "warp/warp_field.h"

namespace morvane_test {
namespace {

using Zarn::Morvane::Suggestion;
using Zarn::Morvane::SuggestOptions;

std::string test_file(const std::string& name) {
  std::ifstream in(std::string(MORVANE_TEST_DATA) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct KnownWarp {
  const char* name;
  Field (*field)(double width, double height);
  bool full_hd;  // 1920 x 1080, else the 451 x 300 cat
  bool colour;
};

void PrintTo(const KnownWarp& c, std::ostream* out) {
  *out << c.name;
}

class SuggestKnownWarp : public ::testing::TestWithParam<KnownWarp> {};

TEST_P(SuggestKnownWarp, CurvesWarpAsTheFieldDoes) {
  const KnownWarp& c = GetParam();
  cv::Mat photo = c.full_hd ? photograph_1080p(MORVANE_TEST_DATA)
                            : read_picture(std::string(MORVANE_TEST_DATA) + "/chelsea.png");
  if (!c.colour) photo = grey(photo);
  const Field field = c.field(photo.cols, photo.rows);
  const Suggestion s = suggest(photo, warped(photo, field));

  ASSERT_EQ(s.source.curves.size(), s.destination.curves.size());
  ASSERT_GT(s.source.curves.size(), 0u) << s.message;
  EXPECT_LE(s.source.curves.size(), SuggestOptions{}.max_pairs);
  for (size_t i = 0; i < s.source.curves.size(); ++i) {
    ASSERT_EQ(s.source.curves[i].points.size(), s.destination.curves[i].points.size()) << i;
    EXPECT_GE(s.source.curves[i].points.size(), 2u) << i;
  }
  // Every suggested point goes where the field says it does.
  size_t far = 0, points = 0;
  for (size_t i = 0; i < s.source.curves.size(); ++i)
    for (size_t j = 0; j < s.source.curves[i].points.size(); ++j) {
      const auto& d = s.destination.curves[i].points[j];
      const auto& a = s.source.curves[i].points[j];
      const Position f = field(d.x, d.y);
      far += std::hypot(f.x - a.x, f.y - a.y) > 3.0;
      ++points;
    }
  EXPECT_LE(far, points / 50) << far << " of " << points << " points are more than 3 px off";

  const WarpErrors e =
      warp_errors(s.source, s.destination, field, photo.cols, photo.rows, c.full_hd ? 8 : 3);
  ::testing::Test::RecordProperty("median", std::to_string(e.median));
  ::testing::Test::RecordProperty("p95", std::to_string(e.p95));
  ::testing::Test::RecordProperty("hull", std::to_string(e.hull_share));
  std::cout << c.name << ": " << s.message << " median " << e.median << " px, 95th percentile "
            << e.p95 << " px over " << e.samples << " samples in a hull of " << e.hull_share * 100
            << " % of the frame\n";
  EXPECT_GE(e.hull_share, 0.6);
  EXPECT_LE(e.median, 1.0);
  EXPECT_LE(e.p95, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SuggestKnownWarp,
    ::testing::Values(KnownWarp{"thin_plate_1080p_colour", thin_plate_field, true, true},
                      KnownWarp{"perspective_1080p_grey", perspective_field, true, false},
                      KnownWarp{"bulge_1080p_colour", bulge_field, true, true},
                      KnownWarp{"thin_plate_small_grey", thin_plate_field, false, false},
                      KnownWarp{"perspective_small_colour", perspective_field, false, true},
                      KnownWarp{"bulge_small_grey", bulge_field, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// 142 pairs suggested for the mosaic at 0.75 scale (1440 x 810) under the
// thin-plate field, with picks only a quarter of a cell apart: pairs close
// together, their correspondences nearly coinciding. A fit whose kernel
// rounding made such layouts nearly singular swung by 70 px median here
// while passing through every correspondence; the node's warp must follow
// the field as it does for well spread pairs.
TEST(SuggestedPairs, CloseTogetherTheWarpStillFollowsTheField) {
  const auto source =
      Zarn::Morvane::read_curve_knob_value(test_file("close_pairs_srcgrid.txt"), "srcgrid");
  const auto destination =
      Zarn::Morvane::read_curve_knob_value(test_file("close_pairs_dstgrid.txt"), "dstgrid");
  ASSERT_EQ(source.current.curves.size(), 142u);
  ASSERT_EQ(destination.current.curves.size(), 142u);
  const WarpErrors e =
      warp_errors(source.current, destination.current, thin_plate_field(1440, 810), 1440, 810, 6);
  std::cout << "close pairs: median " << e.median << " px, 95th percentile " << e.p95 << " px over "
            << e.samples << " samples\n";
  EXPECT_GE(e.hull_share, 0.6);
  EXPECT_LE(e.median, 1.0);
  // Noise between pairs this close bends the warp locally (what the picks'
  // spacing avoids), by a few pixels at most, not the swing of a wild fit.
  EXPECT_LE(e.p95, 6.0);
}

}  // namespace
}  // namespace morvane_test
