// SPDX-License-Identifier: Apache-2.0
// The fit's kernel matrix, a column per task.
#include "warp/parallel_loops.h"
#include "warp/tps_fit_parts.h"
#include "warp/tps_kernel.h"

namespace Zy::Math {

void build_kernel_matrix(const std::vector<Zy::Image::Vector3>& p, SquareMatrix& k) {
  const size_t n = p.size();
  k.reset(n);
  // Column j holds U(e(p_j, p_i)), which is also row j: the squared distance
  // is symmetric to the bit, so both triangles come out equal.
  parallel_for_each(0, n,
                    [&](size_t j) { Kernel::basis_row(p.data(), n, p[j].x, p[j].y, k.column(j)); });
}

}  // namespace Zy::Math
