// SPDX-License-Identifier: Apache-2.0
// The shell script every task of a farm's job array runs: it renders its
// chunk with `morvane render`, all arguments quoted so that no path or
// setting can change what the shell runs.
#pragma once

#include <string>
#include <vector>

#include "frame_range.h"

namespace morvane {

// `text` as one shell word: in single quotes, a quote inside as '\''.
std::string shell_quoted(const std::string& text);

struct ChunkedRender {
  std::string program;  // the morvane program, absolute
  std::string script;   // absolute
  std::string folder;   // where the render runs (relative paths in settings start there)
  std::vector<std::string> settings;
  int threads = 0;
  FrameRange range;  // of the whole farm
  int chunk = 1;     // frames per task
};

// A POSIX shell script: task k (SLURM_ARRAY_TASK_ID) renders frames
// range.first + k * chunk onwards, `chunk` of them, ending at range.last.
std::string batch_script(const ChunkedRender& render);

}  // namespace morvane
