// SPDX-License-Identifier: Apache-2.0
// What the tracker tests share: known-motion footage as a frame source,
// curves drawn on the features of the coffee photograph, the curve knob's
// text in and out, and the tracked points measured against the truth.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "curves/grid_script.h"
#include "curves/keyshapes.h"
#include "moving_plate.h"
#include "track/frame_source.h"
#include "track/knob_track.h"

namespace morvane_test {

using namespace Zarn::Morvane;

inline const std::string kCoffee = MORVANE_TEST_DATA "/coffee.png";

// The plate's frames, made when asked for; counts the frames read.
class PlateFrames : public FrameSource {
 public:
  explicit PlateFrames(const MovingPlate& plate) : plate_(plate) {}
  Zy::Image::ImagePlane frame(int f) override {
    ++reads;
    if (f < 1 || f > plate_.path().frames)
      throw TrackError("The plate has no frame " + std::to_string(f) + ".");
    return plate_.frame(f);
  }
  std::string describe() const override { return "the test plate"; }
  int reads = 0;

 private:
  const MovingPlate& plate_;
};

// A closed curve of n points around an ellipse of the photograph (its own
// pixels, from the top-left), with the tangents of a circle's Bezier
// approximation, as it lies in frame 1.
inline Stroke ellipse_curve(const MovingPlate& plate, Point2 centre, Point2 radii, int n) {
  Stroke curve;
  curve.flags = kStrokeClosed;
  const double k = 4.0 / 3.0 * std::tan(3.14159265358979323846 / (2 * n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / n;
    const Point2 on{centre.x + radii.x * std::cos(a), centre.y + radii.y * std::sin(a)};
    const Point2 ahead{-radii.x * std::sin(a) * k, radii.y * std::cos(a) * k};
    const Point2 p = plate.in_first_frame(on);
    const Point2 out = plate.in_first_frame(on + ahead) - p;
    ControlPoint point;
    point.x = static_cast<float>(p.x), point.y = static_cast<float>(p.y);
    point.out_dx = static_cast<float>(out.x), point.out_dy = static_cast<float>(out.y);
    point.in_dx = -point.out_dx, point.in_dy = -point.out_dy;
    curve.points.push_back(point);
  }
  return curve;
}

// An open curve through photograph points, with tangents a third of the way
// to the neighbours.
inline Stroke open_curve(const MovingPlate& plate, const std::vector<Point2>& photo) {
  Stroke curve;
  std::vector<Point2> at;
  for (const Point2& p : photo) at.push_back(plate.in_first_frame(p));
  for (size_t j = 0; j < at.size(); ++j) {
    const Point2 before = at[j > 0 ? j - 1 : j], after = at[j + 1 < at.size() ? j + 1 : j];
    const Point2 t = (after - before) * (1.0 / 6.0);
    ControlPoint point;
    point.x = static_cast<float>(at[j].x), point.y = static_cast<float>(at[j].y);
    point.out_dx = static_cast<float>(t.x), point.out_dy = static_cast<float>(t.y);
    point.in_dx = -point.out_dx, point.in_dy = -point.out_dy;
    curve.points.push_back(point);
  }
  return curve;
}

// Curves on the features of the coffee photograph: the cup's rim, the
// coffee's edge, the spoon's bowl, the handle, the saucer's rim, a knot of
// the table's wood, and two open ones: the spoon's stem, and a nearly
// straight one along the cup's right edge, where the picture has detail in
// one direction only.
inline StrokeSet coffee_curves(const MovingPlate& plate) {
  StrokeSet set;
  set.curves.push_back(ellipse_curve(plate, {290, 112}, {118, 93}, 8));
  set.curves.push_back(ellipse_curve(plate, {288, 145}, {82, 48}, 6));
  set.curves.push_back(ellipse_curve(plate, {366, 286}, {38, 38}, 4));
  set.curves.push_back(ellipse_curve(plate, {228, 268}, {28, 36}, 4));
  set.curves.push_back(ellipse_curve(plate, {278, 235}, {200, 140}, 8));
  set.curves.push_back(ellipse_curve(plate, {520, 320}, {40, 30}, 4));
  set.curves.push_back(open_curve(plate, {{381, 222}, {404, 142}, {414, 80}}));
  set.curves.push_back(open_curve(plate, {{372, 240}, {392, 160}, {410, 80}}));
  return set;
}

inline std::string knob_text(const StrokeSet& curves, const KeyshapeTable& keys = {}) {
  std::ostringstream out;
  write_grid_script(out, curves, keys, 0, false);
  return out.str();
}

struct KnobValue {
  StrokeSet current;
  KeyshapeTable keys;
  int mask_mode = 0;
};

inline KnobValue read_knob(const std::string& text) {
  KnobValue value;
  EXPECT_TRUE(read_grid_script(text, value.current, value.keys, value.mask_mode, [] {}));
  return value;
}

// The knob's curves at a frame, as its keyshapes give them.
inline StrokeSet curves_at(const KnobValue& value, double frame) {
  StrokeSet set;
  copy_curves(set, value.current);
  double cached = kNoCachedFrame;
  evaluate_keyshapes(set, cached, value.keys, frame);
  return set;
}

// How far tracked points lie from where the footage took them.
struct PointErrors {
  double mean = 0;
  double worst = 0;
  int worst_frame = 0, worst_curve = 0, worst_point = 0;
  std::vector<double> frame_mean;  // per frame, from the first measured
  double tangent_worst = 0;        // the worst tangent end, in pixels
  // The growth of the error along the shot: the mean over the last eight
  // frames measured less that over the first eight.
  double drift() const {
    const size_t n = std::min<size_t>(8, frame_mean.size() / 2);
    double first = 0, last = 0;
    for (size_t i = 0; i < n; ++i)
      first += frame_mean[i], last += frame_mean[frame_mean.size() - 1 - i];
    return n ? (last - first) / static_cast<double>(n) : 0.0;
  }
};

// Where a point of frame 1 should be at a frame; by default where the
// footage took it.
using Expected = std::function<Point2(int frame, Point2 at_first)>;

// The tracked knob at frames `first` to `last` against where the footage
// took `curves` of `features` (the curves as they lie in frame 1), or against
// `expected`. Tangent ends are measured against the footage's local linear
// part when no other expectation is given.
inline PointErrors measure(const MovingPlate& plate, const KnobValue& tracked,
                           const StrokeSet& features, const std::vector<int>& curves, int first,
                           int last, const Expected& expected = {}) {
  PointErrors errors;
  double sum = 0;
  int count = 0;
  for (int f = first; f <= last; ++f) {
    const StrokeSet at = curves_at(tracked, f);
    double frame_sum = 0;
    int frame_count = 0;
    for (int c : curves) {
      const Stroke& feature = features.curves[static_cast<size_t>(c)];
      const Stroke& now = at.curves[static_cast<size_t>(c)];
      for (size_t j = 0; j < feature.points.size(); ++j) {
        const ControlPoint& p = feature.points[j];
        const ControlPoint& q = now.points[j];
        const Point2 should = expected ? expected(f, {p.x, p.y}) : plate.truth(f, {p.x, p.y});
        const double e = distance(should, {q.x, q.y});
        sum += e, frame_sum += e, ++count, ++frame_count;
        if (e > errors.worst)
          errors.worst = e, errors.worst_frame = f, errors.worst_curve = c,
          errors.worst_point = static_cast<int>(j);
        if (expected) continue;
        const Point2 out = plate.truth_tangent(f, {p.x, p.y}, {p.out_dx, p.out_dy});
        errors.tangent_worst = std::max(errors.tangent_worst, distance(out, {q.out_dx, q.out_dy}));
      }
    }
    errors.frame_mean.push_back(frame_count ? frame_sum / frame_count : 0.0);
  }
  errors.mean = count ? sum / count : 0.0;
  return errors;
}

// The curves of `features` where the footage took them at frame f, their
// tangents turned with it.
inline StrokeSet moved_curves(const MovingPlate& plate, const StrokeSet& features, int f) {
  StrokeSet set;
  copy_curves(set, features);
  for (Stroke& curve : set.curves)
    for (ControlPoint& p : curve.points) {
      const Point2 at = plate.truth(f, {p.x, p.y});
      const Point2 in = plate.truth_tangent(f, {p.x, p.y}, {p.in_dx, p.in_dy});
      const Point2 out = plate.truth_tangent(f, {p.x, p.y}, {p.out_dx, p.out_dy});
      p.x = static_cast<float>(at.x), p.y = static_cast<float>(at.y);
      p.in_dx = static_cast<float>(in.x), p.in_dy = static_cast<float>(in.y);
      p.out_dx = static_cast<float>(out.x), p.out_dy = static_cast<float>(out.y);
    }
  return set;
}

inline std::vector<int> all_curves(const StrokeSet& set) {
  std::vector<int> curves;
  for (size_t c = 0; c < set.curves.size(); ++c) curves.push_back(static_cast<int>(c));
  return curves;
}

// A description of the errors for a failure message.
inline std::string describe(const PointErrors& e) {
  std::ostringstream text;
  text << "mean " << e.mean << " px, worst " << e.worst << " px (frame " << e.worst_frame
       << ", curve " << e.worst_curve + 1 << ", point " << e.worst_point << "), drift " << e.drift()
       << " px, worst tangent end " << e.tangent_worst << " px";
  return text.str();
}

// The targets for tracked points: a mean error of at most 0.3 px, none worse
// than 1 px, and no growth of the error along the shot beyond 0.5 px. The
// errors are recorded with the test's result.
inline void expect_within_targets(const PointErrors& errors) {
  ::testing::Test::RecordProperty("errors", describe(errors));
  EXPECT_LE(errors.mean, 0.3) << describe(errors);
  EXPECT_LE(errors.worst, 1.0) << describe(errors);
  EXPECT_LE(errors.drift(), 0.5) << describe(errors);
}

}  // namespace morvane_test
