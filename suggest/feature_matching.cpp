// SPDX-License-Identifier: Apache-2.0
// SIFT features of both pictures and their cross-checked ratio-test matches.
#include "suggest/feature_matching.h"

#include <opencv2/features2d.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>

#include "suggest/grey_image.h"

namespace Zarn::Morvane {

namespace {

struct Features {
  std::vector<cv::KeyPoint> points;
  cv::Mat descriptors;
};

Features detect(const cv::Mat& picture, int max_features) {
  Features f;
  cv::SIFT::create(max_features)->detectAndCompute(picture, cv::noArray(), f.points, f.descriptors);
  return f;
}

}  // namespace

FeatureMatches match_features(const cv::Mat& source, const cv::Mat& destination,
                              const MatchingSettings& settings) {
  // The two pictures are described at the same time; each detection is
  // itself parallel over the picture.
  auto later =
      std::async(std::launch::async, detect, std::cref(destination), settings.max_features);
  const Features from = detect(source, settings.max_features);
  const Features to = later.get();
  if (from.points.size() < 2 || to.points.size() < 2) return {};

  cv::BFMatcher matcher(cv::NORM_L2);
  std::vector<std::vector<cv::DMatch>> forward;
  std::vector<cv::DMatch> backward;
  matcher.knnMatch(from.descriptors, to.descriptors, forward, 2);
  matcher.match(to.descriptors, from.descriptors, backward);

  // SIFT gives one feature per orientation at a place: keep the most
  // distinctive match of each source place, since a warp takes one
  // displacement there.
  std::map<std::pair<long, long>, FeatureMatch> by_place;
  const int source_height = source.rows, destination_height = destination.rows;
  for (const auto& pair : forward) {
    if (pair.size() < 2) continue;
    const cv::DMatch& best = pair[0];
    if (!(best.distance < settings.ratio * pair[1].distance)) continue;
    if (backward[static_cast<size_t>(best.trainIdx)].trainIdx != best.queryIdx) continue;
    const cv::KeyPoint& a = from.points[static_cast<size_t>(best.queryIdx)];
    const cv::KeyPoint& b = to.points[static_cast<size_t>(best.trainIdx)];
    FeatureMatch m;
    m.source_x = curve_x(a.pt.x);
    m.source_y = curve_y(a.pt.y, source_height);
    m.destination_x = curve_x(b.pt.x);
    m.destination_y = curve_y(b.pt.y, destination_height);
    m.ratio = pair[1].distance > 0 ? best.distance / pair[1].distance : 0.0f;
    // OpenCV measures angles in degrees with rows going down.
    m.angle = static_cast<float>(-a.angle * CV_PI / 180.0);
    m.size = a.size;
    const std::pair<long, long> place{std::lround(m.source_x * 4), std::lround(m.source_y * 4)};
    auto [it, added] = by_place.emplace(place, m);
    if (!added && m.ratio < it->second.ratio) it->second = m;
  }
  // Likewise one match per destination place.
  std::map<std::pair<long, long>, FeatureMatch> by_destination;
  for (const auto& [place, m] : by_place) {
    const std::pair<long, long> to_place{std::lround(m.destination_x * 4),
                                         std::lround(m.destination_y * 4)};
    auto [it, added] = by_destination.emplace(to_place, m);
    if (!added && m.ratio < it->second.ratio) it->second = m;
  }
  FeatureMatches matches;
  matches.reserve(by_destination.size());
  for (const auto& [place, m] : by_destination) matches.push_back(m);
  return matches;
}

}  // namespace Zarn::Morvane
