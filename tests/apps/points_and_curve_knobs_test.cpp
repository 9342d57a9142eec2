// SPDX-License-Identifier: Apache-2.0
// The program library's points through a node and its curve knob edits, as
// the Python module drives them: a known warp's mapping on any number of
// threads, the nodes and inputs that have none, and the curve knobs' rules
// (curve sets pair curve for curve, keyshapes share their structure),
// every refusal changing nothing.
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve_knob_edits.h"
#include "point_mapping.h"
#include "program_runner.h"
#include "script_command.h"
#include "session.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Zarn::Morvane::ControlPoint;
using Zarn::Morvane::StrokeSet;

// Builds a script in which a Morvane node warps a position-coded image from kQuad to moved_quad(),
// then calls the library directly on the loaded graph and node. Point mapping is checked against
// the known shift, and curve edits by reading the knob values, keyshape frames or saved text back.
// Refusals are checked by their message, and for edits also by comparing the saved text from
// before and after. The fixture loads a new graph for each test, so edits do not carry over.
const std::vector<std::pair<double, double>> kQuad = {{10, 10}, {50, 12}, {48, 40}, {12, 38}};

// All four points move by the same amount, (10, 10) to (15, 7) for one, so the exact mapping is
// known to be a plain shift.
std::vector<std::pair<double, double>> moved_quad() {
  std::vector<std::pair<double, double>> moved = kQuad;
  for (auto& [x, y] : moved) x += 5, y -= 3;
  return moved;
}

// One closed curve through `points`, without tangents.
StrokeSet closed_curve(const std::vector<std::pair<double, double>>& points) {
  StrokeSet set;
  auto& curve = set.curves.emplace_back();
  curve.flags = Zarn::Morvane::kStrokeClosed;
  // Coordinates narrow to float here, which is why later checks compare with float literals such
  // as 12.3f.
  for (const auto& [x, y] : points)
    curve.points.push_back({static_cast<float>(x), static_cast<float>(y), 0, 0, 0, 0, 0});
  return set;
}

class LibraryEdits : public ProgramTest {
 protected:
  void SetUp() override {
    // The base class creates the test folder, so it must run before anything is written or loaded.
    ProgramTest::SetUp();
    write_coded_image("a.exr", 64, 48);
    // Both inputs are the same image, but showwhat srcwarp makes the output show src alone; the
    // refusal expected for the dst input depends on that setting.
    write_file("warp.zy",
               "Read { name A file a.exr }\n"
               "Morvane { name M inputs {A A} showwhat srcwarp\n srcgrid {" +
                   curve_text(kQuad) + "}\n dstgrid {" + curve_text(moved_quad()) + "}\n}\n");
    graph = session.load(path("warp.zy"), {});
    node = graph->find("M");
  }

  // Numbers are saved to six significant digits, so comparing two of these texts does not reveal a
  // smaller change.
  std::string text() const { return morvane::script_text(*graph); }

  // Declared before graph so that it outlives it: members are destroyed in reverse order.
  morvane::Session session;
  std::unique_ptr<Zy::Host::Graph> graph;
  Zy::Host::Node* node = nullptr;
};

TEST_F(LibraryEdits, PointsMapThroughAKnownWarpOnAnyNumberOfThreads) {
  std::vector<double> xy;
  // The remainders have periods 37 and 29, which spreads x over 12 to 48 and y over 11 to 36.2; k
  // = 40 gives (15, 20.9). The odd number of points cannot split evenly over an even number of
  // threads.
  for (int k = 0; k < 20001; ++k) xy.insert(xy.end(), {12.0 + k % 37, 11.0 + k % 29 * 0.9});
  // Coordinates are interleaved x, y, so there are half as many points as doubles.
  const size_t count = xy.size() / 2;
  std::vector<double> everywhere(xy.size()), one(xy.size());
  morvane::map_points(*graph, *node, 1, "src", xy.data(), everywhere.data(), count);
  morvane::map_points(*graph, *node, 1, "src", xy.data(), one.data(), count, 1);
  // Exact equality, not a tolerance: how the points are divided among threads must not alter a
  // single result.
  EXPECT_EQ(everywhere, one);
  // The destination is the source moved by (5, -3): the output shows it,
  // and takes each point from where it was before the move.
  for (size_t k = 0; k < xy.size(); k += 2) {
    // Output point (12, 11) must map to (7, 14). ASSERT ends the test at the first wrong point
    // instead of reporting thousands.
    ASSERT_NEAR(everywhere[k], xy[k] - 5, 1e-4) << k;
    ASSERT_NEAR(everywhere[k + 1], xy[k + 1] + 3, 1e-4) << k;
  }
}

