// SPDX-License-Identifier: Apache-2.0
// The portable expansion sums and the run-time choice of variant.
#include "warp/expansion_kernel.h"

#include "warp/tps_kernel.h"

namespace Zy::Math::ExpansionKernel {

namespace portable {

void evaluate(const double* c, unsigned degree, double sx, double sy, double out[2]) {
  // The four polynomials by Horner's rule, side by side.
  const double* t = c + 8 * degree;
  double re[4], im[4];
  for (int i = 0; i < 4; ++i) re[i] = t[i], im[i] = t[4 + i];
  for (unsigned k = degree; k-- > 0;) {
    t -= 8;
    for (int i = 0; i < 4; ++i) {
      const double r = re[i] * sx - im[i] * sy + t[i];
      im[i] = re[i] * sy + im[i] * sx + t[4 + i];
      re[i] = r;
    }
  }
  // 2 Re[conj(s) A + B] = 2 ((Re s Re A + Im s Im A) + Re B).
  out[0] = 2.0 * (sx * re[0] + sy * im[0] + re[1]);
  out[1] = 2.0 * (sx * re[2] + sy * im[2] + re[3]);
}

void evaluate4(const double* c, unsigned degree, const double sx[4], double sy, double out[8]) {
  for (int i = 0; i < 4; ++i) evaluate(c, degree, sx[i], sy, out + 2 * i);
}

}  // namespace portable

void evaluate(const double* c, unsigned degree, double sx, double sy, double out[2]) {
#ifdef MORVANE_AVX2_KERNEL
  if (Kernel::avx2_supported()) return avx2::evaluate(c, degree, sx, sy, out);
#endif
  portable::evaluate(c, degree, sx, sy, out);
}

void evaluate4(const double* c, unsigned degree, const double sx[4], double sy, double out[8]) {
#ifdef MORVANE_AVX2_KERNEL
  if (Kernel::avx2_supported()) return avx2::evaluate4(c, degree, sx, sy, out);
#endif
  portable::evaluate4(c, degree, sx, sy, out);
}

}  // namespace Zy::Math::ExpansionKernel
