// SPDX-License-Identifier: Apache-2.0
// The road from two pictures to curve pairs: features matched, filtered to
// one smooth warp, spread, chained along edges and fitted as curves.
#include "suggest/suggest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "suggest/curve_pair_fit.h"
#include "suggest/displacement_fit.h"
#include "suggest/edge_chains.h"
#include "suggest/face_curves.h"
#include "suggest/feature_matching.h"
#include "suggest/grey_image.h"
#include "suggest/match_filters.h"

namespace Zarn::Morvane {

namespace {

// Fewer consistent matches than this are more likely chance than a warp.
constexpr size_t kMinimumMatches = 8;
// The loose global model's threshold, as a share of the picture's diagonal:
// a smooth warp strays this far from the best homography and stays plausible.
constexpr double kGlobalThreshold = 0.05;
// Matches the smoothness test looks at, at most, spread over the picture: the
// test fits a spline through them in each fold.
constexpr size_t kMostTested = 1200;
// How much a match may stretch the warp towards a pinned edge: its move
// over its distance to the edge. The warp then bends little enough near the
// edge that no sample there reaches much beyond the picture.
constexpr double kPinnedStretch = 0.25;
// The share of the pairs spread evenly over the picture; the others go
// where the warp through those misses other matches by more than this.
constexpr double kEvenShare = 0.6;
constexpr double kBentTolerance = 0.5;
// The matches an isolated pair's second point is placed by.
constexpr size_t kGradientNeighbours = 12;
// How far a chain's curves may stray from its matches, pixels.
constexpr double kCurveTolerance = 0.5;

Stroke two_point_curve(double ax, double ay, double bx, double by) {
  Stroke curve;
  const float dx = static_cast<float>((bx - ax) / 3), dy = static_cast<float>((by - ay) / 3);
  curve.points.resize(2);
  curve.points[0].x = static_cast<float>(ax);
  curve.points[0].y = static_cast<float>(ay);
  curve.points[0].out_dx = dx;
  curve.points[0].out_dy = dy;
  curve.points[0].in_dx = -dx;
  curve.points[0].in_dy = -dy;
  curve.points[1].x = static_cast<float>(bx);
  curve.points[1].y = static_cast<float>(by);
  curve.points[1].in_dx = -dx;
  curve.points[1].in_dy = -dy;
  curve.points[1].out_dx = dx;
  curve.points[1].out_dy = dy;
  return curve;
}

// A short pair from an isolated match: its second point a few pixels along
// the feature's direction (inside the frame), placed in the destination by
// the local gradient of the kept matches' displacements.
void add_isolated_pair(Suggestion& out, const FeatureMatch& m, const FeatureMatches& kept,
                       double length, double width, double height) {
  double ux = std::cos(m.angle), uy = std::sin(m.angle);
  const auto inside = [&](double x, double y) {
    return x >= 0 && y >= 0 && x <= width && y <= height;
  };
  if (!inside(m.source_x + length * ux, m.source_y + length * uy)) ux = -ux, uy = -uy;
  const double ox = length * ux, oy = length * uy;
  const DisplacementGradient g = local_gradient(kept, m.source_x, m.source_y, kGradientNeighbours);
  // The match's own move plus its change over the offset: where nothing
  // moves, both are exactly zero and so is the pair's move.
  const double sx = m.source_x + ox, sy = m.source_y + oy;
  const double dx = sx + (m.destination_x - m.source_x) + g.along_x.x * ox + g.along_y.x * oy;
  const double dy = sy + (m.destination_y - m.source_y) + g.along_x.y * ox + g.along_y.y * oy;
  out.source.curves.push_back(two_point_curve(m.source_x, m.source_y, sx, sy));
  out.destination.curves.push_back(two_point_curve(m.destination_x, m.destination_y, dx, dy));
}

void add_chain_pair(Suggestion& out, const FeatureMatches& chain) {
  std::vector<PlanePoint> from, to;
  for (const FeatureMatch& m : chain) {
    from.push_back({m.source_x, m.source_y});
    to.push_back({m.destination_x, m.destination_y});
  }
  CurvePair pair = fit_curve_pair(from, to, kCurveTolerance);
  out.source.curves.push_back(std::move(pair.source));
  out.destination.curves.push_back(std::move(pair.destination));
}

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The curve pairs of features matched between the two pictures, added to
// `out`; returns what was found, or why nothing was.
std::string add_feature_pairs(Suggestion& out, const cv::Mat& from, const cv::Mat& to, double width,
                              double height, const SuggestOptions& options) {
  const FeatureMatches candidates = match_features(from, to);
  FeatureMatches kept = global_model_inliers(
      candidates, kGlobalThreshold * std::hypot(width, height), kMinimumMatches);
  if (options.pinned_border) kept = clear_of_pinned_border(kept, width, height, kPinnedStretch);
  kept = smoothly_consistent(spread_over_picture(kept, kMostTested, width, height));
  std::ostringstream message;
  if (kept.size() < kMinimumMatches) {
    message << "No curves suggested from features: the two images have too few features in "
               "common ("
            << plural(candidates.size(), "match", "matches") << ", of which fewer than "
            << kMinimumMatches << " agree with one smooth warp)";
    return message.str();
  }
  // Most of the pairs spread evenly, the rest where the warp bends most.
  const size_t even =
      std::max<size_t>(1, static_cast<size_t>(kEvenShare * static_cast<double>(options.max_pairs)));
  double cell = 1;
  FeatureMatches picked = spread_over_picture(kept, even, width, height, &cell);
  picked = refine_where_bent(picked, kept, options.max_pairs, kBentTolerance, 0.5 * cell);
  // Neighbours of the spread lie about a cell apart; a chain joins
  // neighbours up to a few cells along an edge.
  const EdgeChains chains = chain_along_edges(from, picked, {2.5, 2.5 * cell, 1.5});
  for (const FeatureMatches& chain : chains.chains) add_chain_pair(out, chain);
  // Short enough that no two pairs come close (picks keep half a cell apart).
  const double length = std::clamp(0.2 * cell, 3.0, 20.0);
  for (const FeatureMatch& m : chains.isolated)
    add_isolated_pair(out, m, kept, length, width, height);
  out.feature_matches = picked.size();
  out.edge_curves = chains.chains.size();
  message << "Suggested " << plural(out.source.curves.size(), "curve pair", "curve pairs") << " ("
          << out.edge_curves << " along edges) from " << out.feature_matches << " of "
          << plural(candidates.size(), "feature match", "feature matches");
  return message.str();
}

}  // namespace

bool faces_available(std::string* why) {
  return face_landmarks_available(why);
}

const char* face_model_path() {
  const char* chosen = std::getenv("MORVANE_FACE_MODEL");
  return chosen && *chosen ? chosen : "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
}

Suggestion suggest_curves(const SuggestImage& source, const SuggestImage& destination,
                          const SuggestOptions& options) {
  std::string why;
  if (options.faces && !faces_available(&why)) throw SuggestError(why);
  const cv::Mat from = grey_image(source);
  const cv::Mat to = grey_image(destination);
  const double width = source.width, height = source.height;

  Suggestion out;
  std::vector<std::string> said;
  if (options.max_pairs > 0)
    said.push_back(add_feature_pairs(out, from, to, width, height, options));
  if (options.faces) {
    FaceCurves faces = face_curve_pairs(from, to);
    out.face_curves = faces.source.curves.size();
    for (Stroke& c : faces.source.curves) out.source.curves.push_back(std::move(c));
    for (Stroke& c : faces.destination.curves) out.destination.curves.push_back(std::move(c));
    if (!faces.problem.empty())
      said.push_back("no face curves: " + faces.problem);
    else if (said.empty())
      said.push_back("Suggested " + plural(out.face_curves, "curve pair", "curve pairs") +
                     " along the face");
    else
      said.push_back(std::to_string(out.face_curves) + " along the face");
  }
  std::string message;
  for (const std::string& part : said) message += (message.empty() ? "" : "; ") + part;
  if (!message.empty()) message[0] = static_cast<char>(std::toupper(message[0]));
  out.message = message + ".";
  return out;
}

}  // namespace Zarn::Morvane
