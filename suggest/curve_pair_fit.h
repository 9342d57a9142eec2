// SPDX-License-Identifier: Apache-2.0
// One open cubic Bezier curve through each of two corresponding point lists,
// fitted with the same parameters on both sides (least squares in the manner
// of Schneider's algorithm: ends fixed, tangent lengths fitted, split at the
// worst point until both fit), so the two curves have the same control
// points at the same data points and correspond point for point.
#pragma once

#include <vector>

#include "curves/curve_types.h"

namespace Zarn::Morvane {

struct PlanePoint {
  double x = 0;
  double y = 0;
};

struct CurvePair {
  Stroke source;
  Stroke destination;
};

// Fits both lists (of the same length, two or more points) within
// `tolerance` pixels at every data point on either side; the parameters come
// from the source list's chord lengths. Every control point lies on a data
// point of its list, the first and the last included.
CurvePair fit_curve_pair(const std::vector<PlanePoint>& source,
                         const std::vector<PlanePoint>& destination, double tolerance);

}  // namespace Zarn::Morvane
