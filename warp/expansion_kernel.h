// SPDX-License-Identifier: Apache-2.0
// The inner loop of the fast field: a leaf's expansion part of both radial
// sums, 2 Re[conj(s) A(s) + B(s)] for the x and the y spline, at one
// position or at four on one row. The coefficients are 8 doubles per degree
// (real parts of Ax, Bx, Ay, By, then their imaginary parts), from degree 0
// up. A vectorised variant (AVX2 with fused multiply-adds) is chosen at run
// time where the processor has it, for both entry points alike: within a
// variant a position gets the same bits alone or among four.
#pragma once

namespace Zy::Math::ExpansionKernel {

// One position s = (sx, sy): out[0] for x, out[1] for y.
void evaluate(const double* coefficients, unsigned degree, double sx, double sy, double out[2]);

// Four positions (sx[i], sy): out[2 i] for x, out[2 i + 1] for y.
void evaluate4(const double* coefficients, unsigned degree, const double sx[4], double sy,
               double out[8]);

// The variants behind the dispatch, exposed so that both can be tested.
namespace portable {
void evaluate(const double* coefficients, unsigned degree, double sx, double sy, double out[2]);
void evaluate4(const double* coefficients, unsigned degree, const double sx[4], double sy,
               double out[8]);
}  // namespace portable

#ifdef MORVANE_AVX2_KERNEL
namespace avx2 {
void evaluate(const double* coefficients, unsigned degree, double sx, double sy, double out[2]);
void evaluate4(const double* coefficients, unsigned degree, const double sx[4], double sy,
               double out[8]);
}  // namespace avx2
#endif

}  // namespace Zy::Math::ExpansionKernel
