// SPDX-License-Identifier: Apache-2.0
// The warp end to end through the host: the pixel engine in every output
// mode, the proxy, and the preview mesh that the geometry build lays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Mesh.h"
#include "Zy/Image/Row.h"
#include "Zy/Image/ViewerContext.h"
#include "warp_fixture.h"

namespace {

using namespace Zy::Host;
using namespace Zarn::Morvane;

// Runs the warp node through the host and checks its pixels against its inputs, a second rendering
// or positions worked out by hand. It then checks the preview mesh against grid arithmetic. Knobs
// and curves are set first; a render or a direct validate then fits the warp, and the results are
// read from the image or from warp_geo. Fitted splines, fast field and mesh stay in warp_geo
// between steps, so the order of steps inside a test matters. Tests that call fill_row without
// rendering first do so to exercise a node that has not been validated.
class WarpRender : public morvane_test::WarpHost {
 protected:
  const ImagePlane& input() const { return photo->plane(); }
};

TEST_F(WarpRender, TheIdentityWarpReturnsThePhotographBitForBit) {
  show(Show_SrcWarp);
  struct Case {
    const char* what;
    bool curves;
  };
  // The order of the cases matters: curves stay on the node once set, so the case without them has
  // to run first.
  for (const Case& c : {Case{"no curves", false}, Case{"equal curve sets", true}}) {
    SCOPED_TRACE(c.what);
    if (c.curves) move_every_curve(0, 0);
    const ImagePlane out = render();
    ASSERT_EQ(out.box(), input().box());
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        for (Channel z : Mask_RGBA)
          ASSERT_EQ(out.at(x, y, z), input().at(x, y, z)) << x << "," << y << " channel " << z;
  }
}

// Output pixel x must show input pixel x - 10, so the comparison starts at x = 10, where the input
// index is 0. Pixel 2 would come from x = -8, outside the photograph, and its alpha must be 0.
TEST_F(WarpRender, MovingEveryDestinationCurveMovesTheImage) {
  show(Show_SrcWarp);
  move_every_curve(10, 0);
  const ImagePlane out = render();
  // The warp is a translation fitted to float positions: a few 1e-6 pixels off.
  for (int y = 0; y < 120; ++y)
    for (int x = 10; x < 160; ++x)
      for (Channel z : Mask_RGB)
        ASSERT_NEAR(out.at(x, y, z), input().at(x - 10, y, z), 1e-4) << x << "," << y;
  // Left of the moved image there is no data.
  EXPECT_NEAR(out.at(2, 60, Chan_Alpha), 0.0f, 1e-4);
}

// With enough correspondences the rows are mapped through the fast field:
// the image is what the term-by-term sums give, within the tolerance the
// model of the design allows, in the node's own warp and in the child's.
TEST_F(WarpRender, TheFastFieldRendersWhatTheTermByTermSumsRender) {
  const std::vector<Stroke> curves = {
      morvane_test::polyline({40, 30, 120, 30, 120, 90, 40, 90}, true),
      morvane_test::polyline({60, 50, 100, 70}, false),
      morvane_test::polyline({20, 100, 80, 110, 140, 100}, false),
  };
  // Each curve gets its own move. One shared move would be a plain translation, which would hardly
  // exercise the summed terms that the two renderings are compared on.
  const float moves[][2] = {{6, -4}, {-5, 3}, {2, 7}};
  std::vector<Stroke> moved_curves;
  for (int c = 0; c < 3; ++c)
    moved_curves.push_back(morvane_test::moved(curves[c], moves[c][0], moves[c][1]));
  set_curve_pairs(curves, moved_curves);
  set("curveres", "20");  // 142 correspondences
  // The field is fetched after the first render in each mode, because the child warp does not
  // exist until the node has been validated.
  for (const int mode : {Show_SrcWarp, Show_DstWarp}) {
    SCOPED_TRACE(mode);
    show(mode);
    const ImagePlane fast = render();
    // At 20 steps a segment, the closed curve of four segments gives 80 points, the single open
    // segment 20 + 1 = 21, and the open pair of segments 40 + 1 = 41: 142 in all.
    ASSERT_EQ(morvane()->warp_geo.spline_x.points.size(), 142u);
    // The node itself holds the warp for the source mode, and its child dst_warp the one for the
    // destination mode. Clearing the field of the wrong one would leave the mode under test on the
    // fast path.
    MorvaneMath& warp = mode == Show_SrcWarp ? *morvane() : *morvane()->dst_warp;
    // An empty field here would mean that both renderings take the term-by-term path, and the
    // comparison would prove nothing.
    ASSERT_FALSE(warp.warp_geo.field.empty());
    // The same validated warp without its field maps every position term by
    // term (the hashes are unchanged, so nothing is refitted).
    warp.warp_geo.field.clear();
    const ImagePlane literal = render();
    // Had the second render rebuilt the field, it would have used the fast path again, so the
    // field must still be empty afterwards.
    ASSERT_TRUE(warp.warp_geo.field.empty());
    float largest = 0.0f;
    int moved = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        for (Channel z : Mask_RGBA) {
          // The worst difference over the frame is kept and tested once after the loops, so a
          // failure reports its size and not just the first pixel over the tolerance.
          largest = std::max(largest, std::abs(fast.at(x, y, z) - literal.at(x, y, z)));
          moved += fast.at(x, y, z) != input().at(x, y, z);
        }
    EXPECT_LE(largest, 1e-4f);
    EXPECT_GT(moved, 1000) << "the warp moves the image";
  }
}

// The destination curves lie 10 pixels to the right of the source curves, so bringing input 1 back
// onto the source makes output x read gradient x + 10. The loop ends before x = 150 to keep that
// index below the row's 160.
TEST_F(WarpRender, TheChildWarpsInputOneBackOntoTheSourceCurves) {
  show(Show_DstWarp);
  move_every_curve(10, 0);
  const ImagePlane out = render();
  Row row(0, 160);
  for (int y = 0; y < 120; y += 7) {
    // The expected values come straight from the gradient source, without passing through the
    // node.
    gradient()->get(y, 0, 160, Mask_RGB, row);
    for (int x = 0; x < 150; ++x)
      ASSERT_NEAR(out.at(x, y, Chan_Red), row[Chan_Red][x + 10], 1e-6) << x << "," << y;
  }
}

TEST_F(WarpRender, WithAMaskPixelsOutsideTheFirstCurveAreUnchanged) {
  show(Show_SrcWarp);
  set("first_is_mask", "true");
  const Stroke mask = morvane_test::polyline({40, 30, 120, 30, 120, 90, 40, 90}, true);
  const Stroke inner = morvane_test::polyline({60, 50, 100, 50, 80, 75}, true);
  // The mask curve is the same in both sets, so it only bounds the effect; the inner triangle is
  // what drives the warp.
  set_curve_pairs({mask, inner}, {mask, morvane_test::moved(inner, 6, 4)});
  const ImagePlane out = render();
  int changed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      // The pixel and the neighbours that set its footprint lie outside.
      const bool outside = x + 1.5f < 40 || x + 0.5f > 120 || y + 1.5f < 30 || y + 0.5f > 90;
      for (Channel z : Mask_RGBA) {
        // Across x, pixel 38 is outside, since 39.5 < 40, and so is pixel 120, since 120.5 > 120.
        // Pixels 39 and 119 fall in the other branch, where a change is counted but not required.
        if (outside)
          ASSERT_EQ(out.at(x, y, z), input().at(x, y, z)) << x << "," << y;
        else
          changed += out.at(x, y, z) != input().at(x, y, z);
      }
    }
  EXPECT_GT(changed, 1000) << "inside the mask the warp moves the image";
}

