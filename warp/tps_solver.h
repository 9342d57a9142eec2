// SPDX-License-Identifier: Apache-2.0
// The thin-plate solve shared by splines that have the same control point
// positions: one kernel matrix, one factorisation, one set of logarithms
// for all of them.
#pragma once

#include <cstddef>

#include "warp/thin_plate_spline.h"

namespace Zy::Math {

using Spline = ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>;

// Fits of up to this many positions are solved directly (about 1 s and
// 0.2 GB at the limit), larger ones iteratively (4 to 6 s and 0.26 GB at
// 20,000 on 15 cores).
constexpr size_t kMaxDirectFit = 5000;
// An iterative fit that does not converge is solved directly, up to this
// many positions (about 1.8 GB); beyond, it fails.
constexpr size_t kMaxDenseFit = 15000;

// Fits each of the `count` splines through its own values at the positions
// of splines[0]; the caller guarantees that every spline holds the same
// number of points at the same positions. Either all splines receive new
// coefficients (true) or none is changed (false): without points, when the
// kernel has an eigenvalue that is exactly zero (the rank test), when a
// position is not finite or too far from another (see Spline::fit), or when
// more than kMaxDenseFit positions do not converge iteratively. Each
// spline gets the same numbers whether it is fitted alone or with others.
// Safe to call on several threads at once for different splines.
bool fit_shared_positions(Spline* const* splines, size_t count);

}  // namespace Zy::Math
