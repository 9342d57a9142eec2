// SPDX-License-Identifier: Apache-2.0
// Lines that libraries print on their own: libpng writes "libpng error: ..."
// to the standard error stream before it hands the same fault back to the
// image library, which morvane then reports in a line of its own.
#pragma once

namespace morvane {

// Drops the lines that begin with "libpng " from what goes through C's
// stderr; every other line (std::cerr included) passes unchanged.
void drop_library_lines();

}  // namespace morvane
