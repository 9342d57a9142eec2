// SPDX-License-Identifier: Apache-2.0
// The thin-plate solve of splines that share their positions.
//
// The bordered system [K P; P^T 0] [w; a] = [Y; 0] is solved by eliminating
// the affine part first: with X = Kinv [P Y], M = P^T Kinv P (3 x 3,
// pseudo-inverted through vnl_svd so that collinear positions still fit,
// see solve_affine),
// a = Minv P^T Kinv Y and w = Kinv (Y - P a).
//
// Kinv is applied in one of two ways. The fast way factorises K = L D L^T
// (symmetric indefinite, Bunch-Kaufman pivoting: about n^3/3 operations) and
// solves for all columns of [P Y] at once. It is taken only when LAPACK's
// condition estimate says the kernel is well away from singular; then no
// eigenvalue of K can come out exactly zero, so the fit succeeds as the
// spectral way would, with the same numbers up to rounding.
//
// Otherwise the spectral way decides: K = Q diag(l) Q^T is symmetric, so its
// singular values are |l|. A value that comes out exactly zero would be left
// out of the pseudo-inverse, but it also makes the rank fall short of n,
// which fails the fit; so a successful fit inverts every eigenvalue, however
// small: Kinv = Q diag(1/l) Q^T, applied in the eigenbasis (Q^T P, Q^T Y) so
// that it is never formed.
//
// Neither way touches a process-wide library setting, so fits may run on
// several threads at once. How many threads the BLAS library itself uses is
// the host program's choice, made once at start-up.
#include "warp/tps_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vnl/algo/vnl_svd.h>

extern "C" {
// LAPACK: symmetric eigensolver (divide and conquer), symmetric indefinite
// factorisation, its solve and condition estimate, and the symmetric 1-norm.
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             size_t jobz_len, size_t uplo_len);
void dsytrf_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, double* work,
             const int* lwork, int* info, size_t uplo_len);
void dsytrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, size_t uplo_len);
void dsycon_(const char* uplo, const int* n, const double* a, const int* lda, const int* ipiv,
             const double* anorm, double* rcond, double* work, int* iwork, int* info,
             size_t uplo_len);
double dlansy_(const char* norm, const char* uplo, const int* n, const double* a, const int* lda,
               double* work, size_t norm_len, size_t uplo_len);
}