// No curves are set, so neither warp moves anything and the result must be exactly half the
// photograph plus half the gradient, alpha included.
TEST_F(WarpRender, BlendMixesTheTwoWarpsPerChannel) {
  show(Show_Blend);
  set("blend", "0.5");  // own warp: identity; the child's amount 1 - 1 = 0
  const ImagePlane out = render();
  Row row(0, 160);
  for (int y = 0; y < 120; ++y) {
    gradient()->get(y, 0, 160, Mask_RGBA, row);
    for (int x = 0; x < 160; ++x)
      for (Channel z : Mask_RGBA)
        ASSERT_EQ(out.at(x, y, z), input().at(x, y, z) * 0.5f + row[z][x] * 0.5f) << x << "," << y;
  }
}

// A mode outside the knob's range must leave the row untouched, while Show_Blend with blend 0 and
// own amount 0, and Show_Src, must both give the unwarped photograph. The curves are moved by 10
// pixels, so an amount that was ignored would show as a shift.
TEST_F(WarpRender, ModesFillOnlyWhatTheyOwn) {
  move_every_curve(10, 0);
  struct Case {
    int32_t showwhat;
    float blend;
    // Written as the first of the two numbers in the distortion knob; the second stays 1.
    double own_amount;
    bool changes_row;
  };
  for (const Case& c : {Case{7, 0, 1, false}, Case{-1, 0, 1, false}, Case{Show_Blend, 0, 0.0, true},
                        Case{Show_Src, 0, 1, true}}) {
    SCOPED_TRACE(c.showwhat);
    set("blend", std::to_string(c.blend));
    set("distortion", std::to_string(c.own_amount) + " 1");
    // Modes past the knob's are left on the member, after the knobs' store.
    if (c.showwhat >= Show_Src && c.showwhat <= Show_Blend)
      show(c.showwhat);
    else
      morvane()->showwhat = c.showwhat;
    // The image is dropped. The render is here because the host validates the node on the way,
    // which the direct fill_row call below relies on.
    render(1);
    Row row(0, 160);
    // The fill value -7 marks samples that fill_row did not write, so an untouched row can be told
    // from a black one.
    for (Channel z : Mask_RGBA) std::fill(row.writable(z), row.writable(z) + 160, -7.0f);
    morvane()->fill_row(33, 0, 160, Mask_RGBA, row);
    for (int x = 0; x < 160; ++x)
      for (Channel z : Mask_RGBA)
        ASSERT_EQ(row[z][x], c.changes_row ? input().at(x, 33, z) : -7.0f) << x;
  }
}

