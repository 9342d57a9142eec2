// SPDX-License-Identifier: Apache-2.0
// The portable basis sums and the run-time choice of variant.
#include "warp/tps_kernel.h"

#include <algorithm>

#include "warp/thin_plate_spline.h"

namespace Zy::Math::Kernel {

namespace portable {

namespace {

// Only x and y of the point enter; its z is ignored.
double squared_distance(const Vector3& p, double qx, double qy) {
  return ThinPlateSplineRBF::squared_distance(qx, qy, p.x, p.y);
}

// w * e * ln e, multiplied in that order; nothing where e is exactly 0.
double term(double w, double e) {
  // Without the test, e = 0 would give 0 times minus infinity, a NaN that spoils the whole sum.
  // For w = 2 and e = 4 the term is 2 * 4 * ln 4, about 11.09.
  return e == 0.0 ? 0.0 : w * e * std::log(e);
}

}  // namespace

double basis_sum(const Vector3* p, const double* w, size_t n, double qx, double qy) {
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += term(w[i], squared_distance(p[i], qx, qy));
  return sum;
}

void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, double qx,
                      double qy, double out[2]) {
  double sx = 0.0, sy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double e = squared_distance(p[i], qx, qy);
    // Skipping leaves both sums as they are, just as the 0.0 from term() does in basis_sum.
    if (e == 0.0) continue;
    const double ln = std::log(e);
    // Evaluated as (w * e) * ln, like term(). Sharing a precomputed e * ln would round differently
    // and break the bit-identity with basis_sum.
    sx += wx[i] * e * ln;
    sy += wy[i] * e * ln;
  }
  out[0] = sx;
  out[1] = sy;
}

void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const double q[4], double out[4]) {
  basis_sum_shared(p, wx, wy, n, q[0], q[1], out);
  basis_sum_shared(p, wx, wy, n, q[2], q[3], out + 2);
}

void basis_row(const Vector3* p, size_t n, double qx, double qy, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = ThinPlateSplineRBF::basis(squared_distance(p[i], qx, qy));
}

void tile_product(const TileProduct& t) {
  for (size_t c = 0; c < t.columns; ++c) {
    std::fill(t.below[c], t.below[c] + t.na, 0.0);
    // above has one entry per point of b, so its length is nb, which can differ from na: with 600
    // positions in tiles of 256, tile (2, 0) has na = 88 and nb = 256.
    if (t.above) std::fill(t.above[c], t.above[c] + t.nb, 0.0);
  }
  for (size_t r = 0; r < t.na; ++r) {
    for (size_t s = 0; s < t.nb; ++s) {
      // One value serves both products because U depends only on the distance, so swapping the two
      // points changes nothing.
      const double u = ThinPlateSplineRBF::basis(squared_distance(t.b[s], t.a[r].x, t.a[r].y));
      for (size_t c = 0; c < t.columns; ++c) {
        t.below[c][r] += u * t.vb[c][s];
        if (t.above) t.above[c][s] += u * t.va[c][r];
      }
    }
  }
}

}  // namespace portable

#ifdef MORVANE_AVX2_KERNEL
bool avx2_supported() {
  // Both features are needed, since the AVX2 variant also uses fused multiply-adds.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

// The dispatchers here all use the same test, so one run never mixes variants. That matters
// because the variants group and round their sums differently, and results are bit-identical only
// within one.
double basis_sum(const Vector3* p, const double* w, size_t n, double qx, double qy) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum(p, w, n, qx, qy);
#endif
  return portable::basis_sum(p, w, n, qx, qy);
}

void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, double qx,
                      double qy, double out[2]) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum_shared(p, wx, wy, n, qx, qy, out);
#endif
  portable::basis_sum_shared(p, wx, wy, n, qx, qy, out);
}

void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const double q[4], double out[4]) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_sum_shared2(p, wx, wy, n, q, out);
#endif
  portable::basis_sum_shared2(p, wx, wy, n, q, out);
}

// Either variant overwrites below and above, so callers need not clear them.
void tile_product(const TileProduct& t) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::tile_product(t);
#endif
  portable::tile_product(t);
}

void basis_row(const Vector3* p, size_t n, double qx, double qy, double* out) {
#ifdef MORVANE_AVX2_KERNEL
  if (avx2_supported()) return avx2::basis_row(p, n, qx, qy, out);
#endif
  portable::basis_row(p, n, qx, qy, out);
}

}  // namespace Zy::Math::Kernel
