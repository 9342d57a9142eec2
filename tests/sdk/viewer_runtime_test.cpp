// SPDX-License-Identifier: Apache-2.0
// The host's viewer through a small test knob: what it draws (read back from
// real OpenGL in an offscreen EGL context), picking at several zooms,
// selection, the routing of drags, keys, text and menus, and nudges.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Zy/Host/Node.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Image/Error.h"
#include "offscreen_context.h"
#include "viewer_test_knob.h"

namespace Zy::Host {
namespace {

using viewer_test::Call;
using viewer_test::PathKnob;
using viewer_test::PathOp;

// Drives a host viewer over a node whose op holds one PathKnob, and checks both what the viewer
// draws and what it tells the knob. A typical test fills in the knob's public fields, sends
// presses, drags, keys or text to the viewer in viewer pixels, then reads the knob's recorded
// calls and moved points, or the pixels of a drawn picture. Node and viewer are new for each test,
// while the GL context behind gl() is shared, so a picture must be drawn at a size set just
// before. The last test uses that context alone.
Op* make_path_op(Image::Node* node) {
  return new PathOp(node);
}
// The name has to stay equal to the class name the fixture gives its Node and to the one
// PathOp::class_name() returns.
const Op::Description path_record("ViewerTestPath", make_path_op, "test");

using Rgb = std::array<int, 3>;

// Holds its own pixels, four bytes each with no gap between rows, so a picture stays valid after
// the next draw.
class Picture {
 public:
  Picture(int width, int height, std::vector<uint8_t> rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}
  // The pixel of column x, row y counted from the bottom.
  Rgb at(int x, int y) const {
    // The cast widens before the multiplication. In an 80 pixel wide picture, column 20 of row 30
    // starts at byte (30 * 80 + 20) * 4 = 9680. Nothing checks the range, so x and y must lie
    // inside the picture.
    const size_t k = (static_cast<size_t>(y) * width_ + x) * 4;
    return {rgba_[k], rgba_[k + 1], rgba_[k + 2]};
  }

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
};

// Tests compare these colours exactly, with no tolerance, so a pixel blended with its background
// would match none of them.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{0x33, 0x33, 0x33};  // the viewer's background

class ViewerRuntime : public ::testing::Test {
 protected:
  // Tests that never call set_view() use knob coordinates directly as viewer pixels. They rely on
  // a new viewer showing the image at zoom 1 without pan, and on the knob's scale of 1.
  ViewerRuntime() {
    viewer.set_node(&node);
    viewer.set_size(80, 60);
  }
  // The cast holds because the node's class is made by make_path_op(). The path pointer is filled
  // in by PathOp::knobs(), so that must have run before the first use.
  PathKnob& knob() { return *static_cast<PathOp*>(node.op())->path; }
  // The context is made current before any other GL work, and its framebuffer takes the viewer's
  // size so that picture pixels and viewer pixels are the same. Tests that change the viewer's
  // size need no further step.
  Picture draw() {
    gl().make_current();
    gl().resize(viewer.width(), viewer.height());
    viewer.draw();
    return Picture(gl().width(), gl().height(), gl().read_rgba());
  }
  // Where a point of the knob shows, in viewer pixels.
  Vector2 on_screen(Vector2 knob_point) {
    // Dividing by the scale gives image pixels, then the viewer applies zoom and pan. With scale
    // 2, zoom 3 and pan (-25, 7), knob point (40, 30) is image point (20, 15) and shows at (35,
    // 52).
    return viewer.to_viewer(Vector2(knob_point.x / knob().scale, knob_point.y / knob().scale));
  }
  // A handle is identified by knob, callback and index together, so this key equals the one the
  // viewer holds for a point the knob drew itself.
  HandleKey point(int i) { return HandleKey{&knob(), PathKnob::point_callback, i}; }