// A host that asks for rows without validating first gets black, not a crash.
TEST_F(WarpRender, DestinationModesWithoutAChildWriteBlack) {
  ASSERT_EQ(morvane()->dst_warp, nullptr);  // not validated: no child yet
  // Blend 0 stands for the plain destination mode and blend 1 for a mix that takes all its weight
  // from the child, so both cases depend on the missing child.
  for (const float blend : {0.0f, 1.0f}) {
    show(blend > 0.0f ? Show_Blend : Show_DstWarp);
    set("blend", std::to_string(blend));
    Row row(0, 8);
    std::fill(row.writable(Chan_Red), row.writable(Chan_Red) + 8, -7.0f);
    morvane()->fill_row(3, 0, 8, Chan_Red, row);
    EXPECT_EQ(row[Chan_Red][4], 0.0f) << blend;
  }
}

// Rows are reused from one call to the next, so a mode that reads an
// unconnected input writes black rather than leaving the last row's pixels.
TEST_F(WarpRender, UnconnectedInputsReadAsBlack) {
  morvane()->set_input(0, nullptr);
  morvane()->set_input(1, nullptr);
  struct Case {
    int32_t showwhat;
    double amount;
  };
  // Show_SrcWarp appears with amount 1 and with amount 0, so the missing input is met both when
  // the warp applies and when it is switched off.
  for (const Case& c :
       {Case{Show_Src, 1}, Case{Show_SrcWarp, 1}, Case{Show_SrcWarp, 0}, Case{Show_Dst, 1}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.showwhat << ", amount " << c.amount);
    show(c.showwhat);
    morvane()->warp_geo.warp_amount = c.amount;  // what validation would set
    Row row(0, 8);
    for (Channel z : Mask_RGBA) std::fill(row.writable(z), row.writable(z) + 8, -7.0f);
    morvane()->fill_row(3, 0, 8, Mask_RGBA, row);
    for (Channel z : Mask_RGBA)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(row[z][x], 0.0f) << x << " channel " << z;
  }
}

