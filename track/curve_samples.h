// SPDX-License-Identifier: Apache-2.0
// A curve sampled densely for tracking: its control points and points along
// its Bezier segments, each with where it lies along the curve, so that a
// point's neighbourhood is the samples of the segments it shapes.
#pragma once

#include <cstddef>
#include <vector>

#include "curves/curve_types.h"
#include "point2.h"

namespace Zarn::Morvane {

struct CurveSample {
  Point2 position;
  // Where the sample lies along the curve: control point j at j, the sample
  // at fraction t of the segment from point j at j + t.
  double along = 0.0;
};

struct CurveSamples {
  std::vector<CurveSample> samples;
  std::vector<size_t> point_samples;  // the sample at each control point
  bool closed = false;
  double period = 0.0;  // a closed curve's `along` wraps at its point count
};

// Samples every segment at equal steps of its parameter, at least one every
// `spacing` pixels of its control polygon and at least `min_segment_samples`
// (the control point it starts at included), at most 256.
CurveSamples sample_curve(const Stroke& curve, double spacing, int min_segment_samples);

// How far apart two places along the curve are, in segments, the short way
// round on a closed curve.
double along_distance(const CurveSamples& curve, double a, double b);

// From `a` to `b` along the curve, in segments, signed: the short way round
// on a closed curve.
double along_offset(const CurveSamples& curve, double a, double b);

// The weight of a sample `along_distance` d from a control point in that
// point's neighbourhood: 1 at the point, falling to 0 one segment away.
inline double neighbourhood_weight(double d) {
  return d < 1.0 ? 1.0 - d : 0.0;
}

}  // namespace Zarn::Morvane
