// SPDX-License-Identifier: Apache-2.0
// The null-space solve of the thin-plate fit.
//
// P = Q [R; 0] (Householder QR of the n x r affine basis at the positions,
// Q = I - V T V^T). In Q's basis the weights are w = Q [0; u] (so that
// P^T w = 0) and the kernel is Q^T K Q = [B11 B12; B21 A], A (n - r square)
// positive definite for the thin-plate kernel. The system becomes
//   A u = (Q^T Y)_2,   R c = (Q^T Y)_1 - B12 u,
// one Cholesky factorisation of A for every value column.
//
// The design's rule is that a fit fails when the kernel K has an eigenvalue
// that comes out exactly zero. The factorisation is trusted to decide that
// the way the eigenvalues would only when K is clearly non-singular: A's
// Cholesky factor and the Schur complement S = B11 - B12 A^-1 B21 (r x r)
// bound K's inverse, and the reciprocal condition estimate made from them
// must reach kMinReciprocalCondition. Otherwise the spectral solve decides.
#include "warp/tps_dense_fit.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>

#include <vnl/algo/vnl_svd.h>

#include "warp/tiled_cholesky.h"

extern "C" {
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
void dlarft_(const char* direct, const char* storev, const int* n, const int* k, const double* v,
             const int* ldv, const double* tau, double* t, const int* ldt, size_t direct_len,
             size_t storev_len);
}

namespace Zy::Math {

namespace {

// The Householder QR of the affine basis at the positions: V (n x r, unit
// diagonal, zeros above), T (r x r upper triangular, Q = I - V T V^T) and R.
struct AffineQr {
  size_t n = 0;
  unsigned r = 0;
  std::vector<double> v, t, rr;  // column-major

  double V(size_t i, unsigned c) const { return v[c * n + i]; }
  double T(unsigned i, unsigned j) const { return t[j * r + i]; }
  double R(unsigned i, unsigned j) const { return rr[j * r + i]; }

  // x = Q^T x (trans) or Q x, for an n-vector.
  void apply(double* x, bool trans) const {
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
      for (unsigned c = 0; c < r && c <= i; ++c) s += V(i, c) * tvx[c];
      x[i] -= s;
    }
  }
};

bool affine_qr(const FitProblem& problem, AffineQr& qr) {
  const std::vector<Zy::Image::Vector3>& p = *problem.positions;
  const int n = static_cast<int>(p.size()), r = static_cast<int>(problem.basis.rank());
  qr.n = p.size();
  qr.r = problem.basis.rank();
  std::vector<double> a(qr.n * qr.r);
  for (unsigned c = 0; c < qr.r; ++c)
    for (size_t i = 0; i < qr.n; ++i) a[c * qr.n + i] = problem.basis.value(c, p[i].x, p[i].y);
  std::vector<double> tau(qr.r);
  int info = 0, lwork = -1;
  double work_size = 0.0;
  dgeqrf_(&n, &r, a.data(), &n, tau.data(), &work_size, &lwork, &info);
  lwork = std::max(1, static_cast<int>(work_size));
  std::vector<double> work(static_cast<size_t>(lwork));
  dgeqrf_(&n, &r, a.data(), &n, tau.data(), work.data(), &lwork, &info);
  if (info != 0) return false;
  qr.rr.assign(qr.r * qr.r, 0.0);
  qr.v.assign(qr.n * qr.r, 0.0);
  for (unsigned c = 0; c < qr.r; ++c) {
    for (unsigned i = 0; i <= c; ++i) qr.rr[c * qr.r + i] = a[c * qr.n + i];
    qr.v[c * qr.n + c] = 1.0;
    for (size_t i = c + 1; i < qr.n; ++i) qr.v[c * qr.n + i] = a[c * qr.n + i];
  }
  qr.t.assign(qr.r * qr.r, 0.0);
  dlarft_("F", "C", &n, &r, qr.v.data(), &n, tau.data(), qr.t.data(), &r, 1, 1);
  for (unsigned i = 0; i < qr.r; ++i)
    if (!(std::abs(qr.R(i, i)) > 0.0)) return false;
  return true;
}

// K = Q^T K Q in place for the symmetric matrix k (both triangles): with
// Y = K V, S = V^T Y and W = Y T - V T^T S T / 2, K - V W^T - W V^T.
void project(SquareMatrix& k, const AffineQr& qr) {
  const size_t n = qr.n;
  const unsigned r = qr.r;
  std::vector<double> y(n * r);  // Y(i, c) = K(:, i) . V(:, c), K symmetric
  tbb::parallel_for(size_t{0}, n, [&](size_t i) {
    const double* ki = k.column(i);
    for (unsigned c = 0; c < r; ++c) {
      double s = 0.0;
      for (size_t j = c; j < n; ++j) s += ki[j] * qr.V(j, c);
      y[c * n + i] = s;
    }
  });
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
  tbb::parallel_for(size_t{0}, n, [&](size_t j) {
    double* kj = k.column(j);
    for (unsigned c = 0; c < r; ++c) {
      const double vj = qr.V(j, c), wj = w[c * n + j];
      const double* vc = &qr.v[c * n];
      const double* wc = &w[c * n];
      for (size_t i = 0; i < n; ++i) kj[i] -= vc[i] * wj + wc[i] * vj;
    }
  });
}

// The 1-norm of the symmetric block of k from row and column `first` on:
// its largest column sum, the columns summed side by side.
double one_norm(const SquareMatrix& k, size_t first) {
  return tbb::parallel_reduce(
      tbb::blocked_range<size_t>(first, k.n), 0.0,
      [&](const tbb::blocked_range<size_t>& columns, double largest) {
        for (size_t j = columns.begin(); j != columns.end(); ++j) {
          const double* kj = k.column(j);
          double sum = 0.0;
          for (size_t i = first; i < k.n; ++i) sum += std::abs(kj[i]);
          largest = std::max(largest, sum);
        }
        return largest;
      },
      [](double a, double b) { return std::max(a, b); });
}

}  // namespace

