// SPDX-License-Identifier: Apache-2.0
// The stages that keep matches consistent with one smooth non-rigid warp
// and spread them over the picture: a global model with a loose threshold,
// rejection of matches that a thin-plate fit through the others predicts
// badly, and at most one match per grid cell, most distinctive first.
#pragma once

#include <cstddef>
#include <vector>

#include "suggest/feature_match.h"

namespace Zarn::Morvane {

// The middle value (the upper of the two middle ones), 0 for none.
double median_of(std::vector<double> values);

// The matches within `threshold` pixels of a homography fitted robustly
// through all of them (an affine model when a homography cannot be fitted).
// None when fewer than `minimum` agree with either.
FeatureMatches global_model_inliers(const FeatureMatches& matches, double threshold,
                                    size_t minimum);

struct SmoothnessSettings {
  int folds = 5;
  // A match is rejected when a fit through the other folds misses it by
  // more than the larger of these: pixels, and robust spreads of the misses.
  double floor = 3.0;
  double spreads = 4.0;
  int rounds = 6;
  double most_rejected = 0.1;  // share of the matches rejected in one round, worst first
};

// Rejects, round by round, the matches that the warp's thin-plate splines
// through the other folds predict worst, until every match is predicted
// within the threshold.
FeatureMatches smoothly_consistent(FeatureMatches matches, const SmoothnessSettings& settings = {});

// At most one match per square cell of side `cell` pixels (of the source
// image), the most distinctive first, and none within half a cell of
// another: correspondences close together with a little noise between them
// would make the warp's spline swing between them. In order of distinctiveness.
FeatureMatches one_per_cell(FeatureMatches matches, double cell);

// one_per_cell with the smallest cell that keeps at most `count` matches,
// and no smaller than half the side of a width x height picture's share per
// match; `cell`, when given, receives that cell's side.
FeatureMatches spread_over_picture(const FeatureMatches& matches, size_t count, double width,
                                   double height, double* cell = nullptr);

// Adds to `picked`, up to `count` matches in all, the matches of
// `candidates` that the warp through the picked ones predicts worst (by more
// than `tolerance` pixels), a few at a time and no two within `spacing`
// pixels of each other or of a picked one: where the warp bends most, the
// spread alone leaves it too few points.
FeatureMatches refine_where_bent(FeatureMatches picked, const FeatureMatches& candidates,
                                 size_t count, double tolerance, double spacing);

// The matches that move less than `share` of their distance to the frame's
// edge, in both images: with the edge pinned the warp stretches between the
// others and the edge by about that share (and folds beyond one).
FeatureMatches clear_of_pinned_border(const FeatureMatches& matches, double width, double height,
                                      double share);

}  // namespace Zarn::Morvane