// Mapping must go up to full size, through the warp and back down. Warping the proxy centre (10.5,
// 4.5) directly would give (13.25, 4.25), far enough from the expected position to fail.
TEST_F(WarpRender, AHalfProxyMapsThroughFullSizePositions) {
  // A warp that halves and shifts: the input position for full-size
  // destination d is d / 2 + (8, 2).
  const Stroke dst = morvane_test::polyline({0, 0, 100, 0, 100, 100, 0, 100}, true);
  Stroke src = dst;
  for (auto& p : src.points) p.x = p.x / 2 + 8, p.y = p.y / 2 + 2;
  set_curve_pairs({src}, {dst});
  set("curveres", "1");
  show(Show_SrcWarp);
  // Red times 160 gives the x position of a sample and green times 120 its y position, which is
  // how the checks below recover them.
  morvane()->set_input(0, gradient());  // red and green say where a sample was taken
  OutputContext proxy;
  proxy.set_proxy(Vector2(0.5f, 0.5f), Vector2(0, 0));
  const ImagePlane out = render(0, proxy);
  // Output pixel (10, 4): centre (10.5, 4.5), full size (21, 9), mapped to
  // (18.5, 6.5), sampled at (9.25, 3.25) in output pixels.
  EXPECT_NEAR(out.at(10, 4, Chan_Red) * 160, 9.25f, 1e-3);
  EXPECT_NEAR(out.at(10, 4, Chan_Green) * 120, 3.25f, 1e-3);
}

class WarpMesh : public morvane_test::WarpHost {
 protected:
  // The base set-up has to run first, since it creates the gradient node resized here. The preview
  // is switched on before any validation, so the first validate already lays a mesh.
  void SetUp() override {
    WarpHost::SetUp();
    set_size(*gradient_node, 640, 480);
    morvane()->set_input(0, gradient());
    show(Show_SrcWarp);
    morvane()->warp_geo.show_preview(true);  // as a viewer shows it
  }
  // The node and its input get the same context and are both invalidated before the node is
  // validated, so a proxy or knob changed between two calls takes effect in the second.
  void validate(const OutputContext& context = OutputContext()) {
    for (Op* op : {static_cast<Op*>(morvane()), static_cast<Op*>(gradient())}) {
      op->setOutputContext(context);
      op->invalidate();
    }
    morvane()->validate(true);
  }
  GeometryList& geometry() { return morvane()->warp_geo.geometry(); }
  // Usable only once validate has laid object 0. The pointer leads into the attribute's own
  // storage, so values to be compared across two validations must be copied first.
  const float* uv(int k) { return geometry().object(0).attribute(Group_Points, "uv")->element(k); }
};

TEST_F(WarpMesh, ThirtyByThirtyPointsSpanTheFullSizeFrame) {
  validate();
  ASSERT_EQ(geometry().objects(), 1);
  GeoInfo& object = geometry().object(0);
  const Mesh* mesh = morvane()->warp_geo.mesh;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(object.primitives.size(), 1u);
  EXPECT_EQ(object.primitives[0].get(), mesh);
  EXPECT_EQ(mesh->columns(), 30);
  EXPECT_EQ(mesh->subdivision(), Subdivide_Triangles);
  ASSERT_EQ(object.points.size(), 900u);
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 30; ++i) {
      // Points run row by row from the bottom, so k = 31 is column 1 of row 1. Dividing by 29 and
      // not 30 puts column 29 exactly on x = 640.
      const int k = j * 30 + i;
      // Positions are compared exactly, so the expected value keeps this order of operations:
      // multiply by the frame size, then divide by 29.
      EXPECT_EQ(object.points[k].x, static_cast<float>(i) * 640.0f / 29.0f) << i << "," << j;
      EXPECT_EQ(object.points[k].y, static_cast<float>(j) * 480.0f / 29.0f) << i << "," << j;
      EXPECT_EQ(object.points[k].z, 0.0f);
      EXPECT_FLOAT_EQ(uv(k)[0], i / 29.0f);
      EXPECT_FLOAT_EQ(uv(k)[1], j / 29.0f);
      EXPECT_EQ(uv(k)[3], 1.0f) << "what create_point_uvs wrote stays";
    }
  EXPECT_EQ(object.matrix, Matrix4::identity());
  EXPECT_EQ(object.material, morvane());
  EXPECT_EQ(object.display_mode, Display_Textured);
  EXPECT_EQ(object.render_mode, Display_Textured);
  EXPECT_EQ(object.visible, 1);
  EXPECT_EQ(object.selected, 0);
  EXPECT_EQ(object.flags & Object_Preview, Object_Preview);
  EXPECT_EQ(object.made_by, &morvane()->warp_geo);
  EXPECT_EQ(object.picked_by, &morvane()->warp_geo);
  EXPECT_EQ(object.drawn_by, &morvane()->warp_geo);
}