bool fit_null_space(SquareMatrix& k, const FitProblem& problem, FitResult& result) {
  const size_t n = problem.size();
  const unsigned r = problem.basis.rank();
  if (n < r) return false;
  AffineQr qr;
  if (!affine_qr(problem, qr)) return false;
  const double knorm = one_norm(k, 0);
  project(k, qr);

  // A is the trailing block; B21 the first r columns below row r.
  const size_t m = n - r;
  double* a = &k(r, r);
  if (m > 0 && !cholesky_lower(a, m, n)) return false;

  // Each value column and each column of B21 solved alone, side by side.
  const size_t columns = problem.values.size();
  std::vector<std::vector<double>> u(columns, std::vector<double>(n));
  std::vector<std::vector<double>> x(r, std::vector<double>(m));
  tbb::parallel_for(size_t{0}, columns + r, [&](size_t c) {
    if (c < columns) {
      std::vector<double>& y = u[c];
      y = problem.values[c];
      qr.apply(y.data(), true);
      if (m > 0) cholesky_solve(a, m, n, y.data() + r);
    } else {
      const unsigned b = static_cast<unsigned>(c - columns);
      std::copy(&k(r, b), &k(r, b) + m, x[b].begin());
      if (m > 0) cholesky_solve(a, m, n, x[b].data());
    }
  });

  // S = B11 - B21^T A^-1 B21, and K's reciprocal condition estimate from
  // K^-1 = Q [S^-1, -S^-1 X^T; -X S^-1, A^-1 + X S^-1 X^T] Q^T with
  // X = A^-1 B21, in 1-norms.
  vnl_matrix<double> s(r, r);
  double xnorm = 0.0;
  for (unsigned b = 0; b < r; ++b) {
    double column = 0.0;
    for (size_t i = 0; i < m; ++i) column += std::abs(x[b][i]);
    xnorm = std::max(xnorm, column);
    for (unsigned c = 0; c < r; ++c) {
      double sum = 0.0;
      for (size_t i = 0; i < m; ++i) sum += k(r + i, c) * x[b][i];
      s(c, b) = k(c, b) - sum;
    }
  }
  const vnl_svd<double> s_svd(s, 0.0);
  const double s_smallest = s_svd.sigma_min();
  if (!(s_smallest > 0.0)) return false;
  const double s_inverse_norm = std::sqrt(static_cast<double>(r)) / s_smallest;
  const double a_inverse_norm = m > 0 ? cholesky_inverse_norm(a, m, n) : 0.0;
  const double k_inverse_norm = s_inverse_norm * (1.0 + xnorm) * (1.0 + xnorm) + a_inverse_norm;
  const double rcond_k = 1.0 / (knorm * k_inverse_norm);
  if (!(rcond_k >= kMinReciprocalCondition)) return false;

  // w = Q [0; u] and R c = (Q^T Y)_1 - B12 u, in the basis; a = E c.
  vnl_matrix<double> coefficients(r, static_cast<unsigned>(columns));
  result.weights.assign(columns, std::vector<double>());
  for (size_t c = 0; c < columns; ++c) {
    std::vector<double>& y = u[c];
    double rhs[3];
    for (unsigned b = 0; b < r; ++b) {
      double sum = 0.0;
      for (size_t i = 0; i < m; ++i) sum += k(r + i, b) * y[r + i];
      rhs[b] = y[b] - sum;
    }
    for (unsigned b = r; b-- > 0;) {
      double v = rhs[b];
      for (unsigned j = b + 1; j < r; ++j)
        v -= qr.R(b, j) * coefficients(j, static_cast<unsigned>(c));
      coefficients(b, static_cast<unsigned>(c)) = v / qr.R(b, b);
    }
    std::fill(y.begin(), y.begin() + r, 0.0);
    qr.apply(y.data(), false);
    result.weights[c] = std::move(y);
  }
  result.affine = problem.basis.to_affine * coefficients;
  return true;
}

}  // namespace Zy::Math
