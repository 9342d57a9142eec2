// SPDX-License-Identifier: Apache-2.0
// The BLAS library's thread count, set once before the first command runs.
#pragma once

namespace morvane {

// Runs the BLAS library on the calling thread from here on, for the whole
// process. Call before the first fit, while no other thread uses BLAS.
void use_serial_blas();

}  // namespace morvane
