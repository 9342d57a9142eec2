// SPDX-License-Identifier: Apache-2.0
// The point lists a warp's two displacement splines are fitted through, made
// from its correspondence lists: correspondences that are not finite are
// left out, and those at one position are merged into one.
#pragma once

#include <cstddef>
#include <vector>

#include "Zy/Image/Vector3.h"

namespace Zarn::Morvane {

struct FitPointsMade {
  size_t positions_not_finite = 0;  // left out: the position is NaN or infinite
  size_t values_not_finite = 0;     // left out: a finite position with a displacement that is not
  size_t merged = 0;                // correspondences folded into an earlier one at their position
};

// Fills x_out and y_out from x_in and y_in, which hold the same positions
// index by index (the x and the y displacement of each correspondence).
//
// A correspondence whose position or either displacement is not finite is
// left out: one such point would make the whole fit fail. Correspondences
// at exactly the same position become one, at the place of the first, with
// the mean of their displacements: two different values at one position
// cannot both be met, and the kernel would invert rounding noise trying;
// identical duplicates keep their value exactly. With neither, the outputs
// equal the inputs.
FitPointsMade make_fit_points(const std::vector<Zy::Image::Vector3>& x_in,
                              const std::vector<Zy::Image::Vector3>& y_in,
                              std::vector<Zy::Image::Vector3>& x_out,
                              std::vector<Zy::Image::Vector3>& y_out);

}  // namespace Zarn::Morvane
