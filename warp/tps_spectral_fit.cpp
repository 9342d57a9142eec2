// SPDX-License-Identifier: Apache-2.0
// The spectral solve of the thin-plate fit. K = Q diag(l) Q^T is symmetric,
// so its singular values are |l|. A value that comes out exactly zero would
// be left out of the pseudo-inverse, but it also makes the rank fall short
// of n, which fails the fit; so a successful fit inverts every eigenvalue,
// however small: Kinv = Q diag(1/l) Q^T, applied in the eigenbasis (Q^T P,
// Q^T Y) so that it is never formed. With P the affine basis at the
// positions, M = P^T Kinv P (pseudo-inverted through vnl_svd) gives
// c = Minv P^T Kinv Y and w = Kinv (Y - P c).
#include "warp/tps_spectral_fit.h"

#include <cmath>

#include <vnl/algo/vnl_svd.h>

extern "C" {
// LAPACK: symmetric eigensolver (divide and conquer).
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             size_t jobz_len, size_t uplo_len);
}

namespace Zy::Math {

namespace {

// All eigenvalues (ascending) of the symmetric matrix whose lower triangle
// is in `a`, which is overwritten by the eigenvectors (as columns).
bool eigen_decompose(int n, double* a, std::vector<double>& lambda) {
  lambda.assign(static_cast<size_t>(n), 0.0);
  int info = 0, lwork = -1, liwork = -1, iwork_size = 0;
  double work_size = 0.0;
  dsyevd_("V", "L", &n, a, &n, lambda.data(), &work_size, &lwork, &iwork_size, &liwork, &info, 1,
          1);
  if (info != 0) return false;
  lwork = static_cast<int>(work_size);
  liwork = iwork_size;
  std::vector<double> work(static_cast<size_t>(lwork));
  std::vector<int> iwork(static_cast<size_t>(liwork));
  dsyevd_("V", "L", &n, a, &n, lambda.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1,
          1);
  return info == 0;
}

}  // namespace

bool fit_spectral(SquareMatrix& q, const FitProblem& problem, FitResult& result) {
  const std::vector<Zy::Image::Vector3>& p = *problem.positions;
  const size_t n = p.size();
  const unsigned r = problem.basis.rank();
  const size_t count = problem.values.size();
  std::vector<double> lambda;  // q becomes the eigenvectors
  if (!eigen_decompose(static_cast<int>(n), q.column(0), lambda)) return false;

  // The rank test: a singular value (|eigenvalue|) that is exactly zero.
  std::vector<double> inv(n);
  for (size_t j = 0; j < n; ++j) {
    if (lambda[j] == 0.0 || !std::isfinite(lambda[j])) return false;
    inv[j] = 1.0 / lambda[j];
  }

  // t row j: (Q^T P)(j, 0..r-1), (Q^T Y)(j, 0..count-1), one column of Q at a
  // time.
  const size_t cols = r + count;
  std::vector<double> basis(n * r);
  for (unsigned c = 0; c < r; ++c)
    for (size_t i = 0; i < n; ++i) basis[c * n + i] = problem.basis.value(c, p[i].x, p[i].y);
  std::vector<double> t(n * cols);
  for (size_t j = 0; j < n; ++j) {
    const double* qj = q.column(j);
    double* tj = &t[j * cols];
    for (size_t c = 0; c < cols; ++c) {
      const double* v = c < r ? &basis[c * n] : problem.values[c - r].data();
      double sum = 0.0;
      for (size_t i = 0; i < n; ++i) sum += qj[i] * v[i];
      tj[c] = sum;
    }
  }

  // M = P^T Kinv P and B = P^T Kinv Y.
  vnl_matrix<double> m(r, r, 0.0), b(r, static_cast<unsigned>(count), 0.0);
  for (size_t j = 0; j < n; ++j) {
    const double* tj = &t[j * cols];
    for (unsigned a = 0; a < r; ++a) {
      const double left = tj[a] * inv[j];
      for (unsigned c = 0; c < r; ++c) m(a, c) += left * tj[c];
      for (unsigned s = 0; s < count; ++s) b(a, s) += left * tj[r + s];
    }
  }
  const vnl_matrix<double> coefficients = vnl_svd<double>(m, 0.0).pinverse() * b;

  // w = Q diag(1/l) (Q^T Y - Q^T P c), accumulated one column of Q at a time.
  result.weights.assign(count, std::vector<double>(n, 0.0));
  for (size_t j = 0; j < n; ++j) {
    const double* tj = &t[j * cols];
    const double* qj = q.column(j);
    for (unsigned s = 0; s < count; ++s) {
      double fitted = 0.0;
      for (unsigned a = 0; a < r; ++a) fitted += tj[a] * coefficients(a, s);
      const double v = (tj[r + s] - fitted) * inv[j];
      double* ws = result.weights[s].data();
      for (size_t i = 0; i < n; ++i) ws[i] += qj[i] * v;
    }
  }
  result.affine = problem.basis.to_affine * coefficients;
  return true;
}

}  // namespace Zy::Math
