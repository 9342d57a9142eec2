// SPDX-License-Identifier: Apache-2.0
// Validation and input requests of the node in every output mode.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Zy/Image/ViewerContext.h"
#include "plugin_host.h"

namespace {

using namespace Zy::Host;
using namespace Zarn::Morvane;

// One curve from (10, 10) to (20, 30) with tangents (-5, 0) in and (5, 0) out.
Stroke test_curve(bool closed) {
  Stroke curve;
  curve.flags = closed ? kStrokeClosed : 0;
  curve.points.push_back({10, 10, -5, 0, 5, 0, 0});
  curve.points.push_back({20, 30, -5, 0, 5, 0, 0});
  return curve;
}

class Validation : public morvane_test::PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    // A source with no data, so the box of a warp is the box of its curves.
    set_size(*src_node, 0, 0);
  }
  void request(int x, int y, int r, int t) {
    src()->forget_request();
    dst()->forget_request();
    morvane()->forget_request();
    morvane()->request(x, y, r, t, Mask_RGBA, 1);
  }
  // The destination set as the node stored it.
  StrokeSet& dst_curves() { return *morvane()->warp_geo.dst_curves; }
};

TEST_F(Validation, PassThroughModesCopyTheirInputAndRequestTheAskedArea) {
  set_size(*src_node, 64, 48);
  for (int mode : {Show_Src, Show_Dst}) {
    SCOPED_TRACE(mode);
    show(mode);
    revalidate();
    Iop* passed = mode == Show_Src ? static_cast<Iop*>(src()) : static_cast<Iop*>(dst());
    Iop* other = mode == Show_Src ? static_cast<Iop*>(dst()) : static_cast<Iop*>(src());
    EXPECT_EQ(morvane()->info().box, passed->info().box);
    EXPECT_EQ(morvane()->info().format, passed->info().format);
    EXPECT_EQ(morvane()->info().channels, passed->info().channels);
    request(3, 4, 10, 12);
    EXPECT_EQ(passed->requested_box(), Box(3, 4, 10, 12));
    EXPECT_EQ(passed->requested_channels(), Mask_RGBA);
    EXPECT_EQ(other->request_count(), 0);
    EXPECT_EQ(morvane()->dst_warp, nullptr) << "no warp is computed";
  }
}

TEST_F(Validation, SourceWarpWithoutCurvesKeepsTheInputBoxAndRequestsAllOfIt) {
  set_size(*src_node, 64, 48);
  show(Show_SrcWarp);
  morvane()->warp_geo.warp_amount = 0.25;  // mode 1 always warps fully
  revalidate();
  EXPECT_EQ(morvane()->warp_geo.warp_amount, 1.0);
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 64, 48));
  request(3, 4, 10, 12);
  EXPECT_EQ(src()->requested_box(), Box(0, 0, 64, 48));
}

TEST_F(Validation, BoxGrowsFromDestinationCurvesAndTheirTangents) {
  struct Case {
    bool closed;
    Box expected;
  };
  for (const Case& c : {Case{false, Box(10, 10, 21, 31)}, Case{true, Box(5, 10, 26, 31)}}) {
    SCOPED_TRACE(c.closed ? "closed" : "open");
    set_curves("dstgrid", {test_curve(c.closed)});
    show(Show_SrcWarp);
    revalidate();
    EXPECT_EQ(morvane()->info().box, c.expected);
  }
}

TEST_F(Validation, PointsThatAreNotFiniteBoundNothingAndFarPointsSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  constexpr int kLimit = 1 << 30;
  Stroke nan_first = test_curve(false);
  nan_first.points.insert(nan_first.points.begin(), {nan, nan, -5, 0, 5, 0, 0});
  Stroke not_finite;
  not_finite.points = {{inf, 1, 0, 0, 0, 0, 0}, {nan, 2, 0, 0, 0, 0, 0}, {3, -inf, 0, 0, 0, 0, 0}};
  Stroke far;
  far.points = {{1e30f, -1e30f, 0, 0, 0, 0, 0}};
  struct Case {
    const char* what;
    Stroke curve;
    Box expected;
  };
  const Case cases[] = {
      // The NaN point is left out; the points after it still count their
      // incoming tangents, as second and third points do.
      {"NaN first point", nan_first, Box(5, 10, 21, 31)},
      {"no finite point", not_finite, Box()},
      {"far point", far, Box(kLimit, -kLimit, kLimit + 1, -kLimit + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(Show_SrcWarp);
    // No script holds such points (the curve knob reads no NaN or
    // infinity): the node's stored set gets them directly, after the knobs.
    dst_curves().curves = {c.curve};
    revalidate();
    EXPECT_EQ(morvane()->info().box, c.expected);
  }
}

TEST_F(Validation, BoxMergesWithTheInputBox) {
  set_size(*src_node, 8, 6);
  set_curves("dstgrid", {test_curve(false)});
  show(Show_SrcWarp);
  revalidate();
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 21, 31));
}

TEST_F(Validation, MaskCurveAloneBoundsTheBox) {
  set_curves("dstgrid", {Stroke{}, test_curve(true)});
  set("first_is_mask", "true");
  show(Show_SrcWarp);
  revalidate();
  EXPECT_TRUE(morvane()->info().box.empty()) << "an empty mask curve stops the growth";

  set("first_is_mask", "false");
  revalidate();
  EXPECT_EQ(morvane()->info().box, Box(5, 10, 26, 31));
}

