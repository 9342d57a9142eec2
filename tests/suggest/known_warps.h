// SPDX-License-Identifier: Apache-2.0
// Test support: photographs, their copies warped by smooth fields made here,
// and the warp that curve pairs give, measured against the field.
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <string>

#include "Zy/Image/ImagePlane.h"
#include "curves/curve_types.h"
#include "suggest/suggest.h"

namespace morvane_test {

struct Position {
  double x = 0;
  double y = 0;
};

// A warp as the node takes it: from a destination position to the source
// position shown there, in the curves' coordinates (pixels, y up).
using Field = std::function<Position(double x, double y)>;

// Smooth fields over a width x height frame.
Field thin_plate_field(double width, double height);   // a spline through nine moved points
Field perspective_field(double width, double height);  // corners moved by a few percent
Field bulge_field(double width, double height);        // a magnifying bulge off the centre
Field identity_field();

// A picture (float, 1 or 3 channels, top row first, values 0..1), read and
// written as the host reads and writes image files (8 bit when written).
cv::Mat read_picture(const std::string& path);
void save_picture(const cv::Mat& picture, const std::string& path);
// The test data's cat saved at `a` and its copy under thin_plate_field at
// `b`; returns the cat.
cv::Mat save_cat_and_warped_copy(const std::string& a, const std::string& b);
// 1920 x 1080 of the test data's three photographs and their mirror images,
// a little enlarged.
cv::Mat photograph_1080p(const std::string& data);
cv::Mat grey(const cv::Mat& picture);
// Uniform noise, the same for the same seed.
cv::Mat noise(int width, int height, int channels, uint64_t seed);

// The picture B with B(p) = A(field(p)) (bicubic, edges mirrored).
cv::Mat warped(const cv::Mat& picture, const Field& field);

// The picture as the host's plane: red, green and blue (grey in all three), rows up.
Zy::Image::ImagePlane plane_of(const cv::Mat& picture);

// The suggestion for two pictures, as suggest_curves makes it from their planes.
Zarn::Morvane::Suggestion suggest(const cv::Mat& a, const cv::Mat& b,
                                  const Zarn::Morvane::SuggestOptions& options = {});

struct WarpErrors {
  double median = 0;
  double p95 = 0;
  double hull_share = 0;  // of the frame, covered by the destination points' convex hull
  size_t samples = 0;
};

// The warp the curve pairs give (the node's spline through their
// correspondences) against `field`, on a grid of `step` pixels inside the
// convex hull of the destination curves' control points.
WarpErrors warp_errors(const Zarn::Morvane::StrokeSet& source,
                       const Zarn::Morvane::StrokeSet& destination, const Field& field, int width,
                       int height, int step);

}  // namespace morvane_test
