// SPDX-License-Identifier: Apache-2.0
// `morvane render`: every Write node of a script, for every frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_range.h"

namespace morvane {

// The most row threads a render takes.
constexpr int kMaxThreads = 1024;

struct RenderRequest {
  std::string script;
  std::optional<FrameRange> frames;   // none: the Root's range, else frame 1
  int threads = 0;                    // 0: every core; at most kMaxThreads
  double proxy = 1.0;                 // 0 < proxy <= 1: the scale of every frame
  std::vector<std::string> settings;  // NODE.KNOB=VALUE, applied in order
  bool quiet = false;
  bool timing = false;  // report read, render and write times per image
};

// Renders; returns the exit status (0 only when every frame was written).
// Errors go to the standard error stream as sentences.
int run_render(const RenderRequest& request);

}  // namespace morvane