  // Declared before the viewer, which is given its address: members are destroyed in reverse
  // order, so the node outlives the viewer.
  Node node{"ViewerTestPath", "Path1"};
  Viewer viewer;
};

TEST_F(ViewerRuntime, DrawsTheKnobsLinesInTheirColourOverABlackShadowOnePixelRightAndBelow) {
  // The halves put the line through pixel centres, so it lights exactly row 30. The sampled
  // columns keep clear of the square markers around both end points.
  knob().points = {{10.5f, 30.5f}, {70.5f, 30.5f}};
  const Picture picture = draw();
  for (int x : {20, 40, 60}) {
    EXPECT_EQ(picture.at(x, 30), kRed) << "the line at column " << x;
    EXPECT_EQ(picture.at(x + 1, 29), kBlack) << "its shadow, one pixel right and below";
    EXPECT_EQ(picture.at(x, 31), kGrey) << "nothing above the line";
    EXPECT_EQ(picture.at(x, 28), kGrey) << "nothing below the shadow";
  }
}

TEST_F(ViewerRuntime, MapsTheImageThroughZoomAndPan) {
  knob().points = {{5.25f, 10.25f}, {30.25f, 10.25f}};
  // A viewer position is the image position times zoom plus pan: the line runs from x = 5.25 * 2 +
  // 3 = 13.5 to 30.25 * 2 + 3 = 63.5.
  viewer.set_view(2.0f, Vector2(3.0f, 4.0f));
  const Picture picture = draw();
  // Image height 10.25 shows at viewer height 4 + 20.5, so in row 24,
  // from column 13 to column 63.
  EXPECT_EQ(picture.at(40, 24), kRed);
  EXPECT_EQ(picture.at(62, 24), kRed);
  EXPECT_EQ(picture.at(40, 25), kGrey);
  // The markers reach 3 pixels to each side of the ends, columns 10 to 16 and 60 to 66, so columns
  // 8 and 70 are clear of them and of their shadows.
  EXPECT_EQ(picture.at(8, 24), kGrey) << "left of the line's start";
  EXPECT_EQ(picture.at(70, 24), kGrey) << "right of its end and its marker";
}

// The zoom stays within 1/64 and 64, however far the wheel turns; zooming
// about a point past the limit keeps that point still.
TEST_F(ViewerRuntime, KeepsTheZoomWithinItsLimits) {
  viewer.set_view(1000.0f, Vector2(0.0f, 0.0f));
  EXPECT_EQ(viewer.view_zoom(), 64.0f);
  const Vector2 still = viewer.to_image(Vector2(30.0f, 20.0f));
  // Twelve halvings take 64 down to 1/64. The other 28 turns push against the limit, where the pan
  // must not move either.
  for (int turn = 0; turn < 40; ++turn) viewer.zoom_about(0.5f, 30.0f, 20.0f);
  EXPECT_EQ(viewer.view_zoom(), 1.0f / 64.0f);
  const Vector2 after = viewer.to_image(Vector2(30.0f, 20.0f));
  EXPECT_NEAR(after.x, still.x, 1e-3);
  EXPECT_NEAR(after.y, still.y, 1e-3);
}

TEST_F(ViewerRuntime, MarksSelectablePointsWithAnOutlineThatFillsWhenSelected) {
  knob().points = {{20.5f, 20.5f}, {50.5f, 40.5f}};
  viewer.select(point(1));
  const Picture picture = draw();
  EXPECT_EQ(picture.at(20, 20), kRed) << "the line passes through the point";
  // This pixel lies left of where the line starts, so neither the line nor the outline's shadow
  // can colour it.
  EXPECT_EQ(picture.at(19, 21), kGrey) << "inside the unselected point's outline";
  EXPECT_EQ(picture.at(23, 23), kRed) << "the corner of its 7 x 7 outline";
  EXPECT_EQ(picture.at(17, 17), kRed);
  EXPECT_EQ(picture.at(16, 20), kGrey) << "just outside the outline";
  // The line ends at the point's centre, so only a filled marker reaches this pixel. The square
  // covers columns 47 to 53 and rows 37 to 43.
  EXPECT_EQ(picture.at(52, 41), kRed) << "inside the selected point's filled square";
  EXPECT_EQ(picture.at(48, 43), kRed);
}

// Text keeps its size on screen at every zoom, starts at its point and
// keeps every stroke of every glyph (a short vertex buffer once dropped
// the last strokes of a lone "2").
TEST_F(ViewerRuntime, DrawsTextAtAFixedScreenSizeFromItsPoint) {
  viewer.set_size(100, 40);
  struct Lit {
    // The starting bounds lie outside the picture on the wrong side, so the first lit pixel
    // replaces all four.
    int count = 0, left = 1000, bottom = 1000, right = -1, top = -1;
  };
  // Pixels of the first glyph only: its cell is 6 font pixels wide.
  auto lit = [&](const std::string& label, float zoom) {
    // Dividing by the zoom keeps the label at viewer position (10, 10): at zoom 4 it sits at image
    // point 2.5. Any difference between the pictures then comes from the glyph's size.
    knob().label_at = Vector2(10.0f / zoom, 10.0f / zoom);
    knob().label = label;
    viewer.set_view(zoom, Vector2(0.0f, 0.0f));
    const Picture picture = draw();
    Lit l;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 10 + 6 * GlPainter::kTextScale; ++x)
        if (picture.at(x, y) == kRed) {
          ++l.count;
          l.left = std::min(l.left, x), l.right = std::max(l.right, x);
          l.bottom = std::min(l.bottom, y), l.top = std::max(l.top, y);
        }
    return l;
  };
  const Lit two = lit("2", 1.0f), among = lit("2222", 1.0f), zoomed = lit("2", 4.0f);
  EXPECT_GT(two.count, 20);
  // In "2222" more vertices follow the first glyph, so strokes missing from the end of the buffer
  // would not be its own. An equal count shows that the lone glyph is complete.
  EXPECT_EQ(two.count, among.count) << "a lone glyph lost strokes";
  EXPECT_EQ(zoomed.count, two.count) << "the size on screen follows the zoom";
  EXPECT_EQ(zoomed.left, two.left);
  EXPECT_EQ(zoomed.top, two.top);
  // Seven font rows of kTextScale pixels start at row 10; the 1 is taken off because row 10 itself
  // counts.
  EXPECT_EQ(two.top, 10 + 7 * GlPainter::kTextScale - 1) << "glyphs stand on the baseline";
}

// A press near a point reaches its callback with the pointer in the
// knob's own coordinates, within the same screen distance at every zoom.
TEST_F(ViewerRuntime, PicksPointsWithinAScreenToleranceAtEveryZoom) {
  // The points are 50 image pixels apart, still 25 viewer pixels at zoom 0.5, so the second is
  // never within reach of these presses.
  knob().points = {{40.0f, 30.0f}, {140.0f, 30.0f}};
  knob().scale = 2.0f;  // knob coordinates are twice the image pixels
  struct View {
    float zoom;
    Vector2 pan;
  };
  for (const View& v :
       {View{1.0f, {0.0f, 0.0f}}, View{3.0f, {-25.0f, 7.0f}}, View{0.5f, {9.0f, 2.0f}}}) {
    SCOPED_TRACE("zoom " + std::to_string(v.zoom));
    viewer.set_view(v.zoom, v.pan);
    const Vector2 p = on_screen(knob().points[0]);
    knob().calls.clear();
    // The offset is 5 viewer pixels long at each zoom, but not in knob units: at zoom 0.5 the 4
    // pixels across are 8 image pixels, or 16 knob units, so the callback sees x = 56.
    EXPECT_TRUE(viewer.press(p.x + 4.0f, p.y - 3.0f, 1, 0));
    viewer.release(p.x + 4.0f, p.y - 3.0f, 0);
    ASSERT_GE(knob().calls.size(), 1u);
    const Call& c = knob().calls[0];
    EXPECT_EQ(c.callback, "point");
    EXPECT_EQ(c.event, PUSH);
    EXPECT_EQ(c.index, 0);
    EXPECT_NEAR(c.x, 40.0f + 4.0f * 2.0f / v.zoom, 1e-3f);
    EXPECT_NEAR(c.y, 30.0f - 3.0f * 2.0f / v.zoom, 1e-3f);

    knob().calls.clear();
    // The press above selected the point, so the miss below starts from an empty selection again.
    viewer.clear_selection();
    EXPECT_FALSE(viewer.press(p.x - 5.0f, p.y - 5.0f, 1, 0)) << "7 pixels away: nothing";
    viewer.release(p.x - 5.0f, p.y - 5.0f, 0);
    EXPECT_TRUE(knob().calls.empty());
  }
}

TEST_F(ViewerRuntime, PicksPointsBeforeShapesBeforeTheAnywhereHandle) {
  knob().points = {{10.0f, 10.0f}, {50.0f, 10.0f}};
  knob().anywhere = true;
  struct Case {
    Vector2 at;
    const char* callback;
    int index;
  };
  // The first position is within reach of both point 0 and the line, and the point wins. The
  // second is 4 pixels above the line and 20 or more from either point. The third is near neither.
  for (const Case& c : {Case{{12.0f, 12.0f}, "point", 0}, Case{{30.0f, 14.0f}, "line", 0},
                        Case{{30.0f, 40.0f}, "anywhere", 0}}) {
    knob().calls.clear();
    viewer.press(c.at.x, c.at.y, 1, 0);
    viewer.release(c.at.x, c.at.y, 0);
    ASSERT_FALSE(knob().calls.empty()) << c.callback;
    EXPECT_EQ(knob().calls[0].callback, c.callback);
    EXPECT_EQ(knob().calls[0].event, PUSH);
  }
}

TEST_F(ViewerRuntime, RoutesDragsAndTheReleaseToTheHandleThatTookThePress) {
  knob().points = {{10.0f, 10.0f}, {50.0f, 10.0f}};
  viewer.press(10.0f, 10.0f, 1, 0);
  viewer.drag(45.0f, 12.0f, 0);  // near the other point: still point 0's drag
  viewer.drag(70.0f, 50.0f, SHIFT);
  viewer.release(71.0f, 50.0f, SHIFT);
  const std::vector<Call>& calls = knob().calls;
  ASSERT_EQ(calls.size(), 4u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].callback, "point");
    EXPECT_EQ(calls[i].index, 0);
    EXPECT_EQ(calls[i].event, (std::array<int, 4>{PUSH, DRAG, DRAG, RELEASE})[i]);
  }
  // The point stays where the last drag put it, not at the release's x of 71, because
  // point_callback() moves it on DRAG only.
  EXPECT_EQ(knob().points[0], Vector2(70.0f, 50.0f));
  EXPECT_EQ(knob().points[1], Vector2(50.0f, 10.0f));
}