TEST_F(WarpMesh, AProxyMovesThePointsButNotTheTextureCoordinates) {
  set_curve_pairs({morvane_test::polyline({100, 100, 300, 200, 500, 120}, false)},
                  {morvane_test::polyline({110, 90, 300, 240, 480, 120}, false)});
  validate();
  std::vector<float> full_uv;
  // Two floats are kept for each point, so point k has its u at 2k and its v at 2k + 1.
  for (int k = 0; k < 900; ++k) full_uv.insert(full_uv.end(), uv(k), uv(k) + 2);
  OutputContext proxy;
  proxy.set_proxy(Vector2(0.5f, 0.5f), Vector2(3, 1));
  validate(proxy);
  const GeoInfo& object = geometry().object(0);
  // A sample of the grid: the first corner, point (1, 1), the first point of row 15 and the last
  // corner. For k = 899 the full-size (640, 480) becomes (323, 241).
  for (int k : {0, 31, 450, 899}) {
    const int i = k % 30, j = k / 30;
    EXPECT_EQ(object.points[k].x, static_cast<float>(i) * 640.0f / 29.0f * 0.5f + 3) << k;
    EXPECT_EQ(object.points[k].y, static_cast<float>(j) * 480.0f / 29.0f * 0.5f + 1) << k;
    EXPECT_EQ(uv(k)[0], full_uv[2 * k]) << k;
    EXPECT_EQ(uv(k)[1], full_uv[2 * k + 1]) << k;
  }
  // Without a warp, point 31 would have u = 1/29. Requiring another value keeps the comparison
  // above from passing merely because nothing was warped.
  EXPECT_NE(full_uv[2 * 31], 1 / 29.0f) << "the warp shows in the texture coordinates";
}

TEST_F(WarpMesh, OutsideTheMaskPointsKeepTheirOwnPosition) {
  set("first_is_mask", "true");
  const Stroke mask = morvane_test::polyline({200, 150, 450, 150, 450, 350, 200, 350}, true);
  const Stroke inner = morvane_test::polyline({250, 200, 400, 220, 300, 300}, true);
  set_curve_pairs({mask, inner}, {mask, morvane_test::moved(inner, 20, -10)});
  validate();
  const GeoInfo& object = geometry().object(0);
  int inside_moved = 0;
  for (int k = 0; k < 900; ++k) {
    const float D = object.points[k].x, E = object.points[k].y;
    // No grid point falls on an edge of the mask, so strict or non-strict comparison makes no
    // difference. Columns 10 to 20 and rows 10 to 21 lie inside, which is 11 x 12 = 132 points.
    if (D < 200 || D > 450 || E <= 150 || E > 350) {
      EXPECT_EQ(uv(k)[0], D / 640.0f) << k;
      EXPECT_EQ(uv(k)[1], E / 480.0f) << k;
    } else {
      inside_moved += uv(k)[0] != D / 640.0f;
    }
  }
  EXPECT_GT(inside_moved, 10);
}

