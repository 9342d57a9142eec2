// SPDX-License-Identifier: Apache-2.0
// The thin-plate fit solved directly in the null space of its affine part,
// where the kernel is positive definite: a Cholesky factorisation on every
// core, trusted when its condition estimate says the kernel is well away
// from singular.
#pragma once

#include "warp/tps_fit_parts.h"

namespace Zy::Math {

// Solves the bordered system [K P; P^T 0] [w; c] = [Y; 0], K the kernel and
// P the affine basis at the positions, for every value column. False, with
// `result` unset, when the projected kernel is not positive definite in
// floating point, the kernel is singular by its Schur complement, or its
// reciprocal condition estimate is below `min_reciprocal_condition`.
bool fit_null_space(const FitProblem& problem, double min_reciprocal_condition, FitResult& result);

// Where the spectral solve can decide, the factorised one is trusted at or
// above this estimate. Coincident positions estimate below 1e-18 and go to
// the spectral solve, which decides them as it always has. Ordinary warps
// estimate far above it (1e-11 to 1e-8 for curves and scattered positions
// over a frame).
constexpr double kMinReciprocalCondition = 1e-15;

}  // namespace Zy::Math
