// SPDX-License-Identifier: Apache-2.0
// The context menu, nudges and text handed to handles, through the host's
// viewer: deleting a curve's only point (the later labels renumber),
// opening and closing a curve twice, a dismissed menu, a Shift nudge of a
// tangent end, and the values and keyframes texts on a point and on the
// jack centre, malformed and misspelt ones included.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/MessageSink.h"
#include "Zy/Image/Menu.h"
#include "tests/curves/curve_builders.h"
#include "viewer/curve_menu.h"
#include "viewer_fixture.h"

namespace morvane_viewer_test {
namespace {

using Zarn::Morvane::testing::same_curves;
using Zarn::Morvane::testing::tagged_set;
using Zy::Image::SHIFT;

constexpr int kDeletePoint = 1, kToggleClosed = 3;

// A point's position and tangents, for comparing and printing.
std::array<float, 6> fields(const ControlPoint& p) {
  return {p.x, p.y, p.in_dx, p.in_dy, p.out_dx, p.out_dy};
}

std::vector<const StrokeSet*> every_set(const Grid_Knob& k) {
  std::vector<const StrokeSet*> sets = {&k.current_curves};
  for (const auto& key : k.keyshapes) sets.push_back(key.second.get());
  return sets;
}

class MenuTest : public CurveViewer {
 protected:
  void right_click(float x, float y) { click(x, y, 0, 3); }
  // Both knobs get `set`, with keys at frame 1 (as shown) and 10.
  void give_both(const StrokeSet& set) {
    for (Grid_Knob* k : {&src(), &dst()}) {
      k->current_curves.curves = set.curves;
      Zarn::Morvane::set_keyshape(k->keyshapes, 1.0, set);
      Zarn::Morvane::set_keyshape(k->keyshapes, 10.0, set);
    }
  }
};

TEST_F(MenuTest, TheMenuHasItsThreeItemsInOrder) {
  const auto& items = Zarn::Morvane::curve_menu().items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, "delete point");
  EXPECT_EQ(items[0].shortcut, Zy::Image::DeleteKey);
  EXPECT_EQ(items[1].label, "delete curve");
  EXPECT_EQ(items[2].label, "open\\/close curve");
  EXPECT_EQ(Zy::Image::Menu::display_label(items[2].label), "open/close curve");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(items[static_cast<size_t>(i)].id, i + 1);
  EXPECT_EQ(&Zarn::Morvane::curve_menu(), &Zarn::Morvane::curve_menu()) << "built once";
}

// "delete point" on the only point of curve 1 removes the curve in both
// knobs and every key; what was curve 2 is drawn exactly as a lone curve 1.
TEST_F(MenuTest, DeletingACurvesOnlyPointRemovesTheCurveAndRenumbersTheRest) {
  const std::vector<ControlPoint> other = {point(40.5f, 60.5f, 0, 0, 40, 0),
                                           point(200.5f, 60.5f, -40, 0, 0, 0)};
  give_both(curves({{point(50.5f, 150.5f)}, other}));
  const Picture before = draw();
  menu_answer = kDeletePoint;
  right_click(50.5f, 150.5f);
  for (Grid_Knob* k : {&src(), &dst()})
    for (const StrokeSet* set : every_set(*k)) {
      ASSERT_EQ(set->curves.size(), 1u);
      EXPECT_EQ(set->curves[0].points.size(), 2u);
    }
  const Picture after = draw();
  src().current_curves.curves = curves({other}).curves;
  src().keyshapes.clear();
  EXPECT_TRUE(after == draw()) << "the remaining curve is labelled 1";
  EXPECT_FALSE(after == before);
}

// "open\/close curve" twice restores every set exactly; once closes the
// curve, which then has its closing segment.
TEST_F(MenuTest, OpenCloseTwiceRestoresTheCurveExactly) {
  const StrokeSet original = tagged_set(0, 2, 3);  // curve 1 is closed (flags 1)
  give_both(original);
  menu_answer = kToggleClosed;
  right_click(0, 1);  // point 0 of curve 0
  for (Grid_Knob* k : {&src(), &dst()})
    for (const StrokeSet* set : every_set(*k)) {
      EXPECT_TRUE(set->curves[0].closed());
      EXPECT_TRUE(set->curves[1].closed()) << "only the pointed curve toggles";
    }
  size_t segments = 0;
  for (const Registration& r : registrations())
    if (std::get<1>(r) == Zarn::Morvane::segment_callback && (std::get<2>(r) >> 16) == 0)
      ++segments;
  EXPECT_EQ(segments, 3u) << "three points, closed";
  right_click(0, 1);
  for (Grid_Knob* k : {&src(), &dst()})
    for (const StrokeSet* set : every_set(*k)) EXPECT_TRUE(same_curves(*set, original));
}

TEST_F(MenuTest, ADismissedMenuChangesNothing) {
  give_both(tagged_set(0, 2, 3));
  int asked = 0;
  viewer.set_menu_chooser([&](const Menu&, float, float) { return ++asked, 0; });
  const std::string src_before = knob_script_text(src()), dst_before = knob_script_text(dst());
  EXPECT_FALSE(press(110, 111, 0, 3));
  release(110, 111);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(knob_script_text(src()), src_before);
  EXPECT_EQ(knob_script_text(dst()), dst_before);
}

// With point 1 selected and the pointer on its outgoing tangent's end, Shift
// and the right arrow move that end ten pixels and mirror the other tangent.
TEST_F(MenuTest, AShiftNudgeOfATangentEndMirrorsTheOtherTangent) {
  src().current_curves.curves =
      curves({{point(40, 100), point(100, 100, -30, 5, 40, 10), point(220, 100)}}).curves;
  select(0, 1);
  const auto end = screen(140, 110);
  viewer.hover(end.x, end.y);
  EXPECT_TRUE(viewer.key(Zy::Image::RightArrowKey, SHIFT));
  const ControlPoint& p = src_point(0, 1);
  EXPECT_EQ(p.out_dx, 50.0f);
  EXPECT_EQ(p.out_dy, 10.0f);
  EXPECT_EQ(p.in_dx, -50.0f);
  EXPECT_EQ(p.in_dy, -10.0f);
  EXPECT_EQ(p.x, 100.0f);
  EXPECT_FALSE(viewer.key('q', 0)) << "not a nudge key";
}

// The border curve's points have no tangents: with one selected, its
// zero-length tangent handles lie on it, and a nudge with the pointer there
// moves the point (and every other selected point), not a tangent end.
TEST_F(MenuTest, ANudgeOverAPointWithoutTangentsMovesThePoint) {
  src().current_curves.curves =
      curves({{point(0, 0), point(300, 0), point(300, 200), point(0, 200)}}, {0}).curves;
  select(0, 0);
  select(0, 1);
  const auto on_point = screen(300, 0);
  viewer.hover(on_point.x, on_point.y);
  EXPECT_TRUE(viewer.key(Zy::Image::UpArrowKey, 0));
  EXPECT_EQ(fields(src_point(0, 0)), fields(point(0, 1))) << "every selected point moves";
  EXPECT_EQ(fields(src_point(0, 1)), fields(point(300, 1)))
      << "with its tangents still of length 0";
  EXPECT_EQ(fields(src_point(0, 2)), fields(point(300, 200))) << "not selected";

  // A tangent of its own still takes the key over its end.
  src().current_curves.curves[0].points[1] = point(300, 1, 0, 0, 0, 20);
  const auto tangent_end = screen(300, 21);
  viewer.hover(tangent_end.x, tangent_end.y);
  EXPECT_TRUE(viewer.key(Zy::Image::RightArrowKey, 0));
  EXPECT_EQ(fields(src_point(0, 1)), fields(point(300, 1, 0, 0, 1, 20)));
  EXPECT_EQ(fields(src_point(0, 0)), fields(point(0, 1)));
}

// A run of nudges is one undo step: a single undo takes the point back
// from where three presses of an arrow key left it.
TEST_F(MenuTest, ARunOfNudgesIsUndoneAtOnce) {
  src().current_curves.curves = curves({{point(40, 100), point(100, 100), point(220, 100)}}).curves;
  select(0, 1);
  const std::string before = knob_script_text(src());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(viewer.key(Zy::Image::UpArrowKey, 0));
  EXPECT_EQ(src_point(0, 1).y, 103.0f);
  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_EQ(knob_script_text(src()), before);
}

// Text handed to point 1 of curve 0 at (100, 100), shown at frame 1.
class TextTest : public CurveViewer {
 protected:
  void SetUp() override {
    CurveViewer::SetUp();
    src().current_curves.curves =
        curves({{point(40, 100), point(100, 100, -30, 0, 40, 0), point(220, 100)}}).curves;
  }
  // The x and y of point 1 in the key at `frame`, or (-1, -1) for none.
  std::pair<float, float> keyed(double frame) const {
    const auto found = src().keyshapes.find(frame);
    if (found == src().keyshapes.end()) return {-1, -1};
    const ControlPoint& p = found->second->curves.at(0).points.at(1);
    return {p.x, p.y};
  }
  using Keys = std::map<double, std::pair<float, float>>;
  Keys keys() const {
    Keys out;
    for (const auto& key : src().keyshapes) out[key.first] = keyed(key.first);
    return out;
  }
};

TEST_F(TextTest, ValuesAndKeyframesOnAPoint) {
  struct Case {
    const char* text;
    bool taken;
    Keys keys;
    std::pair<float, float> shown;  // point 1 afterwards, at the shown frame
  };
  const Case cases[] = {
      {":zarn:values: 2 10 20", true, {{1.0, {10, 20}}}, {10, 20}},
      {":zarn:values:1 10", true, {{1.0, {10, 100}}}, {10, 100}},
      {":zarn:values: 0", true, {{1.0, {100, 100}}}, {100, 100}},
      {":zarn:keyframes: 1 0 2 1 10 5 50", true, {{1.0, {10, 100}}, {5.0, {50, 100}}}, {10, 100}},
      {":zarn:keyframes: 2 7 1 3 30 1 1 5 60", true, {{5.0, {100, 60}}}, {100, 60}},
      // Malformed: reading stops at the first number that does not read.
      {":zarn:values: 2 10 abc", true, {{1.0, {10, 100}}}, {10, 100}},
      {":zarn:keyframes: 1 0 3 1 10 5 x 7 70", true, {{1.0, {10, 100}}}, {10, 100}},
      {":zarn:keyframes: 1 0 2 1 10 5", true, {{1.0, {10, 100}}}, {10, 100}},
      // Misspelt and cut-short markers.
      {":zarn:value: 2 10 20", false, {}, {100, 100}},
      {":zarn:keyframe: 1 0 1 1 10", false, {}, {100, 100}},
      {":Zarn:values: 2 10 20", false, {}, {100, 100}},
      {"2 10 20", false, {}, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    EXPECT_EQ(text(100, 100, c.text), c.taken);
    EXPECT_EQ(keys(), c.keys);
    // The keys at other frames were derived on the way; the shown frame's
    // curves are evaluated again afterwards.
    viewer.registered_handles();
    EXPECT_EQ(std::make_pair(src_point(0, 1).x, src_point(0, 1).y), c.shown);
  }
}

// Numbers a double holds but a float does not (1e300, or beyond a double:
// 1e999) leave the point where it is, warn once naming the knob, the point
// and the value, and set no key.
TEST_F(TextTest, PositionsBeyondAFloatLeaveThePointAndWarn) {
  struct Case {
    const char* text;
    const char* warning;
    Keys keys;
    std::pair<float, float> shown;  // point 1 afterwards, at the shown frame
  };
  const Case cases[] = {
      {":zarn:values: 2 1e300 1e300",
       "Node Morvane1: The text handed to point 1 of curve 0 of srcgrid asks for 1e+300, beyond "
       "the positions a float holds (3.40282e+38 either way); the point was left where it is.\n",
       {},
       {100, 100}},
      {":zarn:values: 2 10 -1e39", "asks for -1e+39, beyond", {}, {100, 100}},
      {":zarn:values: 1 1e999", "asks for 1.79769e+308, beyond", {}, {100, 100}},
      {":zarn:keyframes: 1 1 2 1 1e300 5 50",
       "The text handed to point 1 of curve 0 at frame 1 of srcgrid asks for 1e+300",
       {{5.0, {100, 50}}},
       {100, 50}},  // the one key there is, held
  };
  // The warnings only: the edit's own report is an info.
  struct Recorder : MessageSink {
    void report(Severity severity, const std::string& message) override {
      if (severity == Severity::Warning) text += message + "\n";
    }
    std::string text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    Recorder recorder;
    node->set_message_sink(recorder);
    EXPECT_TRUE(text(100, 100, c.text));
    EXPECT_EQ(keys(), c.keys);
    viewer.registered_handles();
    EXPECT_EQ(std::make_pair(src_point(0, 1).x, src_point(0, 1).y), c.shown);
    EXPECT_THAT(recorder.text, ::testing::HasSubstr(c.warning));
    EXPECT_EQ(std::count(recorder.text.begin(), recorder.text.end(), '\n'), 1);
  }
}

TEST_F(TextTest, TextOnATangentEndIsRefused) {
  select(0, 1);
  EXPECT_FALSE(text(140, 100, ":zarn:values: 2 10 20"));
  EXPECT_EQ(src_point(0, 1).x, 100.0f);
  EXPECT_TRUE(src().keyshapes.empty());
}

// Points (60, 40) and (140, 160) selected put the jack centre at (100, 100).
class JackTextTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    src().current_curves.curves =
        curves({{point(60, 40)}, {point(140, 160)}, {point(250, 30)}}).curves;
    select(0, 0);
    select(1, 0);
    registrations();  // the jack appears
  }
  float x_in(double frame, size_t curve) const {
    return src().keyshapes.at(frame)->curves.at(curve).points.at(0).x;
  }
};

