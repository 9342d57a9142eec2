// SPDX-License-Identifier: Apache-2.0
// Sums of weighted radial basis terms at one query position: the inner loop
// of every literal spline evaluation, of the near part of the fast one and
// of the fit's kernel. A vectorised variant (AVX2 and FMA, with a logarithm
// within 1 ulp) is chosen at run time where the processor has it; the
// portable variant uses std::log. Both form each squared distance e in
// double as ThinPlateSplineRBF does, add w * e * ln e for every term whose e
// is not exactly zero, and never read past `n` points or weights.
#pragma once

#include <cstddef>

#include "Zy/Image/Vector3.h"

namespace Zy::Math::Kernel {

using Zy::Image::Vector3;

// sum over i < n of w[i] * U(e(q, p[i])).
double basis_sum(const Vector3* p, const double* w, size_t n, double qx, double qy);

// Two such sums over one point list, with two weight lists (the two
// displacement splines of a warp share their positions): one logarithm
// serves both. Each result is bit-identical to basis_sum of its own weights.
void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, double qx,
                      double qy, double out[2]);

// basis_sum_shared at two query positions (q[0], q[1]) and (q[2], q[3]):
// out[0..1] for the first, out[2..3] for the second, each bit-identical to
// its own basis_sum_shared. The two chains of logarithms are independent, so
// running them side by side keeps the pipeline busy where one alone waits.
void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const double q[4], double out[4]);

// out[i] = U(e(q, p[i])) = e * ln e for i < n (0 where e is 0): one row of
// the fit's kernel matrix, with the same e and logarithm as the sums.
void basis_row(const Vector3* p, size_t n, double qx, double qy, double* out);

// A tile of the fit's kernel products: for the points a[0..na) and
// b[0..nb) and each column c < columns,
//   below[c][r] = sum over s of U(e(a[r], b[s])) vb[c][s]
// and, when `above` is not null,
//   above[c][s] = sum over r of U(e(a[r], b[s])) va[c][r],
// each kernel value formed once for both. Sums run in a fixed order, so the
// numbers depend on nothing but the arguments (and the variant).
struct TileProduct {
  const Vector3* a;
  size_t na;
  const Vector3* b;
  size_t nb;
  size_t columns;
  const double* const* va;
  const double* const* vb;
  double* const* below;
  double* const* above;
};
void tile_product(const TileProduct& t);

// The variants behind the dispatch, exposed so that both can be tested.
namespace portable {
double basis_sum(const Vector3* p, const double* w, size_t n, double qx, double qy);
void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, double qx,
                      double qy, double out[2]);
void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const double q[4], double out[4]);
void basis_row(const Vector3* p, size_t n, double qx, double qy, double* out);
void tile_product(const TileProduct& t);
}  // namespace portable

#ifdef MORVANE_AVX2_KERNEL
bool avx2_supported();
namespace avx2 {
double basis_sum(const Vector3* p, const double* w, size_t n, double qx, double qy);
void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, double qx,
                      double qy, double out[2]);
void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const double q[4], double out[4]);
void basis_row(const Vector3* p, size_t n, double qx, double qy, double* out);
void tile_product(const TileProduct& t);
}  // namespace avx2
#endif

}  // namespace Zy::Math::Kernel
