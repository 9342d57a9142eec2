// SPDX-License-Identifier: Apache-2.0
// Robust motion fits: OpenCV's RANSAC estimators for the similarity, affine
// and perspective models, and a median consensus for the translation.
#include "motion_fit.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>

namespace Zarn::Morvane {

namespace {

constexpr int kRansacIterations = 2000;
constexpr double kRansacConfidence = 0.995;
constexpr int kRefineIterations = 10;
// Points spread across their main direction less than this share of their
// spread along it (or less than half a pixel) are taken as a line: an affine
// or perspective motion across it would come from the noise of the few
// pixels they stray from it, multiplied along the curve's length.
constexpr double kMinSpreadShare = 0.1;
constexpr double kMinSpread = 0.5;

size_t points_needed(MotionModel model) {
  switch (model) {
    case MotionModel::Translation:
      return 1;
    case MotionModel::Similarity:
      return 2;
    case MotionModel::Affine:
      return 3;
    case MotionModel::Perspective:
      return 4;
  }
  return 1;
}

MotionModel simpler(MotionModel model) {
  switch (model) {
    case MotionModel::Perspective:
      return MotionModel::Affine;
    case MotionModel::Affine:
      return MotionModel::Similarity;
    default:
      return MotionModel::Translation;
  }
}

// Whether the points lie too close to one line to say how a motion
// stretches across it: the square roots of their covariance's eigenvalues
// are their spreads along and across their main direction.
bool on_a_line(const std::vector<Point2>& points) {
  Point2 mean;
  for (const Point2& p : points) mean = mean + p;
  mean = mean * (1.0 / static_cast<double>(points.size()));
  double xx = 0, xy = 0, yy = 0;
  for (const Point2& p : points) {
    const Point2 d = p - mean;
    xx += d.x * d.x, xy += d.x * d.y, yy += d.y * d.y;
  }
  const double n = static_cast<double>(points.size());
  xx /= n, xy /= n, yy /= n;
  const double half_trace = 0.5 * (xx + yy);
  const double root = std::sqrt(std::max(0.0, half_trace * half_trace - (xx * yy - xy * xy)));
  const double along = std::sqrt(half_trace + root);
  const double across = std::sqrt(std::max(0.0, half_trace - root));
  return across < kMinSpread || across < kMinSpreadShare * along;
}

std::vector<cv::Point2d> to_cv(const std::vector<Point2>& points) {
  std::vector<cv::Point2d> out;
  out.reserve(points.size());
  for (const Point2& p : points) out.emplace_back(p.x, p.y);
  return out;
}

void count_inliers(MotionFit& fit, const std::vector<Point2>& from, const std::vector<Point2>& to,
                   double threshold) {
  fit.inliers.assign(from.size(), false);
  fit.inlier_count = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    const Point2 moved = fit.motion.apply(from[i]);
    if (std::isfinite(moved.x) && std::isfinite(moved.y) && distance(moved, to[i]) <= threshold) {
      fit.inliers[i] = true;
      ++fit.inlier_count;
    }
  }
}

// The median displacement, then the mean displacement of the points within
// the threshold of it.
MotionFit fit_translation(const std::vector<Point2>& from, const std::vector<Point2>& to,
                          double threshold) {
  std::vector<double> dx, dy;
  for (size_t i = 0; i < from.size(); ++i) dx.push_back(to[i].x - from[i].x);
  for (size_t i = 0; i < from.size(); ++i) dy.push_back(to[i].y - from[i].y);
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  MotionFit fit;
  fit.model = MotionModel::Translation;
  fit.motion.m[2] = median(dx);
  fit.motion.m[5] = median(dy);
  count_inliers(fit, from, to, threshold);
  if (fit.inlier_count == 0) return fit;
  Point2 sum;
  for (size_t i = 0; i < from.size(); ++i)
    if (fit.inliers[i]) sum = sum + (to[i] - from[i]);
  const double n = static_cast<double>(fit.inlier_count);
  fit.motion.m[2] = sum.x / n;
  fit.motion.m[5] = sum.y / n;
  count_inliers(fit, from, to, threshold);
  return fit;
}

// OpenCV's estimators; nullopt when they find no motion.
std::optional<MotionFit> fit_with_opencv(MotionModel model, const std::vector<Point2>& from,
                                         const std::vector<Point2>& to, double threshold) {
  const std::vector<cv::Point2d> a = to_cv(from), b = to_cv(to);
  cv::Mat matrix;
  // The estimators draw their samples from a generator of their own with a
  // fixed seed, so a fit does not depend on the thread it runs on.
  if (model == MotionModel::Perspective) {
    matrix = cv::findHomography(a, b, cv::RANSAC, threshold, cv::noArray(), kRansacIterations,
                                kRansacConfidence);
  } else if (model == MotionModel::Affine) {
    matrix = cv::estimateAffine2D(a, b, cv::noArray(), cv::RANSAC, threshold, kRansacIterations,
                                  kRansacConfidence, kRefineIterations);
  } else {
    matrix = cv::estimateAffinePartial2D(a, b, cv::noArray(), cv::RANSAC, threshold,
                                         kRansacIterations, kRansacConfidence, kRefineIterations);
  }
  if (matrix.empty()) return std::nullopt;
  MotionFit fit;
  fit.model = model;
  for (int r = 0; r < matrix.rows; ++r)
    for (int c = 0; c < 3; ++c)
      fit.motion.m[static_cast<size_t>(r * 3 + c)] = matrix.at<double>(r, c);
  for (double v : fit.motion.m)
    if (!std::isfinite(v)) return std::nullopt;
  count_inliers(fit, from, to, threshold);
  return fit;
}

}  // namespace

Point2 Motion::apply(Point2 p) const {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

Point2 Motion::turn(Point2 p, Point2 offset) const {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  const Point2 q = apply(p);
  // The derivative of the quotient: (row - q * last row) / w.
  const double a = (m[0] - q.x * m[6]) / w, b = (m[1] - q.x * m[7]) / w;
  const double c = (m[3] - q.y * m[6]) / w, d = (m[4] - q.y * m[7]) / w;
  return {a * offset.x + b * offset.y, c * offset.x + d * offset.y};
}

std::optional<MotionFit> fit_motion(MotionModel model, const std::vector<Point2>& from,
                                    const std::vector<Point2>& to, double threshold) {
  if (from.empty() || from.size() != to.size()) return std::nullopt;
  const bool line = on_a_line(from);
  while (model != MotionModel::Translation) {
    const bool determined =
        from.size() >= points_needed(model) && !(line && model != MotionModel::Similarity);
    if (determined) {
      if (auto fit = fit_with_opencv(model, from, to, threshold)) return fit;
    }
    model = simpler(model);
  }
  return fit_translation(from, to, threshold);
}

}  // namespace Zarn::Morvane