namespace Zy::Math {

namespace {

// The factorised solve is trusted when LAPACK's estimate of the reciprocal
// condition number is at least this. Coincident positions estimate below
// 1e-18 (often near 1e-30) and go to the spectral solve, which decides them
// as it always has. Ordinary warps estimate far above it: samples along
// curves over a frame give about 3e-12 at 800 correspondences and 6e-14 at
// 3200, where the two solves' warps differ by about 1e-7 pixels.
constexpr double kMinReciprocalCondition = 1e-15;

// Lower triangle of the kernel matrix, column-major; false when an entry is
// not finite (a position that is not finite or too far away).
bool build_kernel(const std::vector<Zy::Image::Vector3>& p, std::vector<double>& k) {
  const size_t n = p.size();
  k.assign(n * n, 0.0);
  bool finite = true;
  for (size_t j = 0; j < n; ++j) {
    for (size_t i = j + 1; i < n; ++i) {
      const float e = ThinPlateSplineRBF::squared_distance(p[i].x, p[i].y, p[j].x, p[j].y);
      const double u = ThinPlateSplineRBF::basis(e);
      finite = finite && std::isfinite(u);
      k[j * n + i] = u;
    }
  }
  return finite;
}

// Singular values of the affine system, in centred and scaled coordinates,
// below this fraction of the largest are taken as zero. Positions on one
// line give about 1e-12 there (rounding of the samples and of Kinv); a curve
// bent by one pixel over 800 gives about 1e-4, scattered positions 0.1.
constexpr double kAffineRankTolerance = 1e-9;

// The affine part from the reduced 3 x 3 system M a = B (one column of B per
// spline), through M's pseudo-inverse. Its rank is judged in coordinates
// centred on the positions' mean and scaled to unit RMS distance, where M's
// singular values no longer depend on where in the image the positions lie
// or on the unit. At full rank the solve is the plain one. Below it the
// direction the positions leave undetermined (across a line through all of
// them) is dropped there: the affine part does not change across the line,
// on every machine alike, instead of following rounding noise.
vnl_matrix<double> solve_affine(const vnl_matrix<double>& m, const vnl_matrix<double>& b,
                                const std::vector<Zy::Image::Vector3>& p) {
  double cx = 0.0, cy = 0.0;
  for (const Zy::Image::Vector3& q : p) cx += q.x, cy += q.y;
  cx /= static_cast<double>(p.size());
  cy /= static_cast<double>(p.size());
  double spread = 0.0;
  for (const Zy::Image::Vector3& q : p) spread += (q.x - cx) * (q.x - cx) + (q.y - cy) * (q.y - cy);
  spread = std::sqrt(spread / static_cast<double>(p.size()));
  if (!(spread > 0.0)) spread = 1.0;
  // (1, x, y) T = (1, (x - cx) / spread, (y - cy) / spread).
  vnl_matrix<double> t(3, 3, 0.0);
  t(0, 0) = 1.0;
  t(0, 1) = -cx / spread;
  t(0, 2) = -cy / spread;
  t(1, 1) = t(2, 2) = 1.0 / spread;
  const vnl_matrix<double> normalised = t.transpose() * m * t;
  const vnl_svd<double> judged(normalised, -kAffineRankTolerance);  // negative: relative
  if (judged.rank() == 3) return vnl_svd<double>(m, 0.0).pinverse() * b;
  return t * (judged.pinverse() * (t.transpose() * b));
}

void store(Spline& spline, const double* weights, size_t n, const vnl_matrix<double>& affine,
           unsigned column) {
  spline.weights.set_size(static_cast<unsigned>(n), 1);
  for (size_t i = 0; i < n; ++i) spline.weights(static_cast<unsigned>(i), 0) = weights[i];
  for (unsigned r = 0; r < 3; ++r) spline.affine(r, 0) = affine(r, column);
}

// The factorised way: X = Kinv [P Y] by one factorisation and one solve with
// all columns. False, with no spline changed, when the kernel is not
// clearly non-singular; `k` (the kernel's lower triangle) is overwritten.
bool fit_factorised(std::vector<double>& k, Spline* const* splines, size_t count) {
  const std::vector<Zy::Image::Vector3>& p = splines[0]->points;
  const size_t n = p.size();
  const int ni = static_cast<int>(n);
  const char* lower = "L";
  std::vector<int> ipiv(n);
  int info = 0, lwork = -1;
  double work_size = 0.0;
  dsytrf_(lower, &ni, k.data(), &ni, ipiv.data(), &work_size, &lwork, &info, 1);
  if (info != 0) return false;
  lwork = std::max(1, static_cast<int>(work_size));
  // Also the n entries of the norm and the 2n of the condition estimate.
  std::vector<double> work(std::max<size_t>(static_cast<size_t>(lwork), 2 * n));
  const double anorm = dlansy_("1", lower, &ni, k.data(), &ni, work.data(), 1, 1);
  dsytrf_(lower, &ni, k.data(), &ni, ipiv.data(), work.data(), &lwork, &info, 1);
  if (info != 0) return false;  // an exactly zero pivot
  double rcond = 0.0;
  std::vector<int> iwork(n);
  dsycon_(lower, &ni, k.data(), &ni, ipiv.data(), &anorm, &rcond, work.data(), iwork.data(), &info,
          1);
  if (info != 0 || !(rcond >= kMinReciprocalCondition)) return false;

  // Columns 1, x, y, then each spline's values; solved in place.
  const size_t cols = 3 + count;
  std::vector<double> x(n * cols);
  for (size_t i = 0; i < n; ++i) {
    x[i] = 1.0;
    x[n + i] = p[i].x;
    x[2 * n + i] = p[i].y;
    for (size_t s = 0; s < count; ++s) x[(3 + s) * n + i] = splines[s]->points[i].z;
  }
  // P's three columns in one call and each value column in its own, so that
  // a spline gets the same numbers whether it is fitted alone or with others.
  const int three = 3, one = 1;
  dsytrs_(lower, &ni, &three, k.data(), &ni, ipiv.data(), x.data(), &ni, &info, 1);
  for (size_t s = 0; s < count && info == 0; ++s) {
    dsytrs_(lower, &ni, &one, k.data(), &ni, ipiv.data(), &x[(3 + s) * n], &ni, &info, 1);
  }
  if (info != 0) return false;

  // M = P^T Kinv P and B = P^T Kinv Y; M is symmetric, so only its upper
  // triangle is summed and mirrored.
  vnl_matrix<double> m(3, 3, 0.0), b(3, static_cast<unsigned>(count), 0.0);
  for (unsigned c = 0; c < cols; ++c) {
    const double* xc = &x[c * n];
    for (unsigned r = 0; r < 3 && (c >= 3 || r <= c); ++r) {
      double sum = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const double pr = r == 0 ? 1.0 : r == 1 ? static_cast<double>(p[i].x) : p[i].y;
        sum += pr * xc[i];
      }
      if (c < 3) {
        m(r, c) = m(c, r) = sum;
      } else {
        b(r, c - 3) = sum;
      }
    }
  }
  const vnl_matrix<double> affine = solve_affine(m, b, p);

