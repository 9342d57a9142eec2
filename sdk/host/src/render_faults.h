// SPDX-License-Identifier: Apache-2.0
// Faults of the render road, each told in one line that names the node: a
// frame without pixels, an image too big for this machine's memory, and
// failed allocations that would otherwise surface in a library's own words.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Box.h"
#include "Zy/Image/ChannelSet.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/Iop.h"

namespace Zy::Host::faults {

// "node Write1", or "an operator of class X" for one made without a node.
std::string describe(const Op& op);

// Throws Zy::Image::Error when `frame`, the frame of `output`, holds no
// pixels, naming the first operator up the main inputs whose input is not
// connected (what makes a frame empty).
void check_frame_has_pixels(const Iop& output, const Box& frame);

// Throws Zy::Image::Error when a plane of `area` with `channels`, which
// rendering `op` at `frame` makes, would not fit in the memory the process
// may take (memory_room).
void check_plane_fits(const Op& op, double frame, const Box& area, const ChannelSet& channels);

// The message for an allocation that failed while rendering `op` at `frame`.
std::string out_of_memory(const Op& op, double frame);
// The message for a std::length_error: its own text when it is a sentence of
// ours, a plain one instead of a library's words ("vector::_M_fill_insert").
std::string too_long(const Op& op, double frame, const std::length_error& error);

// Runs `step`; failed allocations leave it as one-line errors naming `op`.
template <class Step>
decltype(auto) naming_allocation_faults(const Op& op, double frame, Step&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw Error(out_of_memory(op, frame));
  } catch (const std::length_error& e) {
    throw Error(too_long(op, frame, e));
  }
}

}  // namespace Zy::Host::faults
