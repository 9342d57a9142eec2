// SPDX-License-Identifier: Apache-2.0
// The projection, factorisation and solves of the null-space Cholesky.
#include "warp/null_space_cholesky.h"

#include <algorithm>
#include <cmath>

#include <vnl/algo/vnl_svd.h>

#include "warp/parallel_loops.h"
#include "warp/tiled_cholesky.h"
#include "warp/tps_kernel.h"

extern "C" {
// LAPACK's Fortran interface takes every argument by pointer and matrices by column, which is why
// AffineQr stores its parts column-major.
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
// The two trailing lengths are the hidden arguments Fortran adds for the character parameters.
void dlarft_(const char* direct, const char* storev, const int* n, const int* k, const double* v,
             const int* ldv, const double* tau, double* t, const int* ldt, size_t direct_len,
             size_t storev_len);
}

namespace Zy::Math {

// Works from right to left, V^T x, then T or its transpose, then V, so Q is never formed and the
// cost stays proportional to n r. The fixed arrays limit r to 3.
void AffineQr::apply(double* x, bool trans) const {
  double vx[3] = {0, 0, 0}, tvx[3] = {0, 0, 0};
  for (unsigned c = 0; c < r; ++c) {
    double s = 0.0;
    for (size_t i = c; i < n; ++i) s += V(i, c) * x[i];
    vx[c] = s;
  }
  for (unsigned i = 0; i < r; ++i) {
    double s = 0.0;
    for (unsigned j = 0; j < r; ++j) s += (trans ? T(j, i) : T(i, j)) * vx[j];
    tvx[i] = s;
  }
  for (size_t i = 0; i < n; ++i) {
    double s = 0.0;
    // V is zero above its unit diagonal, so row i has entries only in columns up to i.
    for (unsigned c = 0; c < r && c <= i; ++c) s += V(i, c) * tvx[c];
    x[i] -= s;
  }
}

// Needs at least as many positions as basis functions, since each column c writes a diagonal entry
// at row c; factorise checks this before calling.
bool affine_qr(const std::vector<Zy::Image::Vector3>& p, const AffineBasis& basis, AffineQr& qr) {
  const int n = static_cast<int>(p.size()), r = static_cast<int>(basis.rank());
  qr.n = p.size();
  qr.r = basis.rank();
  std::vector<double> a(qr.n * qr.r);
  for (unsigned c = 0; c < qr.r; ++c)
    for (size_t i = 0; i < qr.n; ++i) a[c * qr.n + i] = basis.value(c, p[i].x, p[i].y);
  std::vector<double> tau(qr.r);
  int info = 0, lwork = -1;
  double work_size = 0.0;
  // With lwork = -1 this call only reports the best workspace size and leaves the matrix alone;
  // the second call factorises.
  dgeqrf_(&n, &r, a.data(), &n, tau.data(), &work_size, &lwork, &info);
  lwork = std::max(1, static_cast<int>(work_size));
  std::vector<double> work(static_cast<size_t>(lwork));
  dgeqrf_(&n, &r, a.data(), &n, tau.data(), work.data(), &lwork, &info);
  if (info != 0) return false;
  qr.rr.assign(qr.r * qr.r, 0.0);
  qr.v.assign(qr.n * qr.r, 0.0);
  // dgeqrf packs R on and above the diagonal and the reflectors below it, with their unit diagonal
  // implied. Column 1, for example, gives R(0,1) and R(1,1), while V gets 0, 1 and then the packed
  // rest.
  for (unsigned c = 0; c < qr.r; ++c) {
    for (unsigned i = 0; i <= c; ++i) qr.rr[c * qr.r + i] = a[c * qr.n + i];
    qr.v[c * qr.n + c] = 1.0;
    for (size_t i = c + 1; i < qr.n; ++i) qr.v[c * qr.n + i] = a[c * qr.n + i];
  }
  qr.t.assign(qr.r * qr.r, 0.0);
  dlarft_("F", "C", &n, &r, qr.v.data(), &n, tau.data(), qr.t.data(), &r, 1, 1);
  // Written as a negated comparison so that a NaN on the diagonal is refused as well as a zero.
  for (unsigned i = 0; i < qr.r; ++i)
    if (!(std::abs(qr.R(i, i)) > 0.0)) return false;
  return true;
}

namespace {

// K = Q^T K Q in place for the symmetric matrix k (both triangles), given
// Y = K V: with S = V^T Y and W = Y T - V T^T S T / 2, K - V W^T - W V^T.
void project(SquareMatrix& k, const AffineQr& qr, const std::vector<double>& y) {
  // Multiplying out gives K - V T^T Y^T - Y T V^T + V T^T S T V^T. Half of the last term goes into
  // each W product, which leaves one symmetric update.
  const size_t n = qr.n;
  const unsigned r = qr.r;
  double s[3][3] = {}, tst[3][3] = {};
  for (unsigned a = 0; a < r; ++a)
    for (unsigned b = 0; b < r; ++b)
      for (size_t i = 0; i < n; ++i) s[a][b] += qr.V(i, a) * y[b * n + i];
  for (unsigned a = 0; a < r; ++a)
    for (unsigned b = 0; b < r; ++b)
      for (unsigned c = 0; c < r; ++c)
        for (unsigned d = 0; d < r; ++d) tst[a][b] += qr.T(c, a) * s[c][d] * qr.T(d, b);
  std::vector<double> w(n * r);
  for (size_t i = 0; i < n; ++i) {
    for (unsigned c = 0; c < r; ++c) {
      double yt = 0.0, vtst = 0.0;
      for (unsigned d = 0; d < r; ++d) {
        yt += y[d * n + i] * qr.T(d, c);
        vtst += qr.V(i, d) * tst[d][c];
      }
      w[c * n + i] = yt - 0.5 * vtst;
    }
  }
  // Each task writes only its own column and reads V and W, so the columns need no locking.
  parallel_for_each(0, n, [&](size_t j) {
    double* kj = k.column(j);
    for (unsigned c = 0; c < r; ++c) {
      const double vj = qr.V(j, c), wj = w[c * n + j];
      const double* vc = &qr.v[c * n];
      const double* wc = &w[c * n];
      for (size_t i = 0; i < n; ++i) kj[i] -= vc[i] * wj + wc[i] * vj;
    }
  });
}

}  // namespace

bool NullSpaceCholesky::factorise(const std::vector<Zy::Image::Vector3>& p,
                                  const AffineBasis& basis) {
  // At least one position more than the rank is needed, or A would be empty: a basis of rank 3
  // takes 4 positions.
  if (p.size() <= basis.rank() || !affine_qr(p, basis, qr_)) return false;
  const size_t n = p.size();
  const unsigned r = qr_.r;
  // Each kernel column, and while it is at hand its absolute sum (for K's
  // 1-norm) and its products with V (Y = K V, K being symmetric).
  k_.reset(n);
  std::vector<double> y(n * r), sums(n);
  parallel_for_each(0, n, [&](size_t j) {
    double* kj = k_.column(j);
    Kernel::basis_row(p.data(), n, p[j].x, p[j].y, kj);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += std::abs(kj[i]);
    sums[j] = sum;
    for (unsigned c = 0; c < r; ++c) {
      const double* vc = &qr_.v[c * n];
      double s = 0.0;
      for (size_t i = c; i < n; ++i) s += kj[i] * vc[i];
      y[c * n + j] = s;
    }
  });
  // This is the norm of K itself, from sums taken before project overwrites the matrix.
  kernel_norm_ = *std::max_element(sums.begin(), sums.end());
  project(k_, qr_, y);
  // Only the trailing block is factorised, with n as its column stride; the first r columns keep
  // B11 and B21 for solve and the condition estimate.
  return cholesky_lower(a(), n - r, n);
}

void NullSpaceCholesky::solve(const double* values, double* weights, double* coefficients) const {
  const size_t n = qr_.n, m = n - qr_.r;
  const unsigned r = qr_.r;
  std::copy(values, values + n, weights);
  qr_.apply(weights, true);
  // From here weights holds u below row r, while its first r entries are still (Q^T Y)_1.
  cholesky_solve(a(), m, n, weights + r);
  if (coefficients) {
    // R c = (Q^T Y)_1 - B12 u, B12 = B21^T the first r columns below row r.
    double rhs[3];
    for (unsigned b = 0; b < r; ++b) {
      const double* b21 = k_.column(b) + r;
      double sum = 0.0;
      for (size_t i = 0; i < m; ++i) sum += b21[i] * weights[r + i];
      rhs[b] = weights[b] - sum;
    }
    // Back substitution from the last row up; affine_qr has already refused a zero on R's
    // diagonal.
    for (unsigned b = r; b-- > 0;) {
      double v = rhs[b];
      for (unsigned j = b + 1; j < r; ++j) v -= qr_.R(b, j) * coefficients[j];
      coefficients[b] = v / qr_.R(b, b);
    }
  }
  // Must follow the coefficients, which read these entries. The zeros are what make P^T w = 0
  // after Q is applied.
  std::fill(weights, weights + r, 0.0);
  qr_.apply(weights, false);
}

double NullSpaceCholesky::kernel_reciprocal_condition() const {
  const size_t n = qr_.n, m = n - qr_.r;
  const unsigned r = qr_.r;
  std::vector<std::vector<double>> x(r, std::vector<double>(m));
  for_each_blas_task(0, r, [&](size_t b) {
    // Solves A X = B21, one column per task, in a copy because B21 is read again for S.
    const double* b21 = k_.column(b) + r;
    std::copy(b21, b21 + m, x[b].begin());
    cholesky_solve(a(), m, n, x[b].data());
  });
  vnl_matrix<double> s(r, r);
  double xnorm = 0.0;
  for (unsigned b = 0; b < r; ++b) {
    double column = 0.0;
    for (size_t i = 0; i < m; ++i) column += std::abs(x[b][i]);
    xnorm = std::max(xnorm, column);
    for (unsigned c = 0; c < r; ++c) {
      const double* b21 = k_.column(c) + r;
      double sum = 0.0;
      for (size_t i = 0; i < m; ++i) sum += b21[i] * x[b][i];
      s(c, b) = k_.column(b)[c] - sum;
    }
  }
  const double s_smallest = vnl_svd<double>(s, 0.0).sigma_min();
  if (!(s_smallest > 0.0)) return 0.0;
  // The 1-norm of an r x r matrix is at most sqrt(r) times its 2-norm, here 1 / s_smallest. With r
  // = 3 and s_smallest = 0.5 that gives about 3.46.
  const double s_inverse_norm = std::sqrt(static_cast<double>(r)) / s_smallest;
  const double a_inverse_norm = cholesky_inverse_norm(a(), m, n);
  const double k_inverse_norm = s_inverse_norm * (1.0 + xnorm) * (1.0 + xnorm) + a_inverse_norm;
  return 1.0 / (kernel_norm_ * k_inverse_norm);
}

}  // namespace Zy::Math
