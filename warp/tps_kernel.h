// SPDX-License-Identifier: Apache-2.0
// Sums of weighted radial basis terms at one query position: the inner loop
// of every spline evaluation. A vectorised variant (AVX2 and FMA, with a
// logarithm within 1 ulp) is chosen at run time where the processor has it;
// the portable variant uses std::log. Both add w * e * ln e for every term
// whose squared distance e is not exactly zero, and never read past `n`
// points or weights.
#pragma once

#include <cstddef>

#include "Zy/Image/Vector3.h"

namespace Zy::Math::Kernel {

using Zy::Image::Vector3;

// sum over i < n of w[i] * U(e(q, p[i])).
double basis_sum(const Vector3* p, const double* w, size_t n, float qx, float qy);

// Two such sums over one point list, with two weight lists (the two
// displacement splines of a warp share their positions): one logarithm
// serves both. Each result is bit-identical to basis_sum of its own weights.
void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, float qx,
                      float qy, double out[2]);

// basis_sum_shared at two query positions (q[0], q[1]) and (q[2], q[3]):
// out[0..1] for the first, out[2..3] for the second, each bit-identical to
// its own basis_sum_shared. The two chains of logarithms are independent, so
// running them side by side keeps the pipeline busy where one alone waits.
void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const float q[4], double out[4]);

// The variants behind the dispatch, exposed so that both can be tested.
namespace portable {
double basis_sum(const Vector3* p, const double* w, size_t n, float qx, float qy);
void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, float qx,
                      float qy, double out[2]);
void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const float q[4], double out[4]);
}  // namespace portable

#ifdef MORVANE_AVX2_KERNEL
bool avx2_supported();
namespace avx2 {
double basis_sum(const Vector3* p, const double* w, size_t n, float qx, float qy);
void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, float qx,
                      float qy, double out[2]);
void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const float q[4], double out[4]);
}  // namespace avx2
#endif

}  // namespace Zy::Math::Kernel
