// SPDX-License-Identifier: Apache-2.0
// The basis sums eight points at a time: squared distances in double, their
// natural logarithm, fused multiply-adds into eight partial sums. Built with
// AVX2 and FMA enabled; only called after the run-time check.
//
// The loops are software-pipelined: each iteration loads the next block's
// positions and forms its squared distances before it takes the logarithms
// of the current one. The logarithm chain is long and the processor retires
// in order, so without this the instruction window fills with work waiting
// on it (same arithmetic, same order of sums, 10-20% faster).
//
// The logarithm is our own: the classic reduction s = f / (2 + f) with the
// degree-14 minimax polynomial in s and the order of the final sums of the
// freely distributable fdlibm log, which stays within 1 ulp of the correctly
// rounded logarithm, with no table and no special-case branch. Library
// logarithms of that accuracy cost about three times as much here and would
// not meet the per-pixel budget.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "warp/tps_kernel.h"

namespace Zy::Math::Kernel::avx2 {

namespace {

// x and y of eight consecutive points (24 floats): six loads, four shuffles.
[[gnu::always_inline]] inline void load_xy(const Vector3* p, __m256& x, __m256& y) {
  const float* f = &p->x;
  const __m256 m03 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f)),
                                          _mm_loadu_ps(f + 12), 1);  // x0 y0 z0 x1 | x4 y4 z4 x5
  const __m256 m14 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 4)),
                                          _mm_loadu_ps(f + 16), 1);  // y1 z1 x2 y2 | y5 z5 x6 y6
  const __m256 m25 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 8)),
                                          _mm_loadu_ps(f + 20), 1);  // z2 x3 y3 z3 | z6 x7 y7 z7
  const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3 | ...
  const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1 | ...
  x = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
  y = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
}

// The squared distances of eight points from the query, as two halves of
// four in double: (qy - y)^2 + (qx - x)^2, y term first, without fused
// multiply-adds, as ThinPlateSplineRBF forms them.
struct Distance8 {
  __m256d lo, hi;
};

[[gnu::always_inline]] inline __m256d squared_distance4(__m256d qx, __m256d qy, __m128 x,
                                                        __m128 y) {
  const __m256d dx = _mm256_sub_pd(qx, _mm256_cvtps_pd(x));
  const __m256d dy = _mm256_sub_pd(qy, _mm256_cvtps_pd(y));
  return _mm256_add_pd(_mm256_mul_pd(dy, dy), _mm256_mul_pd(dx, dx));
}

[[gnu::always_inline]] inline Distance8 squared_distance(__m256d qx, __m256d qy, __m256 x,
                                                         __m256 y) {
  return {squared_distance4(qx, qy, _mm256_castps256_ps128(x), _mm256_castps256_ps128(y)),
          squared_distance4(qx, qy, _mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1))};
}

[[gnu::always_inline]] inline Distance8 squared_distance(__m256d qx, __m256d qy, const Vector3* p) {
  __m256 x, y;
  load_xy(p, x, y);
  return squared_distance(qx, qy, x, y);
}

