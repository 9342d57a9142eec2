// SPDX-License-Identifier: Apache-2.0
// Building, moving, truncating and evaluating the local expansions.
#include "warp/local_expansion.h"

#include <algorithm>
#include <cmath>

namespace Zy::Math {

namespace {

constexpr unsigned kTerms = kMaxExpansionDegree + 1;

// 1 / (k (k - 1)) for k >= 2.
struct InverseProducts {
  double value[kTerms] = {};
  InverseProducts() {
    for (unsigned k = 2; k < kTerms; ++k) value[k] = 1.0 / (static_cast<double>(k) * (k - 1));
  }
};
const InverseProducts kInverseProducts;

using Complex = LocalExpansion::Complex;

// Products written out: std::complex's operator* checks for infinities and
// NaNs, which costs more than the product here, where every factor is
// finite.
Complex times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

LocalExpansion::LocalExpansion(double cx, double cy, double r)
    : cx_(cx), cy_(cy), r_(r), terms_(4 * kTerms) {}

double LocalExpansion::truncation_bound(double distance, unsigned degree) const {
  const double q = r_ / distance;
  const double p = degree;
  return 2.0 * (r_ + distance) * distance * std::pow(q, p + 1) / (p * (p + 1) * (1.0 - q));
}

unsigned LocalExpansion::degree_for(double distance, double budget) const {
  const double q = r_ / distance;
  // bound(p) = 2 (r + |a|) |a| q^(p+1) / (p (p + 1) (1 - q)), decreasing in p.
  double power = q * q * q;  // q^(p+1) for p = 2
  const double scale = 2.0 * (r_ + distance) * distance / (1.0 - q);
  for (unsigned p = 2; p <= kMaxExpansionDegree; ++p, power *= q) {
    if (scale * power / (static_cast<double>(p) * (p + 1)) <= budget) return p;
  }
  return kMaxExpansionDegree + 1;
}

void LocalExpansion::add_source(double tx, double ty, double wx, double wy, unsigned degree) {
  degree_ = std::max(degree_, degree);
  const Complex a(cx_ - tx, cy_ - ty);
  const double modulus2 = a.real() * a.real() + a.imag() * a.imag();
  const double log_modulus = 0.5 * std::log(modulus2);
  const Complex a_conj = std::conj(a);
  // u = -r / a; d_k = c_k r^k: a ln|a|, r (ln|a| + 1), a u^k / (k (k - 1)).
  const Complex u = Complex(-r_ * a.real() / modulus2, r_ * a.imag() / modulus2);
  const auto add = [&](unsigned k, Complex d) {
    // A gets w r d_k (A multiplies conj(zeta) = r conj(s)), B gets w conj(a) d_k.
    const Complex ad = times(a_conj, d);
    Complex* t = &terms_[4 * k];
    t[0] += (wx * r_) * d;
    t[1] += wx * ad;
    t[2] += (wy * r_) * d;
    t[3] += wy * ad;
  };
  add(0, a * log_modulus);
  add(1, Complex(r_ * (log_modulus + 1.0), 0.0));
  Complex power = times(a, times(u, u));  // a u^k
  for (unsigned k = 2; k <= degree; ++k, power = times(power, u)) {
    add(k, power * kInverseProducts.value[k]);
  }
}

void LocalExpansion::shift_to(LocalExpansion& to) const {
  // s = rho s' + d with rho = r' / r and d = (c' - c) / r:
  //   A'(s') = rho A(rho s' + d),  B'(s') = conj(d) A(rho s' + d) + B(rho s' + d).
  const double rho = to.r_ / r_;
  const Complex d((to.cx_ - cx_) / r_, (to.cy_ - cy_) / r_);
  to.terms_ = terms_;
  to.degree_ = degree_;
  std::vector<Complex>& t = to.terms_;
  const unsigned n = degree_;
  // P(t + d) for all four polynomials: repeated synthetic division.
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = n; j-- > i;) {
      for (unsigned c = 0; c < 4; ++c) t[4 * j + c] += times(d, t[4 * (j + 1) + c]);
    }
  }
  const Complex d_conj = std::conj(d);
  double scale = 1.0;  // rho^k
  for (unsigned k = 0; k <= n; ++k, scale *= rho) {
    Complex* tk = &t[4 * k];
    tk[1] = scale * (tk[1] + times(d_conj, tk[0]));
    tk[3] = scale * (tk[3] + times(d_conj, tk[2]));
    tk[0] *= rho * scale;
    tk[2] *= rho * scale;
  }
}

unsigned LocalExpansion::truncated_degree(double budget, double* bound) const {
  // Dropping degree k errs by at most 2 (|A_k| + |B_k|) for |s| <= 1.
  double dropped_x = 0.0, dropped_y = 0.0;
  for (unsigned k = degree_; k > 0; --k) {
    const Complex* t = &terms_[4 * k];
    const double x = dropped_x + 2.0 * (std::abs(t[0]) + std::abs(t[1]));
    const double y = dropped_y + 2.0 * (std::abs(t[2]) + std::abs(t[3]));
    if (std::max(x, y) > budget) {
      *bound = std::max(dropped_x, dropped_y);
      return k;
    }
    dropped_x = x;
    dropped_y = y;
  }
  *bound = std::max(dropped_x, dropped_y);
  return 0;
}

void LocalExpansion::evaluate(double x, double y, unsigned degree, double out[2]) const {
  const Complex s((x - cx_) / r_, (y - cy_) / r_);
  Complex ax = terms_[4 * degree], bx = terms_[4 * degree + 1];
  Complex ay = terms_[4 * degree + 2], by = terms_[4 * degree + 3];
  for (unsigned k = degree; k-- > 0;) {
    const Complex* t = &terms_[4 * k];
    ax = times(ax, s) + t[0];
    bx = times(bx, s) + t[1];
    ay = times(ay, s) + t[2];
    by = times(by, s) + t[3];
  }
  // 2 Re[conj(s) A + B] = 2 (Re s Re A + Im s Im A + Re B).
  out[0] = 2.0 * (s.real() * ax.real() + s.imag() * ax.imag() + bx.real());
  out[1] = 2.0 * (s.real() * ay.real() + s.imag() * ay.imag() + by.real());
}

}  // namespace Zy::Math