TEST_F(Validation, DestinationWarpMakesTheChildAndFeedsIt) {
  set_curves("dstgrid", {test_curve(false)});
  show(Show_DstWarp);
  set("curveres", "5");
  set("renderres", "12");
  set("first_is_mask", "true");
  revalidate();
  MorvaneMath* child = morvane()->dst_warp;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->input(0), dst());
  EXPECT_EQ(child->warp_geo.src_curves, morvane()->warp_geo.src_curves);
  EXPECT_EQ(child->warp_geo.dst_curves, morvane()->warp_geo.dst_curves);
  EXPECT_EQ(child->warp_geo.curve_res, 5);
  EXPECT_EQ(child->warp_geo.render_res, 12);
  EXPECT_TRUE(child->warp_geo.first_is_mask);
  EXPECT_TRUE(child->warp_geo.reverse);
  EXPECT_FALSE(morvane()->warp_geo.reverse);
  EXPECT_EQ(child->warp_geo.warp_amount, 1.0);
  EXPECT_TRUE(child->valid());
  // The node's info is the child's: the destination input grown by the curves.
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 40, 31));
  EXPECT_EQ(morvane()->info().format, dst()->info().format);

  // The child stays and follows the knobs at every validation that uses it.
  set("curveres", "9");
  set("first_is_mask", "false");
  revalidate();
  EXPECT_EQ(morvane()->dst_warp, child);
  EXPECT_EQ(child->warp_geo.curve_res, 9);
  EXPECT_FALSE(child->warp_geo.first_is_mask);

  request(1, 2, 3, 4);
  EXPECT_EQ(dst()->requested_box(), dst()->info().box) << "the child warps: whole input";
  EXPECT_EQ(src()->request_count(), 0);
}

TEST_F(Validation, BlendMakesTheChildOnlyWhenItIsSeen) {
  set_size(*src_node, 64, 48);
  show(Show_Blend);

  set("blend", "0");
  set("distortion", "0.5 1");
  revalidate();
  EXPECT_EQ(morvane()->dst_warp, nullptr);
  EXPECT_EQ(morvane()->warp_geo.warp_amount, 0.5);
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 64, 48));

  set("blend", "0.5");
  set_curves("dstgrid", {test_curve(false)});
  revalidate();
  ASSERT_NE(morvane()->dst_warp, nullptr);
  EXPECT_EQ(morvane()->dst_warp->warp_geo.warp_amount, 0.0) << "1 - distortion[1]";
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 64, 48)) << "union of both";
  request(1, 2, 3, 4);
  EXPECT_EQ(src()->requested_box(), Box(0, 0, 64, 48));
  EXPECT_EQ(dst()->requested_box(), Box(1, 2, 3, 4)) << "child with amount 0: the area only";

  set("blend", "1");
  set("distortion", "0.5 0.25");
  morvane()->warp_geo.warp_amount = 0.125;  // untouched when the own warp is not validated
  revalidate();
  EXPECT_EQ(morvane()->warp_geo.warp_amount, 0.125);
  EXPECT_EQ(morvane()->dst_warp->warp_geo.warp_amount, 0.75);
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 40, 31)) << "the child's info";
  EXPECT_EQ(morvane()->info().format, dst()->info().format);
  request(1, 2, 3, 4);
  EXPECT_EQ(src()->request_count(), 0);
  EXPECT_EQ(dst()->requested_box(), dst()->info().box);
}

TEST_F(Validation, UnknownModeDoesNothing) {
  EXPECT_FALSE(node->set_knob("showwhat", "5")) << "the knob offers five modes";
  morvane()->showwhat = 5;  // past the knob's modes: only the member can hold it
  revalidate();
  EXPECT_TRUE(morvane()->info().box.empty());
  EXPECT_EQ(morvane()->info().format, nullptr);
  request(1, 2, 3, 4);
  EXPECT_EQ(src()->request_count(), 0);
  EXPECT_EQ(dst()->request_count(), 0);
}

TEST_F(Validation, HandlesShowThePreviewOfTheOperatorThatWarps) {
  struct Case {
    int mode;
    bool own, child;
  };
  const Case cases[] = {{Show_Src, false, false},  {Show_SrcWarp, true, false},
                        {Show_Dst, false, false},  {Show_DstWarp, false, true},
                        {Show_Blend, true, false}, {5, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    if (c.mode <= Show_Blend) {
      show(c.mode);
    } else {
      morvane()->showwhat = c.mode;  // a mode the knob does not offer
      morvane()->invalidate();
    }
    ViewerContext ctx;
    morvane()->build_handles(&ctx);
    std::vector<GeoOp*> expected;
    if (c.own) expected.push_back(&morvane()->warp_geo);
    if (c.child) {
      ASSERT_NE(morvane()->dst_warp, nullptr) << "validation made the child";
      expected.push_back(&morvane()->dst_warp->warp_geo);
    }
    EXPECT_EQ(ctx.geometry(), expected);
  }
}

TEST_F(Validation, DestinationHandlesOfAnOperatorStillValidWithoutAChildDrawNothing) {
  show(Show_Src);
  revalidate();
  morvane()->showwhat = Show_DstWarp;  // no invalidation: validate(false) has nothing to do
  ViewerContext ctx;
  morvane()->build_handles(&ctx);
  EXPECT_TRUE(ctx.geometry().empty());
  EXPECT_EQ(morvane()->dst_warp, nullptr);
}

TEST_F(Validation, ValidateRunsOnlyAfterAnInvalidation) {
  show(Show_SrcWarp);
  revalidate();
  // Stored without the knob, so without an invalidation.
  dst_curves().curves = {test_curve(false)};
  morvane()->validate(true);  // still valid: the box is not recomputed
  EXPECT_EQ(morvane()->info().box, Box(0, 0, 0, 0));
  morvane()->invalidate();
  morvane()->validate(true);
  EXPECT_EQ(morvane()->info().box, Box(10, 10, 21, 31));
}

}  // namespace