TEST_F(ViewerRuntime, APressWithItsDragsIsOneUndoStep) {
  knob().points = {{10.0f, 10.0f}, {50.0f, 10.0f}};
  for (int gesture = 0; gesture < 2; ++gesture) {
    // Read anew for each gesture, since the first one moves the point: it goes from (10, 10) to
    // (20, 12), then to (30, 14).
    const Vector2 p = knob().points[0];
    viewer.press(p.x, p.y, 1, 0);
    viewer.drag(p.x + 5.0f, p.y, 0);
    viewer.drag(p.x + 10.0f, p.y + 2.0f, 0);
    viewer.release(p.x + 10.0f, p.y + 2.0f, 0);
  }
  EXPECT_EQ(knob().points[0], Vector2(30.0f, 14.0f));
  UndoStack& undo = node.undo_stack();
  // The knob calls new_undo() on each of the four drags, yet there are two steps: the viewer joins
  // those of one press.
  EXPECT_EQ(undo.size(), 2u);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(knob().points[0], Vector2(20.0f, 12.0f)) << "the second gesture, all of it";
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(knob().points[0], Vector2(10.0f, 10.0f));
  EXPECT_TRUE(undo.redo());
  EXPECT_EQ(knob().points[0], Vector2(20.0f, 12.0f));
}

