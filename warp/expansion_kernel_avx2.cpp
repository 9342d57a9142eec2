// SPDX-License-Identifier: Apache-2.0
// The expansion sums with AVX2 and fused multiply-adds. At one position the
// four polynomials take a lane each; at four positions of a row a position
// takes a lane and the four polynomials' Horner chains run side by side,
// keeping both multiply units busy where one position's chains wait on each
// other. Every lane computes the same fused steps in the same order, so a
// position's bits do not depend on how the lanes were filled. Built with
// AVX2 and FMA enabled; only called after the run-time check.
#include <immintrin.h>

#include "warp/expansion_kernel.h"

namespace Zy::Math::ExpansionKernel::avx2 {

namespace {

// One Horner step, A <- A s + c in complex numbers:
// re' = re x - (im y - c_re), im' = re y + (im x + c_im).
[[gnu::always_inline]] inline void step(__m256d& re, __m256d& im, __m256d x, __m256d y,
                                        __m256d c_re, __m256d c_im) {
  const __m256d r = _mm256_fmadd_pd(re, x, _mm256_fnmadd_pd(im, y, c_re));
  im = _mm256_fmadd_pd(re, y, _mm256_fmadd_pd(im, x, c_im));
  re = r;
}

// 2 ((x Re A + y Im A) + Re B).
[[gnu::always_inline]] inline __m256d result(__m256d x, __m256d y, __m256d re_a, __m256d im_a,
                                             __m256d re_b) {
  return _mm256_mul_pd(_mm256_set1_pd(2.0),
                       _mm256_add_pd(_mm256_fmadd_pd(x, re_a, _mm256_mul_pd(y, im_a)), re_b));
}

}  // namespace

void evaluate(const double* c, unsigned degree, double sx, double sy, double out[2]) {
  const __m256d x = _mm256_set1_pd(sx), y = _mm256_set1_pd(sy);
  const double* t = c + 8 * degree;
  __m256d re = _mm256_loadu_pd(t), im = _mm256_loadu_pd(t + 4);  // lanes Ax, Bx, Ay, By
  for (unsigned k = degree; k-- > 0;) {
    t -= 8;
    step(re, im, x, y, _mm256_loadu_pd(t), _mm256_loadu_pd(t + 4));
  }
  // Lanes 0 and 2 are the A polynomials, 1 and 3 the B ones.
  const __m256d re_b = _mm256_permute_pd(re, 0x5);  // Bx Ax By Ay
  alignas(32) double v[4];
  _mm256_store_pd(v, result(x, y, re, im, re_b));
  out[0] = v[0];
  out[1] = v[2];
}

void evaluate4(const double* c, unsigned degree, const double sx[4], double sy, double out[8]) {
  const __m256d x = _mm256_loadu_pd(sx), y = _mm256_set1_pd(sy);
  const double* t = c + 8 * degree;
  __m256d re[4], im[4];
  for (int i = 0; i < 4; ++i) re[i] = _mm256_set1_pd(t[i]), im[i] = _mm256_set1_pd(t[4 + i]);
  for (unsigned k = degree; k-- > 0;) {
    t -= 8;
    for (int i = 0; i < 4; ++i)
      step(re[i], im[i], x, y, _mm256_set1_pd(t[i]), _mm256_set1_pd(t[4 + i]));
  }
  const __m256d vx = result(x, y, re[0], im[0], re[1]);
  const __m256d vy = result(x, y, re[2], im[2], re[3]);
  // Interleave: x0 y0 x1 y1 | x2 y2 x3 y3.
  const __m256d lo = _mm256_unpacklo_pd(vx, vy), hi = _mm256_unpackhi_pd(vx, vy);
  _mm256_storeu_pd(out, _mm256_permute2f128_pd(lo, hi, 0x20));
  _mm256_storeu_pd(out + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
}

}  // namespace Zy::Math::ExpansionKernel::avx2
