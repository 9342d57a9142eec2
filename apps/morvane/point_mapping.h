// SPDX-License-Identifier: Apache-2.0
// Positions carried through a node as it renders a frame: for points of
// its output, the points of one of its inputs whose pixels it shows there.
#pragma once

#include <cstddef>
#include <string>

#include "Zy/Host/Graph.h"
#include "Zy/Image/Error.h"

namespace morvane {

// A mapping asked of a node that has none: the message names the node and
// what it lacks.
class MappingError : public Zy::Image::Error {
 public:
  using Error::Error;
};

// The input of `node` whose label is `label` ("src", "dst" for a Morvane
// node). Throws MappingError naming the node and its input labels when it
// has none of that label.
int input_labelled(const Zy::Host::Node& node, const std::string& label);

// Maps `count` positions (xy[2k], xy[2k+1]: full-size pixels of the
// output, from the bottom-left corner, pixel centres at +0.5) through
// `node` at `frame`, every node's knobs stored for that frame: out[2k],
// out[2k+1] is the position of its input labelled `input` whose pixels the
// node shows there. In parallel on `threads` threads (0: every core).
// Throws MappingError naming the node when it maps no positions onto that
// input (it moves no pixels, has no such input, or its output mode does not
// show the input), and what a node reports when its validation fails.
void map_points(const Zy::Host::Graph& graph, Zy::Host::Node& node, double frame,
                const std::string& input, const double* xy, double* out, size_t count,
                int threads = 0);

}  // namespace morvane