TEST_F(JackTextTest, ValuesMoveTheSelectedPointsAndTheJack) {
  EXPECT_TRUE(text(100, 100, ":zarn:values: 2 110 100"));
  EXPECT_EQ(src_point(0, 0).x, 70.0f);
  EXPECT_EQ(src_point(1, 0).x, 150.0f);
  EXPECT_EQ(src_point(1, 0).y, 160.0f);
  EXPECT_EQ(src_point(2, 0).x, 250.0f) << "not selected";
  EXPECT_EQ(src().jack_offset, Zy::Image::Vector2(10, 0));
  ASSERT_EQ(src().keyshapes.count(1.0), 1u) << "autokey";
  EXPECT_EQ(x_in(1.0, 0), 70.0f);
}

// A jack move that would take a selected point beyond a float's range
// moves none of them, nor the jack. (The selected points far either way
// put the jack, reset around them, at x = 0.)
TEST_F(JackTextTest, AMoveBeyondAFloatMovesNothing) {
  src().current_curves.curves[0].points[0].x = -3e38f;
  src().current_curves.curves[1].points[0].x = 3e38f;
  registrations();
  const float jack_x = src().jack_center.x;
  ASSERT_EQ(jack_x, 0.0f);
  struct Recorder : MessageSink {
    void report(Severity, const std::string& message) override { text += message + "\n"; }
    std::string text;
  };
  Recorder recorder;
  node->set_message_sink(recorder);
  EXPECT_TRUE(text(jack_x, 100, ":zarn:values: 1 3.3e38"));
  EXPECT_EQ(src_point(0, 0).x, -3e38f);
  EXPECT_EQ(src_point(1, 0).x, 3e38f);
  EXPECT_EQ(src().jack_offset, Zy::Image::Vector2(0, 0));
  EXPECT_THAT(recorder.text, ::testing::HasSubstr("The text handed to the transform jack of "
                                                  "srcgrid asks for 3.3e+38"));
  recorder.text.clear();
  EXPECT_TRUE(text(jack_x, 100, ":zarn:keyframes: 1 0 1 5 1e300"));
  EXPECT_EQ(x_in(5.0, 0), -3e38f) << "the key is set, its points left where they were";
  EXPECT_THAT(recorder.text, ::testing::HasSubstr("the transform jack at frame 5 of srcgrid"));
}

