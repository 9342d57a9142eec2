// SPDX-License-Identifier: Apache-2.0
// The BLAS library's threads, kept from starting at all.
#pragma once

namespace morvane {

// Sets OPENBLAS_NUM_THREADS=1 in the program's environment unless the user
// set it. OpenBLAS starts its threads as it loads, and they spin in
// sched_yield for a while after; the variable, read as it loads, is the
// only way to start none. Call before any library that brings OpenBLAS is
// loaded (the launcher links none).
void keep_blas_threads_from_starting();

}  // namespace morvane
