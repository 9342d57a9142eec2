// SPDX-License-Identifier: Apache-2.0
// The BLAS library's thread count, set once when the program starts.
#pragma once

namespace morvane {

// Runs the BLAS library on the calling thread from here on, for the whole
// process. Call first in main, before any other thread exists.
void use_serial_blas();

}  // namespace morvane
