// SPDX-License-Identifier: Apache-2.0
// The render road of `morvane render`: for each frame of a checked graph,
// store the knobs, render each Write node's rows in parallel and write its
// files atomically. Frames overlap as a pipeline: while frame N renders, the
// files of frame N + 1 are read and the images of frames N - 2 and N - 1 are
// encoded and written, one frame ahead and two behind at most, their files
// put in place in frame order (see write_behind.h).
#pragma once

#include <functional>
#include <string>

#include "Zy/Host/Graph.h"
#include "render_check.h"

namespace morvane {

// An image in place under its final name.
struct WrittenImage {
  std::string node;  // the Write node's name
  std::string path;
  int frame = 0;
  double read_seconds = 0;  // the frame's files read ahead
  double render_seconds = 0;
  double write_seconds = 0;
};

struct SequenceOptions {
  int threads = 0;     // row threads; 0: every core
  double proxy = 1.0;  // 0 < proxy <= 1: the scale of every frame
  // Called with the rows done and their total of the image being rendered,
  // from the row threads, one call at a time.
  std::function<void(int done, int total)> rows;
  // Called on the writing thread after each image is in place.
  std::function<void(const WrittenImage& image)> written;
};

// Renders every Write node of `checked` for every frame of its range and
// writes the files. Returns when every file is written; throws the first
// failure (an exception from either callback, or a signal noted by an
// InterruptGuard, stops the render the same way): the files of the frames
// written before it stay, and nothing of the frame it stopped is left.
void render_sequence(const Zy::Host::Graph& graph, const CheckedRender& checked,
                     const SequenceOptions& options);

}  // namespace morvane