// Four validations in a row check what each change rebuilds: everything at first, points alone for
// curveres, nothing when no knob changed, and primitives with points for renderres. Each step
// compares with the state the previous one left.
TEST_F(WarpMesh, CurveResolutionRefitsInPlaceAndRenderResolutionRemakesTheMesh) {
  set_curve_pairs({morvane_test::polyline({100, 100, 300, 200}, false)},
                  {morvane_test::polyline({110, 90, 300, 240}, false)});
  validate();
  EXPECT_EQ(morvane()->warp_geo.rebuild_flags(), Mask_All);
  const Mesh* mesh = morvane()->warp_geo.mesh;
  EXPECT_EQ(morvane()->warp_geo.spline_x.points.size(), 8u);

  set("curveres", "3");
  validate();
  EXPECT_EQ(morvane()->warp_geo.rebuild_flags(), Mask_Points);
  EXPECT_EQ(morvane()->warp_geo.mesh, mesh);
  EXPECT_EQ(geometry().object(0).primitives[0].get(), mesh) << "the same mesh object";
  // An open curve with one segment gives one correspondence more than its resolution, so 3 steps
  // give 4.
  EXPECT_EQ(morvane()->warp_geo.spline_x.points.size(), 4u) << "refitted";
  EXPECT_EQ(morvane()->warp_geo.spline_y.points.size(), 4u);

  validate();
  EXPECT_EQ(morvane()->warp_geo.rebuild_flags(), 0) << "nothing changed";

  set("renderres", "12");
  validate();
  EXPECT_EQ(morvane()->warp_geo.rebuild_flags(), Mask_Primitives | Mask_Points);
  ASSERT_EQ(geometry().object(0).primitives.size(), 1u);
  EXPECT_EQ(morvane()->warp_geo.mesh->columns(), 12);
  EXPECT_EQ(geometry().object(0).points.size(), 144u);
  // Index 143 is 11 * 12 + 11, the last corner of the 12 x 12 grid, which must reach the full
  // width.
  EXPECT_EQ(geometry().object(0).points[143].x, 640.0f);
}

// The grid step divides by the resolution less one, which is zero for a single point. That point
// must sit at the origin with finite coordinates, and zero or negative resolutions must give an
// empty mesh.
TEST_F(WarpMesh, ResolutionsBelowTwoLeaveNoPointUnwritten) {
  struct Case {
    int render_res;
    size_t points;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{-3, 0}, Case{2, 4}}) {
    SCOPED_TRACE(c.render_res);
    set("renderres", std::to_string(c.render_res));
    validate();
    const GeoInfo& object = geometry().object(0);
    ASSERT_EQ(object.points.size(), c.points);
    EXPECT_EQ(morvane()->warp_geo.mesh->point_count(), static_cast<int>(c.points));
    for (size_t k = 0; k < c.points; ++k) {
      EXPECT_TRUE(std::isfinite(object.points[k].x) && std::isfinite(uv(k)[0])) << k;
    }
    if (c.points == 1) {
      EXPECT_EQ(object.points[0], Vector3(0, 0, 0));
      EXPECT_EQ(uv(0)[0], 0.0f);
    }
  }
}

// The preview is a viewer's: renders that no viewer shows lay no mesh, and
// the first viewer to ask lays the one it always saw.
class PreviewForViewers : public morvane_test::WarpHost {
 protected:
  void SetUp() override {
    WarpHost::SetUp();
    show(Show_SrcWarp);
    // The preview is not switched on here, unlike in WarpMesh, so no mesh exists until a test
    // calls build_handles.
    move_every_curve(6, -4);
  }
  // Flattens an image row by row with the channels of a pixel side by side, so that two renders
  // can be compared exactly with one ==.
  std::vector<float> planar(const ImagePlane& plane) {
    std::vector<float> values;
    for (int y = plane.box().y(); y < plane.box().t(); ++y)
      for (int x = plane.box().x(); x < plane.box().r(); ++x)
        for (Channel z : Mask_RGBA) values.push_back(plane.at(x, y, z));
    return values;
  }
  // Keeps only u and v of each point. Object 0 must already have been laid.
  static std::vector<float> texture(WarpGeo& geo) {
    GeoInfo& object = geo.geometry().object(0);
    const Attribute& uv = *object.attribute(Group_Points, "uv");
    std::vector<float> values;
    for (int k = 0; k < uv.size(); ++k)
      values.insert(values.end(), uv.element(k), uv.element(k) + 2);
    return values;
  }
};