// ln of four non-negative doubles. The exponent and mantissa split on the
// double bits takes every normal double; zero gives a finite value and
// infinity a positive one, so w * e * ln e comes out as 0 and as infinity
// there, and NaN stays NaN. (A subnormal squared distance, two positions
// closer than 1e-154, gets a wrong logarithm, but its term is below 1e-300.)
[[gnu::always_inline]] inline __m256d log4(__m256d e) {
  // e = 2^k * m with m in [sqrt(1/2), sqrt(2)).
  const __m256i u =
      _mm256_add_epi64(_mm256_castpd_si256(e), _mm256_set1_epi64x(0x00095f6200000000));
  const __m256d dk =
      _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(u, 52),
                                                        _mm256_set1_epi64x(0x4330000000000000))),
                    _mm256_set1_pd(4503599627371519.0));  // 2^52 + 1023
  const __m256d m = _mm256_castsi256_pd(
      _mm256_add_epi64(_mm256_and_si256(u, _mm256_set1_epi64x(0x000fffffffffffff)),
                       _mm256_set1_epi64x(0x3fe6a09e00000000)));
  const __m256d f = _mm256_sub_pd(m, _mm256_set1_pd(1.0));                    // exact
  const __m256d s = _mm256_div_pd(f, _mm256_add_pd(m, _mm256_set1_pd(1.0)));  // f / (2 + f)
  const __m256d z = _mm256_mul_pd(s, s);
  const __m256d w = _mm256_mul_pd(z, z);
  // r = z (Lg1 + w (Lg3 + w (Lg5 + w Lg7))) + w (Lg2 + w (Lg4 + w Lg6)), split so
  // that the two halves run side by side.
  const __m256d w2 = _mm256_mul_pd(w, w);
  const __m256d odd = _mm256_fmadd_pd(w2,
                                      _mm256_fmadd_pd(w, _mm256_set1_pd(1.479819860511658591e-01),
                                                      _mm256_set1_pd(1.818357216161805012e-01)),
                                      _mm256_fmadd_pd(w, _mm256_set1_pd(2.857142874366239149e-01),
                                                      _mm256_set1_pd(6.666666666666735130e-01)));
  const __m256d even = _mm256_fmadd_pd(w2, _mm256_set1_pd(1.531383769920937332e-01),
                                       _mm256_fmadd_pd(w, _mm256_set1_pd(2.222219843214978396e-01),
                                                       _mm256_set1_pd(3.999999999940941908e-01)));
  const __m256d r = _mm256_fmadd_pd(z, odd, _mm256_mul_pd(w, even));
  const __m256d hfsq = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), f), f);
  // ((s (hfsq + r) + k ln2_lo) - hfsq + f) + k ln2_hi, ln 2 split in two so
  // that k ln2_hi is exact.
  const __m256d low = _mm256_fmadd_pd(
      s, _mm256_add_pd(hfsq, r), _mm256_mul_pd(dk, _mm256_set1_pd(1.90821492927058770002e-10)));
  return _mm256_fmadd_pd(dk, _mm256_set1_pd(6.93147180369123816490e-01),
                         _mm256_add_pd(_mm256_sub_pd(low, hfsq), f));
}

// Eight squared distances as two halves of four with their logarithms.
struct Basis8 {
  __m256d e_lo, e_hi, ln_lo, ln_hi;
};

[[gnu::always_inline]] inline Basis8 basis(const Distance8& e) {
  return {e.lo, e.hi, log4(e.lo), log4(e.hi)};
}

// Eight partial sums of w * e * ln e, multiplied in that order. A zero
// distance adds w * 0 times a finite logarithm, that is nothing.
struct Sum8 {
  __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();

  void add(const double* w, const Basis8& b) {
    lo = _mm256_fmadd_pd(_mm256_mul_pd(_mm256_loadu_pd(w), b.e_lo), b.ln_lo, lo);
    hi = _mm256_fmadd_pd(_mm256_mul_pd(_mm256_loadu_pd(w + 4), b.e_hi), b.ln_hi, hi);
  }
  double total() const {
    alignas(32) double l[8];
    _mm256_store_pd(l, lo);
    _mm256_store_pd(l + 4, hi);
    return ((l[0] + l[4]) + (l[1] + l[5])) + ((l[2] + l[6]) + (l[3] + l[7]));
  }
};

// The last n % 8 points, padded to a block with zero weights whose squared
// distances are set to exactly 0, so that the tail runs through the same
// arithmetic and the padding adds nothing wherever the query lies.
struct Tail {
  Vector3 p[8];
  double w[8] = {};
  __m256d keep_lo, keep_hi;  // all bits set in the lanes of real points

  Tail(const Vector3* points, size_t count) {
    alignas(32) int64_t keep[8];
    for (size_t i = 0; i < 8; ++i) {
      p[i] = i < count ? points[i] : Vector3(0.0f, 0.0f, 0.0f);
      keep[i] = i < count ? -1 : 0;
    }
    keep_lo = _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(keep)));
    keep_hi = _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(keep + 4)));
  }
  Tail(const Vector3* points, const double* weights, size_t count) : Tail(points, count) {
    for (size_t i = 0; i < count; ++i) w[i] = weights[i];
  }
  Distance8 squared_distance(__m256d qx, __m256d qy) const {
    const Distance8 e = avx2::squared_distance(qx, qy, p);
    return {_mm256_and_pd(e.lo, keep_lo), _mm256_and_pd(e.hi, keep_hi)};
  }
};

}  // namespace