// A callback that throws ends its press, and the press's undo step with
// it: the exception reaches the caller, the press's later drags go nowhere,
// and the next gesture is a step of its own.
TEST_F(ViewerRuntime, ACallbackThatThrowsEndsItsPressAndItsUndoStep) {
  knob().points = {{10.0f, 10.0f}, {50.0f, 10.0f}};
  knob().drags_fail = true;
  viewer.press(10.0f, 10.0f, 1, 0);
  EXPECT_THROW(viewer.drag(15.0f, 10.0f, 0), Zy::Image::Error);
  EXPECT_EQ(knob().points[0], Vector2(15.0f, 10.0f)) << "what the drag did before it threw";
  // Dropping the earlier records lets the check below show that neither the drag nor the release
  // reached the knob.
  knob().calls.clear();
  EXPECT_FALSE(viewer.drag(20.0f, 10.0f, 0)) << "the press is over";
  EXPECT_FALSE(viewer.release(20.0f, 10.0f, 0));
  EXPECT_TRUE(knob().calls.empty());

  knob().drags_fail = false;
  // Using the other point shows which step each undo takes back.
  viewer.press(50.0f, 10.0f, 1, 0);
  viewer.drag(55.0f, 12.0f, 0);
  viewer.release(55.0f, 12.0f, 0);
  UndoStack& undo = node.undo_stack();
  EXPECT_EQ(undo.size(), 2u);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(knob().points[1], Vector2(50.0f, 10.0f));
  EXPECT_EQ(knob().points[0], Vector2(15.0f, 10.0f)) << "the failed press is a step apart";
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(knob().points[0], Vector2(10.0f, 10.0f));
}

