// SPDX-License-Identifier: Apache-2.0
// The thin-plate solve of splines that share their positions: the checks,
// the affine basis, and the choice between the ways of solving.
//
// The bordered system [K P; P^T 0] [w; c] = [Y; 0], P the affine basis at
// the positions (affine_basis.h), is solved in the null space of P^T: up to
// kMaxDirectFit positions directly, with a Cholesky factorisation on every
// core (tps_dense_fit.h); a kernel that factorisation does not trust goes to
// the spectral solve, which decides it by the design's rank rule
// (tps_spectral_fit.h). Above it, where the direct solve's n^3 operations
// and n^2 memory grow too large, iteratively (tps_iterative_fit.h), with the
// direct solve as a fallback up to kMaxDenseFit positions.
//
// No way touches a process-wide library setting, so fits may run on
// several threads at once. How many threads the BLAS library itself uses is
// the host program's choice, made once at start-up.
#include "warp/tps_solver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "warp/tps_dense_fit.h"
#include "warp/tps_fit_parts.h"
#include "warp/tps_iterative_fit.h"
#include "warp/tps_spectral_fit.h"

namespace Zy::Math {

namespace {

// Every position finite and no two so far apart that their squared distance
// leaves the single-precision range: beyond it the kernel's entries span
// more than double precision can solve. The bounding box settles it for all
// but absurd inputs; only then are the pairs compared.
bool positions_in_range(const std::vector<Zy::Image::Vector3>& p) {
  double min_x = HUGE_VAL, max_x = -HUGE_VAL, min_y = HUGE_VAL, max_y = -HUGE_VAL;
  for (const Zy::Image::Vector3& q : p) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    min_x = std::min<double>(min_x, q.x), max_x = std::max<double>(max_x, q.x);
    min_y = std::min<double>(min_y, q.y), max_y = std::max<double>(max_y, q.y);
  }
  if (ThinPlateSplineRBF::squared_distance(max_x, max_y, min_x, min_y) <= FLT_MAX) return true;
  for (size_t j = 0; j < p.size(); ++j)
    for (size_t i = j + 1; i < p.size(); ++i)
      if (ThinPlateSplineRBF::squared_distance(p[i].x, p[i].y, p[j].x, p[j].y) > FLT_MAX)
        return false;
  return true;
}

void store(Spline& spline, const std::vector<double>& weights, const vnl_matrix<double>& affine,
           unsigned column) {
  spline.weights.set_size(static_cast<unsigned>(weights.size()), 1);
  for (size_t i = 0; i < weights.size(); ++i)
    spline.weights(static_cast<unsigned>(i), 0) = weights[i];
  for (unsigned r = 0; r < 3; ++r) spline.affine(r, 0) = affine(r, column);
}

}  // namespace

bool fit_shared_positions(Spline* const* splines, size_t count) {
  if (count == 0) return false;
  const std::vector<Zy::Image::Vector3>& p = splines[0]->points;
  if (p.empty() || !positions_in_range(p)) return false;
  FitProblem problem{&p, std::vector<std::vector<double>>(count), affine_basis(p)};
  for (size_t s = 0; s < count; ++s) {
    problem.values[s].resize(p.size());
    for (size_t i = 0; i < p.size(); ++i) problem.values[s][i] = splines[s]->points[i].z;
  }
  FitResult result;
  bool fitted = false;
  if (p.size() > kMaxDirectFit) fitted = fit_iterative(problem, result);
  if (!fitted && p.size() <= kMaxDenseFit) {
    // Above kMaxSpectralFit the spectral solve cannot decide in reasonable
    // time, so the factorisation decides alone.
    const bool spectral = p.size() <= kMaxSpectralFit;
    fitted = fit_null_space(problem, spectral ? kMinReciprocalCondition : 0.0, result);
    if (!fitted && spectral) {
      SquareMatrix k;
      build_kernel_matrix(p, k);
      fitted = fit_spectral(k, problem, result);
    }
  }
  if (!fitted) return false;
  for (size_t s = 0; s < count; ++s)
    store(*splines[s], result.weights[s], result.affine, static_cast<unsigned>(s));
  return true;
}

}  // namespace Zy::Math
