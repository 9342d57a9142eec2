// SPDX-License-Identifier: Apache-2.0
// Matches that lie along one edge of the source picture, in order of arc
// length along it: what becomes one open curve pair.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "suggest/feature_match.h"

namespace Zarn::Morvane {

struct ChainSettings {
  double reach = 2.5;      // pixels from an edge a match may lie and still be on it
  double longest_gap = 0;  // arc length between neighbours of one chain, pixels (0: no chains)
  double straying = 1.5;   // a neighbour may lie this many times its arc gap away in either picture
};

struct EdgeChains {
  std::vector<FeatureMatches> chains;  // two or more matches each, in arc order
  FeatureMatches isolated;             // the rest
};

// Splits `matches` into chains along the edges of `source` (8-bit grey, top
// row first; edges by Canny's detector) and isolated matches.
EdgeChains chain_along_edges(const cv::Mat& source, const FeatureMatches& matches,
                             const ChainSettings& settings);

}  // namespace Zarn::Morvane
