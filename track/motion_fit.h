// SPDX-License-Identifier: Apache-2.0
// The motion of a curve's samples: a plane motion (a 3 x 3 matrix, affine
// or perspective), fitted robustly to where the samples went, and its local
// linear part, which turns the curve's tangents.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "point2.h"
#include "track_request.h"

namespace Zarn::Morvane {

// x' = (m0 x + m1 y + m2) / w, y' = (m3 x + m4 y + m5) / w, w = m6 x + m7 y + m8.
struct Motion {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

  Point2 apply(Point2 p) const;
  // The local linear part at p applied to `offset`: where a tangent from p
  // points once the motion has moved p.
  Point2 turn(Point2 p, Point2 offset) const;
};

struct MotionFit {
  Motion motion;
  MotionModel model =
      MotionModel::Translation;  // what was fitted: the model asked for or a simpler one
  std::vector<bool> inliers;     // per point: within the threshold
  size_t inlier_count = 0;
};

// Fits `model` to the point pairs with RANSAC (inliers within `threshold`
// pixels), then refines it over its inliers; the same points give the same
// motion on every thread. Points too few for the model, or all on one line
// where an affine or perspective motion needs a spread (a straight curve),
// get the richest simpler model that they determine. Empty only when there
// are no points.
std::optional<MotionFit> fit_motion(MotionModel model, const std::vector<Point2>& from,
                                    const std::vector<Point2>& to, double threshold);

}  // namespace Zarn::Morvane
