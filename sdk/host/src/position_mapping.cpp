// SPDX-License-Identifier: Apache-2.0
// Positions in parallel through a prepared mapping.
#include "Zy/Host/PositionMapping.h"

#include <tbb/task_arena.h>

#include <algorithm>

#include "parallel_rows.h"

namespace Zy::Host {

namespace {
// Points mapped by one task: enough to outweigh the task's cost, few enough
// that a million points spread over every core.
constexpr size_t kBlock = 2048;
}  // namespace

void map_positions(const Image::PositionMapper& mapper, int input, const double* xy, double* out,
                   size_t count, int threads) {
  const int blocks = static_cast<int>((count + kBlock - 1) / kBlock);
  tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
  arena.execute([&] {
    Image::detail::parallel_rows(0, blocks, [&](int first, int end) {
      const size_t begin = static_cast<size_t>(first) * kBlock;
      const size_t stop = std::min(count, static_cast<size_t>(end) * kBlock);
      mapper.map_positions(input, xy + 2 * begin, out + 2 * begin, stop - begin);
    });
  });
}

}  // namespace Zy::Host
