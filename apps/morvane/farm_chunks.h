// SPDX-License-Identifier: Apache-2.0
// How `morvane farm` cuts a frame range into chunks, one per Slurm array
// task, and writes lists of whole numbers compactly ("1-4,9").
#pragma once

#include <string>
#include <vector>

#include "frame_range.h"

namespace morvane {

// Chunk k covers frames range.first + k * size onwards, `size` of them, the
// last one fewer when the range ends. `size` must be at least 1.
std::vector<FrameRange> split_into_chunks(const FrameRange& range, int size);

// Increasing numbers as runs: {1,2,3,5} gives "1-3" and "5" joined by
// `separator`. Slurm's array lists use ",", messages ", ".
std::string runs_text(const std::vector<int>& increasing, const std::string& separator);

}  // namespace morvane
