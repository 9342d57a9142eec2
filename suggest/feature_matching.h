// SPDX-License-Identifier: Apache-2.0
// Features detected and described in both pictures (SIFT) and matched both
// ways: a match is kept when it passes the ratio test and the destination
// feature's own nearest source feature is the one it came from.
#pragma once

#include <opencv2/core.hpp>

#include "suggest/feature_match.h"

namespace Zarn::Morvane {

struct MatchingSettings {
  int max_features = 6000;  // per picture, the strongest
  float ratio = 0.8f;       // nearest over second-nearest distance must stay below this
};

// Matches of `source` in `destination` (8-bit grey, top row first), in the
// curves' coordinates of each picture; at most one per source position, the
// most distinctive.
FeatureMatches match_features(const cv::Mat& source, const cv::Mat& destination,
                              const MatchingSettings& settings = {});

}  // namespace Zarn::Morvane