// While a box selection is dragged, its outline shows: light, with a dark
// shadow one pixel right of and below it, through the centres of the
// pixels under its corners.
TEST_F(ViewerRuntime, OutlinesTheBoxSelectionWhileItIsDragged) {
  // A single point draws no line handle, and the press is some 14 pixels away from it, so the
  // press hits nothing and starts a box.
  knob().points = {{10.0f, 10.0f}};
  viewer.press(20.0f, 20.0f, 1, 0);
  viewer.drag(60.0f, 45.0f, 0);
  ASSERT_TRUE(viewer.selection_box());
  const Picture dragging = draw();
  const Rgb light{217, 217, 217};
  // One pixel from the middle of each side: left, right, bottom and top.
  for (const auto& [x, y] : {std::pair{20, 30}, {60, 30}, {40, 20}, {40, 45}})
    EXPECT_EQ(dragging.at(x, y), light) << x << ", " << y;
  EXPECT_EQ(dragging.at(61, 30), kBlack) << "its shadow";
  EXPECT_EQ(dragging.at(40, 30), kGrey) << "inside";
  viewer.release(60.0f, 45.0f, 0);
  EXPECT_FALSE(viewer.selection_box());
  EXPECT_EQ(draw().at(40, 45), kGrey) << "gone with the release";
}

TEST_F(ViewerRuntime, AHandoverRegisteredDuringThePressTakesItsDragsAndTheSelection) {
  knob().points = {{10.0f, 10.0f}};
  knob().anywhere = true;
  // Selecting the old point first makes the last check show that the new point replaces it in the
  // selection.
  viewer.select(point(0));
  viewer.press(40.0f, 40.0f, 1, CTRL | ALT_LEFT);
  viewer.drag(42.0f, 45.0f, 0);
  viewer.release(42.0f, 45.0f, 0);
  ASSERT_EQ(knob().points.size(), 2u);
  EXPECT_EQ(knob().points[1], Vector2(42.0f, 45.0f)) << "the new point followed the drag";
  // The calls are the anywhere handle's PUSH, then the new point's DRAG and RELEASE. The point
  // that takes over gets no PUSH of its own.
  ASSERT_EQ(knob().calls.size(), 3u);
  EXPECT_EQ(knob().calls[1].callback, "point");
  EXPECT_EQ(knob().calls[1].index, 1);
  EXPECT_THAT(viewer.selection(), ::testing::ElementsAre(point(1)));
}