  // w = Kinv Y - Kinv P a.
  std::vector<double> w(n);
  for (unsigned s = 0; s < count; ++s) {
    const double* xy = &x[(3 + s) * n];
    for (size_t i = 0; i < n; ++i) {
      w[i] = xy[i] - (x[i] * affine(0, s) + x[n + i] * affine(1, s) + x[2 * n + i] * affine(2, s));
    }
    store(*splines[s], w.data(), n, affine, s);
  }
  return true;
}

// All eigenvalues (ascending) of the symmetric matrix whose lower triangle
// is in `a`, which is overwritten by the eigenvectors (as columns).
bool eigen_decompose(int n, std::vector<double>& a, std::vector<double>& lambda) {
  lambda.assign(static_cast<size_t>(n), 0.0);
  int info = 0, lwork = -1, liwork = -1, iwork_size = 0;
  double work_size = 0.0;
  dsyevd_("V", "L", &n, a.data(), &n, lambda.data(), &work_size, &lwork, &iwork_size, &liwork,
          &info, 1, 1);
  if (info != 0) return false;
  lwork = static_cast<int>(work_size);
  liwork = iwork_size;
  std::vector<double> work(static_cast<size_t>(lwork));
  std::vector<int> iwork(static_cast<size_t>(liwork));
  dsyevd_("V", "L", &n, a.data(), &n, lambda.data(), work.data(), &lwork, iwork.data(), &liwork,
          &info, 1, 1);
  return info == 0;
}

// The spectral way, which decides the fits the factorisation does not
// trust; `q` holds the kernel's lower triangle and is overwritten.
bool fit_spectral(std::vector<double>& q, Spline* const* splines, size_t count) {
  const std::vector<Zy::Image::Vector3>& p = splines[0]->points;
  const size_t n = p.size();
  std::vector<double> lambda;  // q becomes the eigenvectors
  if (!eigen_decompose(static_cast<int>(n), q, lambda)) return false;

  // The rank test: a singular value (|eigenvalue|) that is exactly zero.
  std::vector<double> inv(n);
  for (size_t j = 0; j < n; ++j) {
    if (lambda[j] == 0.0 || !std::isfinite(lambda[j])) return false;
    inv[j] = 1.0 / lambda[j];
  }

  // pt = Q^T P (rows (1, x, y)) and yt = Q^T Y, one column of Q at a time.
  const size_t cols = 3 + count;
  std::vector<double> xs(n), ys(n), values(n * count);
  for (size_t i = 0; i < n; ++i) {
    xs[i] = p[i].x;
    ys[i] = p[i].y;
    for (size_t s = 0; s < count; ++s) values[s * n + i] = splines[s]->points[i].z;
  }
  std::vector<double> t(n * cols);  // row j: (Q^T P)(j, 0..2), (Q^T Y)(j, 0..count-1)
  for (size_t j = 0; j < n; ++j) {
    const double* qj = &q[j * n];
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
      s0 += qj[i];
      s1 += qj[i] * xs[i];
      s2 += qj[i] * ys[i];
    }
    double* tj = &t[j * cols];
    tj[0] = s0;
    tj[1] = s1;
    tj[2] = s2;
    for (size_t s = 0; s < count; ++s) {
      const double* v = &values[s * n];
      double sum = 0.0;
      for (size_t i = 0; i < n; ++i) sum += qj[i] * v[i];
      tj[3 + s] = sum;
    }
  }

  // M = P^T Kinv P and B = P^T Kinv Y.
  vnl_matrix<double> m(3, 3, 0.0), b(3, static_cast<unsigned>(count), 0.0);
  for (size_t j = 0; j < n; ++j) {
    const double* tj = &t[j * cols];
    for (unsigned r = 0; r < 3; ++r) {
      const double left = tj[r] * inv[j];
      for (unsigned c = 0; c < 3; ++c) m(r, c) += left * tj[c];
      for (unsigned s = 0; s < count; ++s) b(r, s) += left * tj[3 + s];
    }
  }
  const vnl_matrix<double> affine = solve_affine(m, b, p);

  // w = Q diag(1/l) (Q^T Y - Q^T P a), accumulated one column of Q at a time.
  std::vector<double> w(n * count, 0.0);
  for (size_t j = 0; j < n; ++j) {
    const double* tj = &t[j * cols];
    const double* qj = &q[j * n];
    for (unsigned s = 0; s < count; ++s) {
      const double r =
          (tj[3 + s] - (tj[0] * affine(0, s) + tj[1] * affine(1, s) + tj[2] * affine(2, s))) *
          inv[j];
      double* ws = &w[s * n];
      for (size_t i = 0; i < n; ++i) ws[i] += qj[i] * r;
    }
  }
  for (unsigned s = 0; s < count; ++s) store(*splines[s], &w[s * n], n, affine, s);
  return true;
}

}  // namespace

bool fit_shared_positions(Spline* const* splines, size_t count) {
  const std::vector<Zy::Image::Vector3>& p = splines[0]->points;
  if (p.empty() || count == 0) return false;
  std::vector<double> k;
  if (!build_kernel(p, k)) return false;
  if (fit_factorised(k, splines, count)) return true;
  build_kernel(p, k);  // the factorisation overwrote it
  return fit_spectral(k, splines, count);
}

}  // namespace Zy::Math
