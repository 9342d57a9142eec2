// SPDX-License-Identifier: Apache-2.0
// Match displacements through the warp's spline pair.
#include "suggest/displacement_fit.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

#include "warp/spline_pair.h"

namespace Zarn::Morvane {

// Estimates how matches move in two ways: a local affine slope taken from the nearest matches, and
// a pair of splines that predicts the displacement at a source position. The slope is computed
// afresh on each call and keeps no state. The splines and their fitted flag live in the object, so
// a successful fit must come before prediction gives anything but zero.
DisplacementGradient local_gradient(const FeatureMatches& matches, double x, double y,
                                    size_t neighbours) {
  std::vector<std::pair<double, const FeatureMatch*>> by_distance;
  for (const FeatureMatch& m : matches)
    by_distance.emplace_back(std::hypot(m.source_x - x, m.source_y - y), &m);
  const size_t n = std::min(neighbours, by_distance.size());
  std::partial_sort(by_distance.begin(), by_distance.begin() + static_cast<std::ptrdiff_t>(n),
                    by_distance.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  // Each axis has three unknowns, so fewer than three rows cannot settle them; asking for fewer
  // than three neighbours ends here too.
  if (n < 3) return {};
  // move = a + b (sx - x) + c (sy - y), by least squares for each axis.
  cv::Mat design(static_cast<int>(n), 3, CV_64F), moves(static_cast<int>(n), 2, CV_64F);
  for (size_t i = 0; i < n; ++i) {
    const FeatureMatch& m = *by_distance[i].second;
    const int r = static_cast<int>(i);
    design.at<double>(r, 0) = 1;
    // Offsets from (x, y) make the first coefficient the move at that very place, leaving the
    // slopes in rows 1 and 2 of the solution. If the x move grows from 2 to 3 over 10 pixels of x,
    // along_x.x is 0.1.
    design.at<double>(r, 1) = m.source_x - x;
    design.at<double>(r, 2) = m.source_y - y;
    moves.at<double>(r, 0) = m.destination_x - m.source_x;
    moves.at<double>(r, 1) = m.destination_y - m.source_y;
  }
  cv::Mat solution;
  if (!cv::solve(design, moves, solution, cv::DECOMP_SVD)) return {};
  return {{solution.at<double>(1, 0), solution.at<double>(1, 1)},
          {solution.at<double>(2, 0), solution.at<double>(2, 1)}};
}

bool DisplacementFit::fit(const FeatureMatches& matches) {
  x_.points.clear();
  y_.points.clear();
  for (const FeatureMatch& m : matches) {
    const float px = static_cast<float>(m.source_x), py = static_cast<float>(m.source_y);
    x_.points.push_back({px, py, static_cast<float>(m.destination_x - m.source_x)});
    y_.points.push_back({px, py, static_cast<float>(m.destination_y - m.source_y)});
  }
  // Set on every call, so a failed refit also withdraws the earlier prediction.
  fitted_ = matches.size() >= 3 && Zy::Math::fit_spline_pair(x_, y_);
  return fitted_;
}

Displacement DisplacementFit::at(double x, double y) const {
  if (!fitted_) return {};
  const Zy::Math::PairValue v = Zy::Math::evaluate_shared(x_, y_, x, y);
  return {v.x, v.y};
}

}  // namespace Zarn::Morvane
