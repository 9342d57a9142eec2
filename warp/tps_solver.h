// SPDX-License-Identifier: Apache-2.0
// The thin-plate solve shared by splines that have the same control point
// positions: one kernel matrix, one factorisation, one set of logarithms
// for all of them.
#pragma once

#include <cstddef>

#include "warp/thin_plate_spline.h"

namespace Zy::Math {

using Spline = ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>;

// Fits each of the `count` splines through its own values at the positions
// of splines[0]; the caller guarantees that every spline holds the same
// number of points at the same positions. Either all splines receive new
// coefficients (true) or none is changed (false): without points, when the
// kernel has an eigenvalue that is exactly zero (the rank test), or when a
// position is not finite or too far from another (see Spline::fit). Each
// spline gets the same numbers whether it is fitted alone or with others.
// Safe to call on several threads at once for different splines.
bool fit_shared_positions(Spline* const* splines, size_t count);

}  // namespace Zy::Math
