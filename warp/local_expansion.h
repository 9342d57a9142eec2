// SPDX-License-Identifier: Apache-2.0
// The far part of the two radial sums of a spline pair over one disc, as
// polynomials in the position (Beatson and Newsam's expansion of r^2 ln r^2
// in complex variables).
//
// With z a position as a complex number, a source t and e = |z - t|^2,
//   e ln e = 2 Re[(conj(z) - conj(t)) (z - t) Log(z - t)],
// whatever branch of Log is taken. About a centre c, with a = c - t and
// zeta = z - c, the product (a + zeta) Log(a + zeta) has the Taylor series
//   a ln|a| + (ln|a| + 1) zeta + sum over k >= 2 of a (-zeta / a)^k / (k (k - 1))
// (ln|a| for Log a: the imaginary part it leaves out adds i arg(a) e, which
// has no real part), converging for |zeta| < |a|. Summed over the sources
// with their weights, the sum of a spline is
//   2 Re[conj(zeta) A(zeta) + B(zeta)],
// A and B polynomials, kept here in the scaled variable s = zeta / r for a
// disc of radius r about c, so that their coefficients stay of one size.
//
// Truncating one source's series after degree p errs by at most
//   2 |w| (r + |a|) |a| q^(p+1) / (p (p + 1) (1 - q)),  q = r / |a| < 1,
// anywhere in the disc; moving the expansion to a smaller disc inside it
// (shift) is exact up to rounding.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace Zy::Math {

// The highest degree kept at any centre.
constexpr unsigned kMaxExpansionDegree = 48;

class LocalExpansion {
 public:
  using Complex = std::complex<double>;

  // Zero polynomials of degree kMaxExpansionDegree about (cx, cy), radius r.
  LocalExpansion(double cx, double cy, double r);

  double cx() const { return cx_; }
  double cy() const { return cy_; }
  double radius() const { return r_; }

  // The degree that keeps one source at distance `distance` (> radius())
  // within `budget` per unit of its weight, or kMaxExpansionDegree + 1 when
  // no degree up to the highest does.
  unsigned degree_for(double distance, double budget) const;

  // The truncation bound above for one source of weight |w| = 1 at
  // `distance`, kept to `degree`.
  double truncation_bound(double distance, unsigned degree) const;

  // Adds source (tx, ty) with weights wx and wy, its series kept to `degree`.
  void add_source(double tx, double ty, double wx, double wy, unsigned degree);

  // The same sums about the centre and radius of `to`, which must lie within
  // this disc; `to`'s own terms are replaced.
  void shift_to(LocalExpansion& to) const;

  // The lowest degree whose dropped terms stay within `budget` everywhere in
  // the disc, and that bound.
  unsigned truncated_degree(double budget, double* bound) const;

  // The radial sums of both splines at (x, y), which must lie in the disc,
  // from the terms up to `degree`.
  void evaluate(double x, double y, unsigned degree, double out[2]) const;

  // The coefficients of degree k: A and B of the x sums, then of the y sums.
  const Complex* coefficients(unsigned k) const { return &terms_[4 * k]; }
  // The highest degree any term was added or moved to (the ones above are 0).
  unsigned degree() const { return degree_; }

 private:
  double cx_, cy_, r_;
  unsigned degree_ = 0;
  std::vector<Complex> terms_;  // 4 per degree: Ax, Bx, Ay, By
};

}  // namespace Zy::Math