double basis_sum(const Vector3* p, const double* w, size_t n, double qx, double qy) {
  const __m256d vx = _mm256_set1_pd(qx), vy = _mm256_set1_pd(qy);
  Sum8 sum;
  const size_t full = n & ~size_t{7};
  if (full > 0) {
    Distance8 e = squared_distance(vx, vy, p);
    for (size_t i = 8; i < full; i += 8) {
      const Distance8 next = squared_distance(vx, vy, p + i);
      sum.add(w + i - 8, basis(e));
      e = next;
    }
    sum.add(w + full - 8, basis(e));
  }
  if (full < n) {
    const Tail t(p + full, w + full, n - full);
    sum.add(t.w, basis(t.squared_distance(vx, vy)));
  }
  return sum.total();
}

void basis_sum_shared(const Vector3* p, const double* wx, const double* wy, size_t n, double qx,
                      double qy, double out[2]) {
  const __m256d vx = _mm256_set1_pd(qx), vy = _mm256_set1_pd(qy);
  Sum8 sx, sy;
  const size_t full = n & ~size_t{7};
  if (full > 0) {
    Distance8 e = squared_distance(vx, vy, p);
    for (size_t i = 8; i < full; i += 8) {
      const Distance8 next = squared_distance(vx, vy, p + i);
      const Basis8 u = basis(e);
      sx.add(wx + i - 8, u);
      sy.add(wy + i - 8, u);
      e = next;
    }
    const Basis8 u = basis(e);
    sx.add(wx + full - 8, u);
    sy.add(wy + full - 8, u);
  }
  if (full < n) {
    const Tail tx(p + full, wx + full, n - full);
    const Tail ty(p + full, wy + full, n - full);
    const Basis8 u = basis(tx.squared_distance(vx, vy));
    sx.add(tx.w, u);
    sy.add(ty.w, u);
  }
  out[0] = sx.total();
  out[1] = sy.total();
}

void basis_sum_shared2(const Vector3* p, const double* wx, const double* wy, size_t n,
                       const double q[4], double out[4]) {
  const __m256d ax = _mm256_set1_pd(q[0]), ay = _mm256_set1_pd(q[1]);
  const __m256d bx = _mm256_set1_pd(q[2]), by = _mm256_set1_pd(q[3]);
  Sum8 sax, say, sbx, sby;
  const size_t full = n & ~size_t{7};
  const auto add = [&](size_t i, const Distance8& ea, const Distance8& eb) {
    const Basis8 a = basis(ea);
    const Basis8 b = basis(eb);
    sax.add(wx + i, a);
    say.add(wy + i, a);
    sbx.add(wx + i, b);
    sby.add(wy + i, b);
  };
  if (full > 0) {
    __m256 x, y;
    load_xy(p, x, y);
    Distance8 ea = squared_distance(ax, ay, x, y), eb = squared_distance(bx, by, x, y);
    for (size_t i = 8; i < full; i += 8) {
      load_xy(p + i, x, y);
      const Distance8 next_a = squared_distance(ax, ay, x, y);
      const Distance8 next_b = squared_distance(bx, by, x, y);
      add(i - 8, ea, eb);
      ea = next_a;
      eb = next_b;
    }
    add(full - 8, ea, eb);
  }
  if (full < n) {
    const size_t rest = n - full;
    const Tail tx(p + full, wx + full, rest);
    const Tail ty(p + full, wy + full, rest);
    const Basis8 a = basis(tx.squared_distance(ax, ay));
    const Basis8 b = basis(tx.squared_distance(bx, by));
    sax.add(tx.w, a);
    say.add(ty.w, a);
    sbx.add(tx.w, b);
    sby.add(ty.w, b);
  }
  out[0] = sax.total();
  out[1] = say.total();
  out[2] = sbx.total();
  out[3] = sby.total();
}

