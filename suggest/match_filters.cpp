// SPDX-License-Identifier: Apache-2.0
// Global model, smoothness and spreading of matches.
#include "suggest/match_filters.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <numeric>

#include "suggest/displacement_fit.h"

namespace Zarn::Morvane {

namespace {

// Thins a list of matches in independent passes: agreement with one global transform, agreement
// with a spline through the other matches, even spacing, extra picks where the spline misses, and
// clearance from the border. Where matches compete for a place, the lower ratio wins and the
// larger feature breaks a tie. The cell search repeats the one-per-cell pass with different sides,
// while the smoothness and refinement passes refit splines as their sets change. Nothing is kept
// between calls.
bool more_distinctive(const FeatureMatch& a, const FeatureMatch& b) {
  if (a.ratio != b.ratio) return a.ratio < b.ratio;
  return a.size > b.size;
}

}  // namespace

// Works on its own copy because nth_element reorders it. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3.
double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

FeatureMatches global_model_inliers(const FeatureMatches& matches, double threshold,
                                    size_t minimum) {
  // A homography needs four point pairs, so four is the least accepted even when the caller's
  // minimum is lower.
  if (matches.size() < std::max<size_t>(minimum, 4)) return {};
  std::vector<cv::Point2f> from, to;
  for (const FeatureMatch& m : matches) {
    from.emplace_back(static_cast<float>(m.source_x), static_cast<float>(m.source_y));
    to.emplace_back(static_cast<float>(m.destination_x), static_cast<float>(m.destination_y));
  }
  std::vector<uchar> inlier;
  // The homography is tried first; if it fails or holds too few matches, the affine fit below
  // overwrites both model and inlier flags, so the flags read later belong to the model that was
  // accepted.
  cv::Mat model = cv::findHomography(from, to, cv::RANSAC, threshold, inlier, 4000, 0.999);
  if (model.empty() || static_cast<size_t>(cv::countNonZero(inlier)) < minimum)
    model = cv::estimateAffine2D(from, to, inlier, cv::RANSAC, threshold, 4000, 0.999);
  if (model.empty() || static_cast<size_t>(cv::countNonZero(inlier)) < minimum) return {};
  FeatureMatches kept;
  for (size_t i = 0; i < matches.size(); ++i)
    if (inlier[i]) kept.push_back(matches[i]);
  return kept;
}

FeatureMatches smoothly_consistent(FeatureMatches matches, const SmoothnessSettings& settings) {
  // At least two folds, since with one there would be no other matches to predict from.
  const size_t folds = static_cast<size_t>(std::max(settings.folds, 2));
  for (int round = 0; round < settings.rounds; ++round) {
    const size_t n = matches.size();
    if (n < 2 * folds) break;
    // Folds interleave the matches in order of distinctiveness, so each
    // spans the picture.
    std::sort(matches.begin(), matches.end(), more_distinctive);
    std::vector<double> miss(n);
    // One thread a fold: a handful of fits, each parallel in itself no more.
    const auto predict_fold = [&](size_t f) {
      // A match is left out of the spline that judges it; an interpolating spline would otherwise
      // bend to meet it and hide its error.
      FeatureMatches others;
      for (size_t i = 0; i < n; ++i)
        if (i % folds != f) others.push_back(matches[i]);
      DisplacementFit fit;
      // If this fit fails, the predicted displacement is zero and each miss becomes the full
      // length of the match's own move.
      fit.fit(others);
      for (size_t i = f; i < n; i += folds) {
        const FeatureMatch& m = matches[i];
        const Displacement d = fit.at(m.source_x, m.source_y);
        miss[i] =
            std::hypot(m.source_x + d.x - m.destination_x, m.source_y + d.y - m.destination_y);
      }
    };
    std::vector<std::future<void>> running;
    // Each fold writes its own elements of miss (with 5 folds, fold 1 writes 1, 6, 11 and so on),
    // so the threads need no lock. Fold 0 runs on this thread, and miss is read only after every
    // future has been waited for.
    for (size_t f = 1; f < folds; ++f)
      running.push_back(std::async(std::launch::async, predict_fold, f));
    predict_fold(0);
    for (std::future<void>& fold : running) fold.get();
    const double typical = median_of(miss);
    std::vector<double> deviations(n);
    for (size_t i = 0; i < n; ++i) deviations[i] = std::abs(miss[i] - typical);
    // The factor 1.4826 turns a median absolute deviation into a standard deviation for normally
    // distributed errors. With a typical miss of 2, a median deviation of 1 and spreads of 3, the
    // threshold is about 6.45, unless the floor is higher.
    const double threshold =
        std::max(settings.floor, typical + settings.spreads * 1.4826 * median_of(deviations));
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return miss[a] > miss[b]; });
    // The cap makes removal gradual, because a bad match also spoils its neighbours' predictions;
    // the next round judges them again without it. At least one may go, however short the list.
    const size_t most = std::max<size_t>(1, static_cast<size_t>(settings.most_rejected * n));
    std::vector<bool> rejected(n, false);
    size_t count = 0;
    // Worst first, so the first miss within the threshold ends the search.
    for (size_t i : order) {
      if (miss[i] <= threshold || count == most) break;
      rejected[i] = true;
      ++count;
    }
    if (count == 0) break;
    FeatureMatches kept;
    for (size_t i = 0; i < n; ++i)
      if (!rejected[i]) kept.push_back(matches[i]);
    matches.swap(kept);
  }
  return matches;
}

