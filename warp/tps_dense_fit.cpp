// SPDX-License-Identifier: Apache-2.0
// The direct solve of a whole thin-plate fit through the null-space
// Cholesky factorisation.
//
// The design's rule is that a fit fails when the kernel K has an eigenvalue
// that comes out exactly zero. The factorisation is trusted to decide that
// the way the eigenvalues would only when K is clearly non-singular, its
// reciprocal condition estimate at least the caller's threshold; otherwise
// the spectral solve decides.
#include "warp/tps_dense_fit.h"

#include "warp/null_space_cholesky.h"
#include "warp/tiled_cholesky.h"

namespace Zy::Math {

bool fit_null_space(const FitProblem& problem, double min_reciprocal_condition, FitResult& result) {
  NullSpaceCholesky factor;
  if (!factor.factorise(*problem.positions, problem.basis)) return false;
  const double rcond = factor.kernel_reciprocal_condition();
  if (!(rcond > 0.0) || !(rcond >= min_reciprocal_condition)) return false;
  const size_t columns = problem.values.size(), n = problem.size();
  const unsigned r = problem.basis.rank();
  vnl_matrix<double> coefficients(r, static_cast<unsigned>(columns));
  std::vector<std::vector<double>> c(columns, std::vector<double>(r));
  result.weights.assign(columns, std::vector<double>(n));
  // Each value column alone, side by side.
  for_each_blas_task(0, columns, [&](size_t s) {
    factor.solve(problem.values[s].data(), result.weights[s].data(), c[s].data());
  });
  for (size_t s = 0; s < columns; ++s)
    for (unsigned b = 0; b < r; ++b) coefficients(b, static_cast<unsigned>(s)) = c[s][b];
  result.affine = problem.basis.to_affine * coefficients;
  return true;
}

}  // namespace Zy::Math