void basis_row(const Vector3* p, size_t n, double qx, double qy, double* out) {
  const __m256d vx = _mm256_set1_pd(qx), vy = _mm256_set1_pd(qy);
  // e * ln e, and 0 where e is 0 (where the logarithm is finite, so the
  // product is 0 already).
  const auto store = [](double* to, const Basis8& b) {
    _mm256_storeu_pd(to, _mm256_mul_pd(b.e_lo, b.ln_lo));
    _mm256_storeu_pd(to + 4, _mm256_mul_pd(b.e_hi, b.ln_hi));
  };
  const size_t full = n & ~size_t{7};
  for (size_t i = 0; i < full; i += 8) store(out + i, basis(squared_distance(vx, vy, p + i)));
  if (full < n) {
    const Tail t(p + full, n - full);
    double row[8];
    store(row, basis(t.squared_distance(vx, vy)));
    for (size_t i = full; i < n; ++i) out[i] = row[i - full];
  }
}

void tile_product(const TileProduct& t) {
  const size_t full = t.nb & ~size_t{7};
  for (size_t c = 0; c < t.columns; ++c)
    if (t.above) std::fill(t.above[c], t.above[c] + t.nb, 0.0);
  const Tail tail(t.b + full, t.nb - full);
  for (size_t r = 0; r < t.na; ++r) {
    const __m256d qx = _mm256_set1_pd(t.a[r].x), qy = _mm256_set1_pd(t.a[r].y);
    // Two columns at most at once: their partial sums stay in registers.
    for (size_t c0 = 0; c0 < t.columns; c0 += 2) {
      const size_t cn = std::min<size_t>(2, t.columns - c0);
      __m256d below_lo[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
      __m256d below_hi[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
      __m256d vr[2];
      for (size_t c = 0; c < cn; ++c) vr[c] = _mm256_set1_pd(t.va[c0 + c][r]);
      const auto block = [&](size_t s, const Distance8& e, size_t count) {
        const Basis8 b = basis(e);
        const __m256d u_lo = _mm256_mul_pd(b.e_lo, b.ln_lo), u_hi = _mm256_mul_pd(b.e_hi, b.ln_hi);
        for (size_t c = 0; c < cn; ++c) {
          alignas(32) double vb[8] = {}, above[8] = {};
          const double* vbs = t.vb[c0 + c] + s;
          const bool whole = count == 8;
          if (!whole) std::copy(vbs, vbs + count, vb);
          below_lo[c] =
              _mm256_fmadd_pd(u_lo, whole ? _mm256_loadu_pd(vbs) : _mm256_load_pd(vb), below_lo[c]);
          below_hi[c] = _mm256_fmadd_pd(
              u_hi, whole ? _mm256_loadu_pd(vbs + 4) : _mm256_load_pd(vb + 4), below_hi[c]);
          if (!t.above) continue;
          double* as = t.above[c0 + c] + s;
          if (whole) {
            _mm256_storeu_pd(as, _mm256_fmadd_pd(u_lo, vr[c], _mm256_loadu_pd(as)));
            _mm256_storeu_pd(as + 4, _mm256_fmadd_pd(u_hi, vr[c], _mm256_loadu_pd(as + 4)));
          } else {
            std::copy(as, as + count, above);
            _mm256_store_pd(above, _mm256_fmadd_pd(u_lo, vr[c], _mm256_load_pd(above)));
            _mm256_store_pd(above + 4, _mm256_fmadd_pd(u_hi, vr[c], _mm256_load_pd(above + 4)));
            std::copy(above, above + count, as);
          }
        }
      };
      for (size_t s = 0; s < full; s += 8) block(s, squared_distance(qx, qy, t.b + s), 8);
      if (full < t.nb) block(full, tail.squared_distance(qx, qy), t.nb - full);
      for (size_t c = 0; c < cn; ++c) {
        alignas(32) double l[8];
        _mm256_store_pd(l, below_lo[c]);
        _mm256_store_pd(l + 4, below_hi[c]);
        t.below[c0 + c][r] = ((l[0] + l[4]) + (l[1] + l[5])) + ((l[2] + l[6]) + (l[3] + l[7]));
      }
    }
  }
}

}  // namespace Zy::Math::Kernel::avx2
