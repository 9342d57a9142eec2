// SPDX-License-Identifier: Apache-2.0
// OPENBLAS_NUM_THREADS for the libraries the launcher loads.
#include "blas_environment.h"

#include <cstdlib>

namespace morvane {

void keep_blas_threads_from_starting() {
  // An empty value means nothing to OpenBLAS (every core), so it counts as unset.
  const char* given = std::getenv("OPENBLAS_NUM_THREADS");
  if (!given || !*given) setenv("OPENBLAS_NUM_THREADS", "1", 1);
}

}  // namespace morvane