// Greedy: the most distinctive match claims its cell, and later ones are dropped if that cell is
// taken or a kept match is too near. The result therefore comes out in order of distinctiveness.
FeatureMatches one_per_cell(FeatureMatches matches, double cell) {
  std::sort(matches.begin(), matches.end(), more_distinctive);
  std::map<std::pair<long, long>, std::vector<const FeatureMatch*>> taken;
  const auto key = [cell](double x, double y) {
    return std::pair<long, long>{static_cast<long>(std::floor(x / cell)),
                                 static_cast<long>(std::floor(y / cell))};
  };
  // Neighbours across a cell's edge keep half a cell apart too.
  const auto crowded = [&](const FeatureMatch& m, std::pair<long, long> at) {
    // The ring of adjacent cells is enough, since anything closer than half a cell cannot lie
    // beyond it.
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy) {
        const auto found = taken.find({at.first + dx, at.second + dy});
        if (found == taken.end()) continue;
        for (const FeatureMatch* p : found->second)
          if (std::hypot(p->source_x - m.source_x, p->source_y - m.source_y) < 0.5 * cell)
            return true;
      }
    return false;
  };
  FeatureMatches kept;
  // Required, not just faster: taken holds pointers into kept, and a reallocation during push_back
  // would leave them dangling.
  kept.reserve(matches.size());
  for (const FeatureMatch& m : matches) {
    const auto at = key(m.source_x, m.source_y);
    const auto own = taken.find(at);
    if ((own != taken.end() && !own->second.empty()) || crowded(m, at)) continue;
    kept.push_back(m);
    taken[at].push_back(&kept.back());
  }
  return kept;
}

// Looks for the smallest cell side that leaves no more than count matches, and reports the side
// used through cell when that is not null.
FeatureMatches spread_over_picture(const FeatureMatches& matches, size_t count, double width,
                                   double height, double* cell) {
  const auto chosen = [cell](double side, FeatureMatches kept) {
    if (cell) *cell = side;
    return kept;
  };
  if (count == 0) return chosen(std::max(width, height), {});
  // However few the matches, cells no smaller than half the even share of
  // the picture, so the picks keep apart.
  const double smallest =
      std::max(1.0, 0.5 * std::sqrt(width * height / static_cast<double>(count)));
  const FeatureMatches finest = one_per_cell(matches, smallest);
  if (finest.size() <= count) return chosen(smallest, finest);
  // The count kept falls as the cell grows; search the cell's side.
  double small = smallest, large = std::max(width, height) + 1.0;
  // A middle side that still keeps too many raises small; otherwise it lowers large. The search
  // ends within half a pixel, and the result is taken at large, the side on the fitting end.
  for (int step = 0; step < 40 && large - small > 0.5; ++step) {
    const double middle = 0.5 * (small + large);
    (one_per_cell(matches, middle).size() > count ? small : large) = middle;
  }
  FeatureMatches kept = one_per_cell(matches, large);
  // The list is ordered by distinctiveness, so cutting its tail drops the least distinctive
  // matches.
  if (kept.size() > count) kept.resize(count);
  return chosen(large, kept);
}

// Adds candidates where the spline through the picks predicts worst, refitting after each batch,
// until the budget is full, no miss exceeds the tolerance or spacing blocks the rest.
FeatureMatches refine_where_bent(FeatureMatches picked, const FeatureMatches& candidates,
                                 size_t count, double tolerance, double spacing) {
  const auto near = [spacing](const FeatureMatch& a, const FeatureMatch& b) {
    return std::hypot(a.source_x - b.source_x, a.source_y - b.source_y) < spacing;
  };
  while (picked.size() < count) {
    DisplacementFit fit;
    if (!fit.fit(picked)) break;
    std::vector<std::pair<double, size_t>> misses;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const FeatureMatch& m = candidates[i];
      const Displacement d = fit.at(m.source_x, m.source_y);
      const double miss =
          std::hypot(m.source_x + d.x - m.destination_x, m.source_y + d.y - m.destination_y);
      if (miss > tolerance) misses.emplace_back(miss, i);
    }
    std::sort(misses.begin(), misses.end(), std::greater<>());
    // A batch of a tenth of the budget, so the fit catches up between batches.
    const size_t batch = std::max<size_t>(1, count / 10);
    size_t added = 0;
    for (const auto& [miss, i] : misses) {
      if (added == batch || picked.size() == count) break;
      const FeatureMatch& m = candidates[i];
      // Picks added earlier in this batch count too, so one badly predicted area cannot take the
      // whole batch with close neighbours.
      if (std::any_of(picked.begin(), picked.end(),
                      [&](const FeatureMatch& p) { return near(p, m); }))
        continue;
      picked.push_back(m);
      ++added;
    }
    // Without a new pick the next fit would be the same and the loop would never end.
    if (added == 0) break;
  }
  return picked;
}

FeatureMatches clear_of_pinned_border(const FeatureMatches& matches, double width, double height,
                                      double share) {
  FeatureMatches kept;
  const auto edge_distance = [&](double x, double y) {
    return std::min({x, y, width - x, height - y});
  };
  for (const FeatureMatch& m : matches) {
    const double move = std::hypot(m.destination_x - m.source_x, m.destination_y - m.source_y);
    // The allowed move shrinks towards the border, at both ends of the match: with a share of 0.5,
    // a point 20 pixels from the nearest edge must move less than 10. On the edge itself the limit
    // is zero, and the strict comparison drops even a match that does not move.
    if (move < share * edge_distance(m.source_x, m.source_y) &&
        move < share * edge_distance(m.destination_x, m.destination_y))
      kept.push_back(m);
  }
  return kept;
}

}  // namespace Zarn::Morvane
