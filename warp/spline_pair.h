// SPDX-License-Identifier: Apache-2.0
// The two displacement splines of a warp fitted and evaluated together.
// They share their positions, so one kernel, one decomposition and one
// logarithm per point serve both, with the same numbers as separate calls.
#pragma once

#include <array>

#include "warp/thin_plate_spline.h"
#include "warp/tps_solver.h"

namespace Zy::Math {

// Same result as x.fit() followed by y.fit(). When the two point lists do not
// hold the same positions it does exactly that; otherwise the two fits
// share their solve and succeed or fail together.
bool fit_spline_pair(Spline& x, Spline& y);

struct PairValue {
  double x = 0.0;
  double y = 0.0;
};

// The affine part of s at (px, py), as evaluate() adds it: (a1 px + a0) + a2 py.
double affine_part(const Spline& s, double px, double py);

// {x.evaluate(px, py), y.evaluate(px, py)}, bit for bit, in one pass, for
// splines whose point lists hold the same positions (as the warp's two
// displacement splines always do: build_correspondences fills both lists
// side by side).
PairValue evaluate_shared(const Spline& x, const Spline& y, double px, double py);

// evaluate_shared at (ax, ay) and at (bx, by), bit for bit, in one pass that
// keeps two independent chains of work in flight.
std::array<PairValue, 2> evaluate_shared2(const Spline& x, const Spline& y, double ax, double ay,
                                          double bx, double by);

}  // namespace Zy::Math