TEST_F(ViewerRuntime, KeepsTheSelectionOfSelectablePoints) {
  knob().points = {{10.0f, 10.0f}, {30.0f, 10.0f}, {50.0f, 30.0f}, {70.0f, 50.0f}};
  auto click = [&](float x, float y, int state) {
    viewer.press(x, y, 1, state);
    viewer.release(x, y, state);
  };
  using ::testing::ElementsAre;
  using ::testing::IsEmpty;
  click(10.0f, 10.0f, 0);
  EXPECT_THAT(viewer.selection(), ElementsAre(point(0)));
  click(30.0f, 10.0f, 0);
  EXPECT_THAT(viewer.selection(), ElementsAre(point(1))) << "a click selects one alone";
  click(50.0f, 30.0f, SHIFT);
  // ElementsAre also checks the order: points stay in the order in which they were added.
  EXPECT_THAT(viewer.selection(), ElementsAre(point(1), point(2))) << "Shift adds";
  click(30.0f, 10.0f, SHIFT);
  EXPECT_THAT(viewer.selection(), ElementsAre(point(2))) << "Shift removes a selected one";
  click(60.0f, 5.0f, SHIFT);
  EXPECT_THAT(viewer.selection(), ElementsAre(point(2))) << "Shift+click on empty space keeps";
  click(60.0f, 5.0f, 0);
  EXPECT_THAT(viewer.selection(), IsEmpty()) << "a click on empty space clears";

  // The press starts over 9 pixels from point 0, so it opens a box instead of taking the point.
  // The box ends at (55, 35), which leaves out point 3 at (70, 50).
  viewer.press(5.0f, 2.0f, 1, 0);
  viewer.drag(20.0f, 20.0f, 0);
  viewer.drag(55.0f, 35.0f, 0);
  viewer.release(55.0f, 35.0f, 0);
  EXPECT_THAT(viewer.selection(), ElementsAre(point(0), point(1), point(2))) << "box";
  // No drag comes in between, so the release alone sets the box's second corner, here below and
  // left of the first.
  viewer.press(75.0f, 55.0f, 1, SHIFT);
  viewer.release(65.0f, 45.0f, SHIFT);
  EXPECT_THAT(viewer.selection(), ElementsAre(point(0), point(1), point(2), point(3)))
      << "Shift+box adds";
  viewer.press(40.0f, 50.0f, 3, 0);
  viewer.release(40.0f, 50.0f, 0);
  EXPECT_EQ(viewer.selection().size(), 4u) << "the right button leaves the selection";
}

TEST_F(ViewerRuntime, NudgesSelectedPointsByOneUnitOfTheirCoordinatesOrTenWithShift) {
  knob().points = {{10.0f, 10.0f}, {30.0f, 10.0f}, {50.0f, 10.0f}};
  // One knob unit is now half an image pixel and 1.5 viewer pixels, so a nudge counted in either
  // of those would miss the expected values.
  knob().scale = 2.0f;
  viewer.set_view(3.0f, Vector2(0.0f, 0.0f));
  viewer.select(point(0));
  viewer.select(point(2));
  EXPECT_TRUE(viewer.key(LeftArrowKey, 0));
  EXPECT_TRUE(viewer.key(UpArrowKey, SHIFT));
  EXPECT_FALSE(viewer.key('a', 0)) << "only arrow keys nudge";
  EXPECT_FALSE(viewer.key(DeleteKey, 0));
  EXPECT_EQ(knob().points[0], Vector2(9.0f, 20.0f));
  EXPECT_EQ(knob().points[1], Vector2(30.0f, 10.0f)) << "not selected";
  EXPECT_EQ(knob().points[2], Vector2(49.0f, 20.0f));

  viewer.clear_selection();
  const Vector2 p = on_screen(knob().points[1]);
  // Two pixels beside the point is still within picking reach.
  viewer.hover(p.x + 2.0f, p.y);
  EXPECT_TRUE(viewer.key(RightArrowKey, 0)) << "no selection: the point under the pointer";
  EXPECT_EQ(knob().points[1], Vector2(31.0f, 10.0f));
  viewer.hover(1.0f, 59.0f);
  EXPECT_FALSE(viewer.key(RightArrowKey, 0)) << "nothing under the pointer";
}

TEST_F(ViewerRuntime, HandsTextToTheHandleUnderThePosition) {
  knob().points = {{10.0f, 10.0f}, {50.0f, 10.0f}};
  // The position also lies within reach of the line, but the point goes first here as it does for
  // a press.
  EXPECT_TRUE(viewer.text(50.0f, 11.0f, ":zarn:values: 2 1 2"));
  ASSERT_EQ(knob().calls.size(), 1u);
  EXPECT_EQ(knob().calls[0].event, TEXT);
  EXPECT_EQ(knob().calls[0].index, 1);
  // The record holds a copy of the text, so it can be read after the viewer has dropped its
  // pointer.
  EXPECT_EQ(knob().calls[0].text, ":zarn:values: 2 1 2");
  EXPECT_FALSE(viewer.text(30.0f, 50.0f, "x")) << "nothing there";
  EXPECT_EQ(viewer.text_, nullptr) << "the text lives only for the event";
}