TEST_F(PreviewForViewers, ARenderWithoutAViewerLaysNoMeshWhateverItsResolution) {
  set("renderres", "1");
  const std::vector<float> coarse = planar(render());
  // 100000 x 100000 points would need hundreds of gigabytes and overflow a
  // point list's index; the image does not depend on them.
  set("renderres", "100000");
  // This resolution is far above kMaxRenderRes, yet the render must not throw: the limit concerns
  // the mesh, which is not laid here.
  const std::vector<float> fine = planar(render());
  EXPECT_EQ(fine, coarse);
  EXPECT_EQ(morvane()->warp_geo.mesh, nullptr);
  EXPECT_EQ(morvane()->warp_geo.geometry().objects(), 0);
  EXPECT_FALSE(morvane()->warp_geo.spline_x.points.empty()) << "the warp was fitted all the same";
}

TEST_F(PreviewForViewers, TheFirstViewerLaysTheMeshItAlwaysSaw) {
  set("renderres", "12");
  const std::vector<float> image = planar(render());
  ViewerContext ctx;
  // Asking for handles must be enough to lay the mesh, with no further render, and must hand
  // warp_geo to the viewer's context.
  morvane()->build_handles(&ctx);
  ASSERT_EQ(ctx.geometry(), std::vector<GeoOp*>{&morvane()->warp_geo});
  ASSERT_NE(morvane()->warp_geo.mesh, nullptr);
  EXPECT_EQ(morvane()->warp_geo.geometry().object(0).points.size(), 144u);

  // The same node shown in a viewer from the start, as before renders skipped the mesh.
  Zy::Host::Node shown_node("Morvane", "Morvane2");
  auto* shown = static_cast<MorvaneIop*>(shown_node.op());
  shown->set_input(0, photo.get());
  // Copying these knobs as script text gives the second node the same mode, resolution and curves,
  // so any difference in the mesh can come only from when the preview was switched on.
  for (const char* knob : {"showwhat", "renderres", "srcgrid", "dstgrid"})
    morvane_test::set_knob(shown_node, knob, knob_script_text(*node->knob(knob)));
  shown->warp_geo.show_preview(true);
  shown->validate(true);
  EXPECT_EQ(texture(morvane()->warp_geo), texture(shown->warp_geo));
  EXPECT_EQ(morvane()->warp_geo.geometry().object(0).points,
            shown->warp_geo.geometry().object(0).points);

  // From then on renders keep the mesh up to date, and pixels are unchanged.
  set("renderres", "5");
  // The viewer's request outlasts the call: this render also lays the mesh again at 5 x 5 = 25
  // points.
  EXPECT_EQ(planar(render()), image);
  EXPECT_EQ(morvane()->warp_geo.geometry().object(0).points.size(), 25u);
}

TEST_F(PreviewForViewers, AResolutionBeyondTheLimitIsRefusedForTheViewerOnly) {
  set("renderres", "1");
  const std::vector<float> image = planar(render());
  set("renderres", std::to_string(WarpGeo::kMaxRenderRes + 1));
  ViewerContext ctx;
  try {
    morvane()->build_handles(&ctx);
    // Reached only when build_handles did not throw.
    ADD_FAILURE() << "a preview of " << WarpGeo::kMaxRenderRes + 1 << " points a side was laid";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(),
                 "The preview resolution (knob renderres) of 1025 points a side is above the "
                 "limit of 1024; lower renderres.");
  }
  // The refusal must come before the geometry is added to the context, so that the viewer is not
  // left holding a mesh that was never laid.
  EXPECT_TRUE(ctx.geometry().empty());
  EXPECT_EQ(planar(render()), image) << "renders go on without the preview";
  set("renderres", std::to_string(WarpGeo::kMaxRenderRes));
  // The limit itself is allowed, and the earlier refusal must not stop the same node from laying
  // its mesh once the resolution is lowered.
  morvane()->build_handles(&ctx);
  EXPECT_EQ(morvane()->warp_geo.mesh->point_count(), 1024 * 1024);
}

}  // namespace