// Keys x = 110 at frame 1 and x = 120 at frame 5 with the jack at x = 100:
// each key carries its own move only (10 and 20, not 10 and 30); a y
// record for frame 5 adds to the same key.
TEST_F(JackTextTest, KeyframesGiveEachKeyItsOwnMove) {
  EXPECT_TRUE(text(100, 100, ":zarn:keyframes: 3 0 2 1 110 5 120 1 1 5 90 4 1 5 1"));
  ASSERT_EQ(src().keyshapes.size(), 2u);
  EXPECT_EQ(x_in(1.0, 0), 70.0f);
  EXPECT_EQ(x_in(1.0, 1), 150.0f);
  EXPECT_EQ(x_in(5.0, 0), 80.0f);
  EXPECT_EQ(x_in(5.0, 2), 250.0f);
  EXPECT_EQ(src().keyshapes.at(5.0)->curves[1].points[0].y, 150.0f) << "y 90 from 100";
  EXPECT_EQ(src().keyshapes.at(1.0)->curves[1].points[0].y, 160.0f);
  EXPECT_EQ(src().jack_offset, Zy::Image::Vector2(10, 0)) << "the shown frame's move";
}

// Every edit command says what it did, as an info of the node (a window's
// status line), counting curves and points from 1 as the labels do.
TEST_F(MenuTest, EachEditCommandSaysWhatItDid) {
  struct Recorder : Zy::Host::MessageSink {
    void report(Zy::Image::Severity severity, const std::string& message) override {
      if (severity == Zy::Image::Severity::Info) infos.push_back(message);
    }
    std::vector<std::string> infos;
  } recorder;
  node->set_message_sink(recorder);
  const struct {
    const char* what;
    std::function<void()> command;
    const char* said;
  } cases[] = {
      {"delete point",
       [this] {
         menu_answer = kDeletePoint;
         right_click(150, 60);
       },
       "Deleted point 3 of curve 2."},
      {"delete a curve's only point",
       [this] {
         menu_answer = kDeletePoint;
         right_click(50, 150);
       },
       "Deleted curve 1 with its only point."},
      {"delete curve",
       [this] {
         menu_answer = 2;
         right_click(150, 60);
       },
       "Deleted curve 2."},
      {"open/close an open curve",
       [this] {
         menu_answer = kToggleClosed;
         right_click(150, 60);
       },
       "Closed curve 2."},
      {"Ctrl+Alt+click with nothing selected",
       [this] { click(250, 180, Zy::Image::CTRL | Zy::Image::ALT_LEFT); }, "Started curve 3."},
      {"Ctrl+Alt+click on a segment",
       [this] { click(75, 60, Zy::Image::CTRL | Zy::Image::ALT_LEFT); },
       "Inserted point 2 of curve 2."},
      {"Ctrl+Alt+click with a point selected",
       [this] {
         select(1, 0);
         click(250, 180, Zy::Image::CTRL | Zy::Image::ALT_LEFT);
       },
       "Added a point at the start of curve 2."},
      {"values handed to a point", [this] { text(100, 60, ":zarn:values: 2 10 20"); },
       "Set point 2 of curve 2 to (10, 20)."},
      {"keys handed to a point", [this] { text(100, 60, ":zarn:keyframes: 1 0 2 1 10 5 50"); },
       "Set 2 keys of point 2 of curve 2."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    viewer.clear_selection();
    give_both(curves({{point(50, 150)}, {point(50, 60), point(100, 60), point(150, 60)}}));
    recorder.infos.clear();
    c.command();
    ASSERT_FALSE(recorder.infos.empty());
    EXPECT_EQ(recorder.infos.back(), c.said);
  }
  menu_answer = 0;
  recorder.infos.clear();
  right_click(150, 60);
  EXPECT_TRUE(recorder.infos.empty()) << "a dismissed menu did nothing";
  node->set_message_sink(Zy::Host::standard_error_sink());  // the recorder goes first
}

}  // namespace
}  // namespace morvane_viewer_test