TEST_F(LibraryEdits, NodesAndInputsWithoutAMappingAreRefused) {
  const double xy[] = {1, 1};
  double out[2];
  // The cases are a node with no mapping at all, a label the node does not have, and a real input
  // that the output mode leaves out.
  const struct {
    const char* node;
    const char* input;
    const char* message;
  } cases[] = {
      {"A", "src", "The node A (class Read) moves no pixels, so it maps no points."},
      {"M", "dest",
       "The node M (class Morvane) has no input labelled 'dest'; its inputs are "
       "src, dst."},
      {"M", "dst",
       "The node M (class Morvane) shows nothing of its input dst in its output "
       "mode, so no point of its output maps onto that input."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      morvane::map_points(*graph, *graph->find(c.node), 1, c.input, xy, out, 1);
      // Reached only if nothing was thrown; an exception of another type passes the handler and
      // fails the test as well.
      ADD_FAILURE() << "mapped";
    } catch (const morvane::MappingError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(LibraryEdits, CurvesAreSetExactlyAndReadBack) {
  StrokeSet source = closed_curve({{10.125, 10}, {50, 12.3}, {48, 40}, {12, 38}});
  StrokeSet destination = closed_curve({{15.125, 7}, {55, 9.3}, {53, 37}, {17, 35}});
  source.curves[0].points[1].out_dx = 1.0f / 3;  // not six significant digits
  // No frame is given, so the curves are set without a keyshape, and value.keys is expected to
  // stay empty below.
  morvane::set_curves(*graph, *node, {{"srcgrid", source}, {"dstgrid", destination}}, std::nullopt);
  const Zarn::Morvane::CurveKnobValue value = morvane::curve_knob_value(*node, "srcgrid");
  ASSERT_EQ(value.current.curves.size(), 1u);
  const ControlPoint& p = value.current.curves[0].points[1];
  EXPECT_EQ(p.y, 12.3f);
  EXPECT_EQ(p.out_dx, 1.0f / 3);  // held exactly, saved to six digits
  EXPECT_THAT(text(), HasSubstr("50 12.3 0 0 0.333333 0 0"));
  EXPECT_TRUE(value.keys.empty());
  // ElementsAre also fixes the order, source before destination.
  EXPECT_THAT(morvane::curve_knobs(*node), ElementsAre("srcgrid", "dstgrid"));
}

TEST_F(LibraryEdits, EditsThatBreakTheRulesAreRefusedAndChangeNothing) {
  // The keyshape at frame 1 is what the second and third cases run into: one gives no frame, the
  // other gives three points where the key has four.
  morvane::set_curves(*graph, *node, {{"dstgrid", closed_curve(moved_quad())}}, 1.0);
  // Taken after the keyshape is set, so the comparison also shows that the keyshape survives each
  // refusal.
  const std::string before = text();
  StrokeSet three = closed_curve({{1, 1}, {2, 2}, {3, 1}});
  StrokeSet nan = closed_curve(kQuad);
  nan.curves[0].points[2].in_dy = NAN;
  StrokeSet two_curves = closed_curve(kQuad);
  two_curves.curves.push_back(two_curves.curves[0]);
  // In the last case three would not fit dstgrid's keyshape either, but the message expected is
  // the one about the frame, naming the first knob edited.
  const struct {
    std::vector<morvane::CurveEdit> edits;
    std::optional<double> frame;
    const char* message;
  } cases[] = {
      {{{"srcgrid", two_curves}},
       std::nullopt,
       "The curve knobs of node M would hold 2 curves in srcgrid and 1 curve in dstgrid: curve "
       "i of one pairs with curve i of the other, so set them together with as many curves."},
      {{{"dstgrid", closed_curve(kQuad)}},
       std::nullopt,
       "The curve knob dstgrid of node M has a keyshape at frame 1, so its curves are set at a "
       "frame: give the frame of the keyshape to set, or clear the keyshapes first."},
      {{{"dstgrid", three}},
       5.0,
       "The curve knob dstgrid of node M cannot take a keyshape at frame 5 whose structure "
       "differs from its keyshape at 1: the new curves have curve 0 has 3 points, not 4. "
       "Keyshapes blend point for point."},
      {{{"srcgrid", nan}},
       std::nullopt,
       "The curve knob srcgrid of node M cannot take point 2 of curve 0 (counted from 0): its "
       "position and tangents must be finite, and one is nan."},
      {{{"blend", three}},
       std::nullopt,
       "The node M (class Morvane) has no curve knob named blend; its curve knobs are srcgrid, "
       "dstgrid."},
      {{{"srcgrid", closed_curve(kQuad)}, {"dstgrid", three}},
       INFINITY,
       "The curve knob srcgrid of node M cannot take a keyshape at frame inf: a keyshape's "
       "frame must be finite."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      morvane::set_curves(*graph, *node, c.edits, c.frame);
      ADD_FAILURE() << "set";
    } catch (const morvane::CurveEditError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Checked after every case, so a partly applied edit is caught at the case that caused it.
    EXPECT_EQ(text(), before);
  }
}

TEST_F(LibraryEdits, KeyshapesAreSetAtTheirFramesAndCleared) {
  // The same shape as moved_quad() but 10 further in x, so from frame 1 to 11 the first point goes
  // from 15 to 25 and stands at 20 on frame 6.
  StrokeSet far = closed_curve({{25, 7}, {65, 9}, {63, 37}, {27, 35}});
  morvane::set_curves(*graph, *node, {{"dstgrid", closed_curve(moved_quad())}}, 1.0);
  morvane::set_curves(*graph, *node, {{"dstgrid", far}}, 11.0);
  EXPECT_THAT(morvane::keyshape_frames(*node, "dstgrid"), ElementsAre(1.0, 11.0));
  // Between the keys the curves blend; the set button keeps that blend.
  const Zarn::Morvane::CurveKnobValue value = morvane::curve_knob_value(*node, "dstgrid");
  EXPECT_FLOAT_EQ(Zarn::Morvane::curves_at(value, 6.0).curves[0].points[0].x, 20.0f);
  morvane::set_keyshape(*graph, *node, "dstgrid", 6.0);
  EXPECT_THAT(morvane::keyshape_frames(*node, "dstgrid"), ElementsAre(1.0, 6.0, 11.0));
  morvane::clear_keyshape(*graph, *node, "dstgrid", 11.0);
  EXPECT_THAT(morvane::keyshape_frames(*node, "dstgrid"), ElementsAre(1.0, 6.0));
  // Frame 20 lies after the last remaining key, so the shape of frame 6 holds and x stays 20; had
  // the key at 11 survived, it would be 25.
  EXPECT_FLOAT_EQ(Zarn::Morvane::curves_at(morvane::curve_knob_value(*node, "dstgrid"), 20.0)
                      .curves[0]
                      .points[0]
                      .x,
                  20.0f);
  const std::string before = text();
  // Frame 11 was just cleared, 3 lies between two keys, and NaN compares equal to no frame.
  for (double frame : {11.0, 3.0, static_cast<double>(NAN)}) {
    try {
      morvane::clear_keyshape(*graph, *node, "dstgrid", frame);
      ADD_FAILURE() << frame;
    } catch (const morvane::CurveEditError& e) {
      EXPECT_THAT(e.what(), HasSubstr("has no keyshape at frame"));
      EXPECT_THAT(e.what(), HasSubstr("; it has keyshapes at frames 1, 6."));
    }
  }
  EXPECT_EQ(text(), before);
}

TEST_F(LibraryEdits, TheFlagsTheCurvesCarryStayWhereTheirPointsStay) {
  // The curve's flags are 5, that is bits 0 (closed) and 2, and its second point carries flags 7.
  const std::string flagged =
      "2 2 1 0 { 1 1 0 0 { 1 2 5 0\n10 10 0 0 0 0 0\n20 10 0 0 0 0 7\n} } "
      "{ 1 0 0 0 0 }";
  morvane::apply_setting(*graph, "M.srcgrid={" + flagged + "}");
  morvane::apply_setting(*graph, "M.dstgrid={" + flagged + "}");
  StrokeSet moved;
  auto& curve = moved.curves.emplace_back();  // now open, with a third point
  curve.points = {{11, 10, 0, 0, 0, 0, 0}, {21, 10, 0, 0, 0, 0, 0}, {31, 10, 0, 0, 0, 0, 0}};
  // This leaves three points in srcgrid against two in dstgrid, which is accepted: the knobs must
  // agree in their number of curves.
  morvane::set_curves(*graph, *node, {{"srcgrid", moved}}, std::nullopt);
  const Zarn::Morvane::CurveKnobValue value = morvane::curve_knob_value(*node, "srcgrid");
  const Zarn::Morvane::Stroke& set = value.current.curves[0];
  EXPECT_EQ(set.flags, 4);  // bit 2 kept, closed bit the new curve's
  // Flags follow the point's index, not its position: point 1 moved from x 20 to 21 and keeps its
  // 7, while point 2 had no predecessor and stays 0.
  EXPECT_EQ(set.points[1].flags, 7);
  EXPECT_EQ(set.points[2].flags, 0);
}

}  // namespace
}  // namespace morvane_test
