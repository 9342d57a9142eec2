// SPDX-License-Identifier: Apache-2.0
// The displacements of feature matches as the warp's own pair of thin-plate
// splines: what the match filters predict held-out matches with, and what
// places the second point of an isolated match's curve pair.
#pragma once

#include "suggest/feature_match.h"
#include "warp/tps_solver.h"

namespace Zarn::Morvane {

struct Displacement {
  double x = 0;
  double y = 0;
};

// How the displacement changes around a source position: d(move)/dx and
// d(move)/dy, each an (x, y) change.
struct DisplacementGradient {
  Displacement along_x;
  Displacement along_y;
};

// The gradient of the least-squares affine fit of the displacements of the
// `neighbours` matches nearest to (x, y): an average over them, so the noise
// of single matches, which an interpolating spline would follow, cancels
// out. Zero without three matches off one line.
DisplacementGradient local_gradient(const FeatureMatches& matches, double x, double y,
                                    size_t neighbours);

class DisplacementFit {
 public:
  // Fits destination - source through the source positions of `matches`
  // (which must be distinct). Returns false, predicting no displacement,
  // when the splines cannot be fitted (fewer than three matches, all on one line).
  bool fit(const FeatureMatches& matches);

  // The fitted displacement at a source position.
  Displacement at(double x, double y) const;

 private:
  bool fitted_ = false;
  Zy::Math::Spline x_;
  Zy::Math::Spline y_;
};

}  // namespace Zarn::Morvane
