// SPDX-License-Identifier: Apache-2.0
// Positions through an operator's position mapping, in parallel over blocks
// of points, as the row engine fills rows.
#pragma once

#include <cstddef>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/PositionMapper.h"

namespace Zy::Host {

// Maps `count` positions (xy[2k], xy[2k+1]) into out[2k], out[2k+1] through
// `mapper`, whose mapping onto input `input` is prepared, on `threads`
// threads (0 or less: every core). Throws the first exception a block raised.
void map_positions(const Image::PositionMapper& mapper, int input, const double* xy, double* out,
                   size_t count, int threads);

}  // namespace Zy::Host
