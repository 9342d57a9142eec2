// SPDX-License-Identifier: Apache-2.0
// One run of a track: chosen curves followed from a reference frame through
// a range of frames in one direction, the next frame read while the curves
// follow into the current one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "curves/curve_types.h"
#include "frame_source.h"
#include "track_request.h"

namespace Zarn::Morvane {

struct ShotRun {
  std::vector<int> frames;  // in the order followed, the reference frame first
  // Per chosen curve: its shape at frames[0], frames[1], ... up to its last
  // good frame, and the samples it lost into each of those frames.
  std::vector<std::vector<Stroke>> shapes;
  std::vector<std::vector<size_t>> lost;
  std::vector<size_t> sample_counts;
  std::vector<std::optional<CurveStop>> stops;
  bool cancelled = false;

  // Whether chosen curve c was followed into frames[k].
  bool good(size_t c, size_t k) const { return k < shapes[c].size(); }
  // Its shape there: from its last good frame on, that frame's shape.
  const Stroke& shape(size_t c, size_t k) const {
    return shapes[c][std::min(k, shapes[c].size() - 1)];
  }
};

// Follows `curves` (indices into `reference`, the curves at frame `from`)
// frame by frame from `from` to `to` (either way round; they differ).
// `frame_done` is called with each frame followed into, and answers false
// to cancel.
// Throws TrackError (or the source's error) when the reference picture is
// one flat colour or a frame cannot be read or differs in size.
ShotRun follow_curves(const StrokeSet& reference, const std::vector<int>& curves,
                      FrameSource& source, int from, int to, const TrackSettings& settings,
                      const std::function<bool(int frame)>& frame_done);

}  // namespace Zarn::Morvane