TEST_F(ViewerRuntime, AsksTheMenuChooserAndReportsOnlyItemsOfTheMenu) {
  knob().points = {{10.0f, 10.0f}};
  knob().menu.add("first", 0, 1);
  knob().menu.add("second", 0, 2);
  struct Case {
    bool chooser;
    int answer;
    int reported;
  };
  // The case without a chooser has to come first, because the loop never takes a chooser away once
  // it is set. Answers 0 and 9 match no item's code, so both count as choosing nothing.
  for (const Case& c : {Case{false, 0, NO_EVENT}, Case{true, 2, 2}, Case{true, 0, NO_EVENT},
                        Case{true, 9, NO_EVENT}}) {
    // A value no press uses, so a chooser that was never called fails the check below.
    float asked_x = -1.0f;
    if (c.chooser)
      viewer.set_menu_chooser([&](const Menu& menu, float x, float) {
        EXPECT_EQ(menu.items().size(), 2u);
        asked_x = x;
        return c.answer;
      });
    viewer.press(11.0f, 10.0f, 3, 0);
    viewer.release(11.0f, 10.0f, 0);
    EXPECT_EQ(knob().menu_answer, c.reported) << "chooser answering " << c.answer;
    if (c.chooser) {
      EXPECT_EQ(asked_x, 11.0f) << "shown at the pointer";
    }
  }
}

// The Delete key over a handle chooses its menu's item of that shortcut
// without asking the chooser: a right press and release there. Over
// nothing, or with no such item, nothing is chosen.
TEST_F(ViewerRuntime, TheDeleteKeyChoosesTheMenuItemOfItsShortcut) {
  knob().points = {{10.0f, 10.0f}, {50.0f, 10.0f}};
  knob().menu.add("first", 0, 1);
  knob().menu.add("remove", DeleteKey, 2);
  int asked = 0;
  // It counts its calls and answers 1, the other item, so a wrongly asked chooser would show in
  // the reported answer too.
  viewer.set_menu_chooser([&](const Menu&, float, float) { return ++asked, 1; });
  viewer.hover(50.0f, 11.0f);
  EXPECT_TRUE(viewer.key(DeleteKey, SHIFT));
  EXPECT_EQ(knob().menu_answer, 2);
  EXPECT_EQ(asked, 0);
  ASSERT_FALSE(knob().calls.empty());
  const Call& press = knob().calls.front();
  EXPECT_EQ(press.event, PUSH);
  EXPECT_EQ(press.index, 1) << "the point under the pointer";
  EXPECT_EQ(press.key, 3) << "as the right button";
  EXPECT_TRUE(viewer.selection().empty()) << "the selection stays as it was";

  // Clears the 2 from above so that it cannot pass for a later answer.
  knob().menu_answer = -1;
  knob().calls.clear();
  viewer.hover(30.0f, 50.0f);
  EXPECT_FALSE(viewer.key(DeleteKey, 0));
  EXPECT_TRUE(knob().calls.empty()) << "nothing under the pointer";

  PathKnob& k = knob();
  // The new menu has an item but none with the Delete shortcut, so the key finds a handle and
  // still chooses nothing.
  k.menu = Menu();
  k.menu.add("first", 0, 1);
  viewer.hover(10.0f, 10.0f);
  viewer.key(DeleteKey, 0);
  EXPECT_EQ(k.menu_answer, NO_EVENT) << "no item has the shortcut";
  EXPECT_EQ(asked, 0);
  viewer.press(10.0f, 10.0f, 3, 0);
  viewer.release(10.0f, 10.0f, 0);
  EXPECT_EQ(asked, 1) << "a right click still asks";
}

TEST(OffscreenContext, RejectsAFramebufferItCannotMake) {
  // A zero side, a negative side and a width of 1048576 pixels must each be refused with an
  // exception.
  EXPECT_THROW(gl().resize(0, 10), Zy::Image::Error);
  EXPECT_THROW(gl().resize(10, -1), Zy::Image::Error);
  EXPECT_THROW(gl().resize(1 << 20, 4), Zy::Image::Error);
  // A valid size still works after the refusals: 3 by 2 pixels of four bytes give 24 bytes.
  gl().resize(3, 2);
  EXPECT_EQ(gl().read_rgba().size(), 3u * 2u * 4u);
}

}  // namespace
}  // namespace Zy::Host
