// SPDX-License-Identifier: Apache-2.0
// `morvane farm`: a script's frames rendered as one Slurm job array, chunk
// by chunk, with failed chunks submitted again until every frame is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_range.h"

namespace morvane {

struct FarmRequest {
  std::string script;
  std::optional<FrameRange> frames;  // none: the Root's range, else frame 1
  int chunk = 10;                    // frames per task
  std::string partition;             // empty: the cluster's default
  int max_running = 0;               // tasks at a time; 0: as many as the cluster runs
  int retries = 2;                   // new arrays for failed chunks
  int threads = 0;                   // per task; 0: every core of its machine
  std::vector<std::string> settings;
  bool dry_run = false;  // print the submission, submit nothing
};

// Returns the exit status: 0 only when every frame of the range is written,
// 1 when frames are missing or the script cannot be rendered, 128 + the
// signal when SIGINT or SIGTERM stopped it (its jobs cancelled).
int run_farm(const FarmRequest& request);

}  // namespace morvane
