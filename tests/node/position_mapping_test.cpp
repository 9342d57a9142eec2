// SPDX-License-Identifier: Apache-2.0
// The node's position mapping in every output mode: the warps its render
// uses, at the amounts the blend gives them, the inputs shown unwarped
// mapped unmoved, and no mapping onto an input the mode does not show.
#include <gtest/gtest.h>

#include <vector>

#include "warp/warp_field.h"
#include "warp_fixture.h"

namespace {

using morvane_test::moved;
using morvane_test::polyline;
using morvane_test::WarpHost;
using Zarn::Morvane::Show_Blend;
using Zarn::Morvane::Show_Dst;
using Zarn::Morvane::Show_DstWarp;
using Zarn::Morvane::Show_Src;
using Zarn::Morvane::Show_SrcWarp;

class PositionMapping : public WarpHost {
 protected:
  void SetUp() override {
    WarpHost::SetUp();
    // A warp that is no translation: each curve moves its own way.
    const auto box = polyline({40, 30, 120, 30, 120, 90, 40, 90}, true);
    const auto line = polyline({30, 60, 80, 70, 130, 55}, false);
    set_curve_pairs({box, line}, {moved(box, 6, -4), moved(line, -3, 5)});
    for (double y = 2.5; y < 120; y += 9.25)
      for (double x = 1.5; x < 160; x += 11.75) points.insert(points.end(), {x, y});
  }

  // The mapping of the mode shown now onto `input`, or nothing when the
  // node maps no positions there.
  std::vector<double> mapped(int input) {
    node->store_knobs({});
    if (!morvane()->prepare_position_map(input)) return {};
    std::vector<double> out(points.size());
    morvane()->map_positions(input, points.data(), out.data(), points.size() / 2);
    return out;
  }

  std::vector<double> points;
};

TEST_F(PositionMapping, TheWarpedModesMapThroughTheRendersWarps) {
  show(Show_SrcWarp);
  const std::vector<double> src = mapped(0);
  ASSERT_EQ(src.size(), points.size());
  for (size_t k = 0; k < points.size(); k += 2) {
    const auto m = Zarn::Morvane::map_point(morvane()->warp_geo, points[k], points[k + 1]);
    EXPECT_EQ(src[k], m.x) << k;
    EXPECT_EQ(src[k + 1], m.y) << k;
  }
  EXPECT_TRUE(mapped(1).empty());

  show(Show_DstWarp);
  const std::vector<double> dst = mapped(1);
  ASSERT_EQ(dst.size(), points.size());
  ASSERT_NE(morvane()->dst_warp, nullptr);
  for (size_t k = 0; k < points.size(); k += 2) {
    const auto m =
        Zarn::Morvane::map_point(morvane()->dst_warp->warp_geo, points[k], points[k + 1]);
    EXPECT_EQ(dst[k], m.x) << k;
    EXPECT_EQ(dst[k + 1], m.y) << k;
  }
  EXPECT_TRUE(mapped(0).empty());
  // The two warps go opposite ways, and neither is the identity.
  EXPECT_NE(src, points);
  EXPECT_NE(dst, points);
  EXPECT_NE(src, dst);
}

TEST_F(PositionMapping, TheBlendMapsEachWarpAtItsAmount) {
  show(Show_SrcWarp);
  const std::vector<double> full_src = mapped(0);
  show(Show_DstWarp);
  const std::vector<double> full_dst = mapped(1);
  show(Show_Blend);
  set("blend", "0.3");
  set("distortion", "0.4 0.75");
  const std::vector<double> src = mapped(0), dst = mapped(1);
  ASSERT_EQ(src.size(), points.size());
  ASSERT_EQ(dst.size(), points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(src[k], points[k] + 0.4 * (full_src[k] - points[k]), 1e-9) << k;
    EXPECT_NEAR(dst[k], points[k] + 0.25 * (full_dst[k] - points[k]), 1e-9) << k;
  }
  // At the ends of the blend only one image is shown.
  set("blend", "0");
  EXPECT_FALSE(mapped(0).empty());
  EXPECT_TRUE(mapped(1).empty());
  set("blend", "1");
  EXPECT_TRUE(mapped(0).empty());
  EXPECT_FALSE(mapped(1).empty());
}

TEST_F(PositionMapping, AnInputShownUnwarpedMapsUnmoved) {
  show(Show_Src);
  EXPECT_EQ(mapped(0), points);
  EXPECT_TRUE(mapped(1).empty());
  show(Show_Dst);
  EXPECT_EQ(mapped(1), points);
  EXPECT_TRUE(mapped(0).empty());
  EXPECT_TRUE(mapped(2).empty());
  EXPECT_TRUE(mapped(-1).empty());
}

TEST_F(PositionMapping, OutsideTheMaskPointsStayPut) {
  show(Show_SrcWarp);
  set("first_is_mask", "1");
  const std::vector<double> out = mapped(0);
  ASSERT_EQ(out.size(), points.size());
  int inside = 0, outside = 0;
  for (size_t k = 0; k < points.size(); k += 2) {
    const bool in = Zarn::Morvane::inside_mask(morvane()->warp_geo, static_cast<float>(points[k]),
                                               static_cast<float>(points[k + 1]));
    if (in) {
      ++inside;
    } else {
      ++outside;
      EXPECT_EQ(out[k], points[k]) << k;
      EXPECT_EQ(out[k + 1], points[k + 1]) << k;
    }
  }
  EXPECT_GT(inside, 5);
  EXPECT_GT(outside, 5);
}

}  // namespace
