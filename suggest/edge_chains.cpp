// SPDX-License-Identifier: Apache-2.0
// Chains of matches along the source picture's edges.
#include "suggest/edge_chains.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "suggest/grey_image.h"

namespace Zarn::Morvane {

namespace {

// Where an edge pixel lies: its contour and its arc length along it.
struct EdgePlace {
  int contour = -1;
  double arc = 0;
};

struct OnEdge {
  size_t match;
  EdgePlace place;
};

}  // namespace

EdgeChains chain_along_edges(const cv::Mat& source, const FeatureMatches& matches,
                             const ChainSettings& settings) {
  EdgeChains result;
  if (settings.longest_gap <= 0 || matches.size() < 2) {
    result.isolated = matches;
    return result;
  }
  cv::Mat blurred, edges;
  cv::GaussianBlur(source, blurred, cv::Size(0, 0), 1.5);
  // Thresholds from the picture's own contrast: Otsu's level and half of it.
  cv::Mat unused;
  const double high = cv::threshold(blurred, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::Canny(blurred, edges, 0.5 * high, high, 3, true);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);

  // Each edge pixel's first place along its contour (a thin edge is walked
  // out and back, so its first visits run along it in order).
  cv::Mat contour_of(edges.size(), CV_32S, cv::Scalar(-1));
  cv::Mat arc_of(edges.size(), CV_64F, cv::Scalar(0));
  for (size_t c = 0; c < contours.size(); ++c) {
    double arc = 0;
    for (size_t k = 0; k < contours[c].size(); ++k) {
      const cv::Point& p = contours[c][k];
      if (k > 0) arc += std::hypot(p.x - contours[c][k - 1].x, p.y - contours[c][k - 1].y);
      if (contour_of.at<int>(p) < 0) {
        contour_of.at<int>(p) = static_cast<int>(c);
        arc_of.at<double>(p) = arc;
      }
    }
  }

  const int reach = static_cast<int>(std::ceil(settings.reach));
  std::vector<OnEdge> on_edge;
  std::vector<bool> chained(matches.size(), false);
  for (size_t i = 0; i < matches.size(); ++i) {
    const double column = picture_column(matches[i].source_x);
    const double row = picture_row(matches[i].source_y, source.rows);
    double nearest = settings.reach * settings.reach;
    EdgePlace place;
    const int c0 = static_cast<int>(std::lround(column)), r0 = static_cast<int>(std::lround(row));
    for (int r = std::max(r0 - reach, 0); r <= std::min(r0 + reach, source.rows - 1); ++r)
      for (int c = std::max(c0 - reach, 0); c <= std::min(c0 + reach, source.cols - 1); ++c) {
        const int contour = contour_of.at<int>(r, c);
        const double d2 = (c - column) * (c - column) + (r - row) * (r - row);
        if (contour >= 0 && d2 <= nearest) {
          nearest = d2;
          place = {contour, arc_of.at<double>(r, c)};
        }
      }
    if (place.contour >= 0) on_edge.push_back({i, place});
  }
  std::sort(on_edge.begin(), on_edge.end(), [](const OnEdge& a, const OnEdge& b) {
    return a.place.contour != b.place.contour ? a.place.contour < b.place.contour
                                              : a.place.arc < b.place.arc;
  });

  // Neighbours along one contour join a chain while their gap is short and
  // neither picture puts them much further apart than the edge does.
  const auto joins = [&](const OnEdge& a, const OnEdge& b) {
    if (a.place.contour != b.place.contour) return false;
    const double gap = b.place.arc - a.place.arc;
    if (gap <= 0 || gap > settings.longest_gap) return false;
    const FeatureMatch& p = matches[a.match];
    const FeatureMatch& q = matches[b.match];
    const double limit = settings.straying * gap + settings.reach * 2;
    return std::hypot(q.source_x - p.source_x, q.source_y - p.source_y) <= limit &&
           std::hypot(q.destination_x - p.destination_x, q.destination_y - p.destination_y) <=
               limit;
  };
  size_t start = 0;
  while (start < on_edge.size()) {
    size_t end = start + 1;
    while (end < on_edge.size() && joins(on_edge[end - 1], on_edge[end])) ++end;
    if (end - start >= 2) {
      FeatureMatches chain;
      for (size_t k = start; k < end; ++k) {
        chain.push_back(matches[on_edge[k].match]);
        chained[on_edge[k].match] = true;
      }
      result.chains.push_back(std::move(chain));
    }
    start = end;
  }
  for (size_t i = 0; i < matches.size(); ++i)
    if (!chained[i]) result.isolated.push_back(matches[i]);
  return result;
}

}  // namespace Zarn::Morvane
