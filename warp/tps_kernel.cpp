// The portable basis sums and the run-time choice of variant.
#include "warp/tps_kernel.h"

#include "warp/thin_plate_spline.h"

namespace Zy::Math::Kernel {

namespace portable {

namespace {

double squared_distance(const Vector3& p, float qx, float qy) {
  return ThinPlateSplineRBF::squared_distance(qx, qy, p.x, p.y);
}

// w * e * ln e, multiplied in that order; nothing where e is exactly 0.
double term(double w, double e) {
  return e == 0.0 ? 0.0 : w * e * std::log(e);
}

}  // namespace

double basis_sum(const Vector3* p, const double* w, size_t n, float qx, float qy) {
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += term(w[i], squared_distance(p[i], qx, qy));
  return sum;
}

void basis_sum_pair(const Vector3* px, const double* wx, const Vector3* py, const double* wy,
                    size_t n, float qx, float qy, double out[2]) {
  double sx = 0.0, sy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double ex = squared_distance(px[i], qx, qy);
    const double ey = squared_distance(py[i], qx, qy);
    if (ex != 0.0) {
      const double ln = std::log(ex);
      sx += wx[i] * ex * ln;
      sy += ey == ex ? wy[i] * ex * ln : term(wy[i], ey);
    } else {
      sy += term(wy[i], ey);
    }
  }
  out[0] = sx;
  out[1] = sy;
}

void basis_sum_pair2(const Vector3* px, const double* wx, const Vector3* py, const double* wy,
                     size_t n, const float q[4], double out[4]) {
  basis_sum_pair(px, wx, py, wy, n, q[0], q[1], out);
  basis_sum_pair(px, wx, py, wy, n, q[2], q[3], out + 2);
}

}  // namespace portable

#ifdef MORVANE_AVX2_KERNEL
bool avx2_supported() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

double basis_sum(const Vector3* p, const double* w, size_t n, float qx, float qy) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum(p, w, n, qx, qy);
#endif
  return portable::basis_sum(p, w, n, qx, qy);
}

void basis_sum_pair(const Vector3* px, const double* wx, const Vector3* py, const double* wy,
                    size_t n, float qx, float qy, double out[2]) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum_pair(px, wx, py, wy, n, qx, qy, out);
#endif
  portable::basis_sum_pair(px, wx, py, wy, n, qx, qy, out);
}

void basis_sum_pair2(const Vector3* px, const double* wx, const Vector3* py, const double* wy,
                     size_t n, const float q[4], double out[4]) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum_pair2(px, wx, py, wy, n, q, out);
#endif
  portable::basis_sum_pair2(px, wx, py, wy, n, q, out);
}

void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, float qx,
                      float qy, double out[2]) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum_shared(p, wx, wy, n, qx, qy, out);
#endif
  portable::basis_sum_pair(p, wx, p, wy, n, qx, qy, out);
}

void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const float q[4], double out[4]) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum_shared2(p, wx, wy, n, q, out);
#endif
  portable::basis_sum_pair2(p, wx, p, wy, n, q, out);
}

}  // namespace Zy::Math::Kernel
