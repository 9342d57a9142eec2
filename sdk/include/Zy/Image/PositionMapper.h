// SPDX-License-Identifier: Apache-2.0
// Operators that move pixels (warps) can tell a host where each output
// position takes its pixels from, so that a program carries points through
// them (landmarks, tracks) with the operator's own numbers. An operator
// offers it by deriving from PositionMapper beside Op; a host finds it with
// dynamic_cast.
#pragma once

#include <cstddef>

namespace Zy::Image {

class PositionMapper {
 public:
  virtual ~PositionMapper();

  // Makes the mapping from this operator's output onto input `input` ready
  // for the output context whose knobs were stored last (a warp fits what
  // it needs); returns false when the operator maps no positions onto that
  // input. Like validation, it must not overlap the operator's rows.
  virtual bool prepare_position_map(int input) = 0;

  // After prepare_position_map(input) returned true, and until the knobs
  // are stored again: for each of the `count` positions (xy[2k], xy[2k+1]),
  // in full-size pixels of the output with pixel centres at +0.5, the
  // position of input `input` whose pixels the operator shows there, into
  // out[2k], out[2k+1]. Safe to call from many threads at once.
  virtual void map_positions(int input, const double* xy, double* out, size_t count) const = 0;
};

}  // namespace Zy::Image
