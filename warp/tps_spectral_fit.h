// SPDX-License-Identifier: Apache-2.0
// The thin-plate fit through the kernel's eigen-decomposition: the way that
// decides the fits the factorisation does not trust, by the design's rank
// rule (an eigenvalue that comes out exactly zero fails the fit).
#pragma once

#include <cstddef>
#include <vector>

#include "warp/tps_fit_parts.h"

namespace Zy::Math {

// The most positions the spectral solve takes on: it costs about 10 n^3
// operations and twice the kernel's memory, which at this size is already
// about half a minute and 0.4 GB. Above it a fit the factorisation does not
// trust fails.
constexpr size_t kMaxSpectralFit = 5000;

// Solves the fit through K = Q diag(l) Q^T for every value column; `k`
// holds the kernel matrix (at least its lower triangle) and is overwritten.
// False, with `result` unset, when an eigenvalue is exactly zero or not
// finite.
bool fit_spectral(SquareMatrix& k, const FitProblem& problem, FitResult& result);

}  // namespace Zy::Math
