// SPDX-License-Identifier: Apache-2.0
// The BLAS library's thread count, set once before the first command runs.
//
// The warp's fit is the only BLAS user, and it runs during validation, right
// before the row engine starts a worker on every core. With OpenBLAS's own
// threads a fit would wake a thread per core that keeps spinning in
// sched_yield next to the row workers for a while after each call; and a
// fit that lowered the count for itself would change a process-wide setting
// that fits on other threads race on. So the count is set to one, once.
//
// OpenBLAS starts its threads as it loads. The morvane launcher sets
// OPENBLAS_NUM_THREADS=1 before it loads the libraries that bring OpenBLAS,
// so none start (blas_environment.cpp); where the variable asks for more,
// or a program of its own loads this library, the threads go to sleep a
// fraction of a second after they start and, with the count at one, are
// never woken.
#include "serial_blas.h"

#include <cblas.h>

namespace morvane {

void use_serial_blas() {
  openblas_set_num_threads(1);
}

}  // namespace morvane
