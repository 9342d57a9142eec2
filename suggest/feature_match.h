// SPDX-License-Identifier: Apache-2.0
// A feature of the source image matched to one of the destination image.
#pragma once

#include <vector>

namespace Zarn::Morvane {

struct FeatureMatch {
  // Positions in pixels of each full-size image, from its bottom-left corner.
  double source_x = 0;
  double source_y = 0;
  double destination_x = 0;
  double destination_y = 0;
  // Nearest over second-nearest descriptor distance: lower is more distinctive.
  float ratio = 1;
  // The source feature's direction (radians, counter-clockwise) and diameter in pixels.
  float angle = 0;
  float size = 0;
};

using FeatureMatches = std::vector<FeatureMatch>;

}  // namespace Zarn::Morvane
