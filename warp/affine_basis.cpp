// SPDX-License-Identifier: Apache-2.0
// The rank of a fit's affine part, judged from the spread of its positions.
#include "warp/affine_basis.h"

#include <cmath>

#include <vnl/algo/vnl_symmetric_eigensystem.h>

namespace Zy::Math {

AffineBasis affine_basis(const std::vector<Zy::Image::Vector3>& p) {
  const double n = static_cast<double>(p.size());
  double cx = 0.0, cy = 0.0;
  for (const Zy::Image::Vector3& q : p) cx += q.x, cy += q.y;
  cx /= n;
  cy /= n;
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (const Zy::Image::Vector3& q : p) {
    const double dx = q.x - cx, dy = q.y - cy;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  AffineBasis basis;
  const double spread2 = (sxx + syy) / n;
  if (!(spread2 > 0.0)) {  // one position: the constant alone
    basis.to_affine.set_size(3, 1);
    basis.to_affine.fill(0.0);
    basis.to_affine(0, 0) = 1.0;
    return basis;
  }
  // The spreads along and across the principal line, as fractions of the
  // whole: the eigenvalues of the scaled covariance, which sum to 1.
  vnl_matrix<double> covariance(2, 2);
  covariance(0, 0) = sxx / (n * spread2);
  covariance(0, 1) = covariance(1, 0) = sxy / (n * spread2);
  covariance(1, 1) = syy / (n * spread2);
  const vnl_symmetric_eigensystem<double> eigen(covariance);
  std::vector<unsigned> kept;
  for (unsigned k = 0; k < 2; ++k)
    if (std::sqrt(std::max(eigen.get_eigenvalue(k), 0.0)) >= kAffineRankTolerance)
      kept.push_back(k);
  basis.to_affine.set_size(3, 1 + static_cast<unsigned>(kept.size()));
  basis.to_affine.fill(0.0);
  if (kept.size() == 2) {
    basis.to_affine(0, 0) = basis.to_affine(1, 1) = basis.to_affine(2, 2) = 1.0;
    return basis;
  }
  // The constant, and the centred coordinate along each kept direction:
  // (v . ((x, y) - c)) / spread.
  const double spread = std::sqrt(spread2);
  basis.to_affine(0, 0) = 1.0;
  for (unsigned j = 0; j < kept.size(); ++j) {
    const vnl_vector<double> v = eigen.get_eigenvector(kept[j]);
    basis.to_affine(0, j + 1) = -(v[0] * cx + v[1] * cy) / spread;
    basis.to_affine(1, j + 1) = v[0] / spread;
    basis.to_affine(2, j + 1) = v[1] / spread;
  }
  return basis;
}

}  // namespace Zy::Math
