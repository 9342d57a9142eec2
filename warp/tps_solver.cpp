// The thin-plate solve of splines that share their positions.
//
// The bordered system [K P; P^T 0] [w; a] = [Y; 0] is solved by eliminating
// the affine part first, with the kernel inverted through its spectrum:
// K = Q diag(l) Q^T is symmetric, so its singular values are |l|. A value
// that comes out exactly zero would be left out of the pseudo-inverse, but
// it also makes the rank fall short of n, which fails the fit; so a
// successful fit inverts every eigenvalue, however small:
// Kinv = Q diag(1/l) Q^T. Then M = P^T Kinv P (3 x 3, pseudo-inverted
// through vnl_svd so that collinear positions still fit), a = Minv P^T Kinv Y
// and w = Kinv (Y - P a). Everything is applied in the eigenbasis (Q^T P,
// Q^T Y), so Kinv is never formed and every value column costs only two more
// matrix-vector products.
#include "warp/tps_solver.h"

#include <cmath>
#include <vector>

#include <cblas.h>
#include <vnl/algo/vnl_svd.h>

extern "C" {
// LAPACK's symmetric eigensolver (divide and conquer).
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             size_t jobz_len, size_t uplo_len);
}

namespace Zy::Math {

namespace {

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

// Runs OpenBLAS on the calling thread only while it lives. The fit runs
// during validation, right before the row engine's workers start: OpenBLAS
// threads woken for the decomposition would keep spinning next to them.
class SingleThreadedBlas {
 public:
  SingleThreadedBlas() : previous_(openblas_get_num_threads()) { openblas_set_num_threads(1); }
  ~SingleThreadedBlas() { openblas_set_num_threads(previous_); }
  SingleThreadedBlas(const SingleThreadedBlas&) = delete;
  SingleThreadedBlas& operator=(const SingleThreadedBlas&) = delete;

 private:
  int previous_;
};

// All eigenvalues (ascending) of the symmetric matrix whose lower triangle
// is in `a`, which is overwritten by the eigenvectors (as columns).
bool eigen_decompose(int n, std::vector<double>& a, std::vector<double>& lambda) {
  lambda.assign(n, 0.0);
  const SingleThreadedBlas one_thread;
  int info = 0, lwork = -1, liwork = -1, iwork_size = 0;
  double work_size = 0.0;
  dsyevd_("V", "L", &n, a.data(), &n, lambda.data(), &work_size, &lwork, &iwork_size, &liwork,
          &info, 1, 1);
  if (info != 0) return false;
  lwork = static_cast<int>(work_size);
  liwork = iwork_size;
  std::vector<double> work(lwork);
  std::vector<int> iwork(liwork);
  dsyevd_("V", "L", &n, a.data(), &n, lambda.data(), work.data(), &lwork, iwork.data(), &liwork,
          &info, 1, 1);
  return info == 0;
}

}  // namespace

bool fit_shared_positions(Spline* const* splines, size_t count) {
  const std::vector<Zy::Image::Vector3>& p = splines[0]->points;
  const size_t n = p.size();
  if (n == 0 || count == 0) return false;

  std::vector<double> q, lambda;  // q: the kernel, then its eigenvectors
  if (!build_kernel(p, q)) return false;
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
  vnl_matrix<double> m(3, 3, 0.0), b(3, count, 0.0);
  for (size_t j = 0; j < n; ++j) {
    const double* tj = &t[j * cols];
    for (int r = 0; r < 3; ++r) {
      const double left = tj[r] * inv[j];
      for (int c = 0; c < 3; ++c) m(r, c) += left * tj[c];
      for (size_t s = 0; s < count; ++s) b(r, s) += left * tj[3 + s];
    }
  }
  const vnl_matrix<double> affine = vnl_svd<double>(m, 0.0).pinverse() * b;

  // w = Q diag(1/l) (Q^T Y - Q^T P a), accumulated one column of Q at a time.
  std::vector<double> w(n * count, 0.0);
  for (size_t j = 0; j < n; ++j) {
    const double* tj = &t[j * cols];
    const double* qj = &q[j * n];
    for (size_t s = 0; s < count; ++s) {
      const double r =
          (tj[3 + s] - (tj[0] * affine(0, s) + tj[1] * affine(1, s) + tj[2] * affine(2, s))) *
          inv[j];
      double* ws = &w[s * n];
      for (size_t i = 0; i < n; ++i) ws[i] += qj[i] * r;
    }
  }

  for (size_t s = 0; s < count; ++s) {
    Spline& spline = *splines[s];
    spline.weights.set_size(static_cast<unsigned>(n), 1);
    for (size_t i = 0; i < n; ++i) spline.weights(static_cast<unsigned>(i), 0) = w[s * n + i];
    for (unsigned r = 0; r < 3; ++r) spline.affine(r, 0) = affine(r, s);
  }
  return true;
}

}  // namespace Zy::Math
