// SPDX-License-Identifier: Apache-2.0
// The files of the next frame, read on a thread of their own while the
// current frame renders: one frame ahead at most, so memory stays bounded.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "Zy/Host/ImageFile.h"
#include "Zy/Host/ReadOp.h"

namespace morvane {

class ReadAhead {
 public:
  ReadAhead() = default;
  ~ReadAhead();  // waits for a read in progress
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading, for each Read node that read pixels for this frame, the
  // same rows of its file of `next_frame`. The node is only asked for its
  // file name and rows here, on the calling thread.
  void start(const std::vector<Zy::Host::ReadOp*>& reads, int next_frame);

  // Waits for the reads started and offers each image to its node. A file
  // that failed is not offered: the node reads it itself when it is asked
  // for, and reports the fault then, naming itself.
  void offer();

  // Seconds the last reads took.
  double seconds() const { return seconds_; }

 private:
  struct Job {
    Zy::Host::ReadOp* read;
    std::string path;
    std::string colour_space;
    Zy::Host::ReadOp::Rows rows;
    Zy::Host::ImageFile image;
    bool ok = false;
  };
  std::future<std::vector<Job>> reading_;
  double seconds_ = 0;
};

}  // namespace morvane
