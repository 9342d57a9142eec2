// SPDX-License-Identifier: Apache-2.0
// The thin-plate fit of many correspondences solved iteratively, in memory
// that grows with their number rather than its square: conjugate gradients
// in the null space of the affine basis (where the kernel is positive
// definite), preconditioned by two-level additive Schwarz (Beatson, Light
// and Billings' domain decomposition for radial basis functions): small
// direct fits over overlapping clusters of the positions and one over a
// subset spread across all of them. The products with the kernel are summed
// term by term on every core.
#pragma once

#include "warp/tps_fit_parts.h"

namespace Zy::Math {

// The iteration stops when every value column's residual in the null space
// has fallen below this fraction of its start, which leaves each
// correspondence fitted to about 1e-8 pixels (37 steps for 20,000
// correspondences along curves; each further factor of ten costs about 4).
constexpr double kIterativeResidual = 1e-11;
constexpr unsigned kMaxIterations = 400;
// Every correspondence must be met to within this fraction of the largest
// value, by the residual formed anew from the converged weights: the
// products' own rounding leaves about 1e-11 at 20,000 correspondences, and
// 1e-8 of a 20 pixel displacement is still 2e-7 pixels.
constexpr double kFinalResidual = 1e-8;

// Solves the bordered system for every value column; false, with `result`
// unset, when a column does not reach kIterativeResidual within
// kMaxIterations steps or does not meet its values by kFinalResidual.
bool fit_iterative(const FitProblem& problem, FitResult& result);

}  // namespace Zy::Math
