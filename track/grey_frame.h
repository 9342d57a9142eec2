// SPDX-License-Identifier: Apache-2.0
// Inside the tracker: one frame's picture as OpenCV's Lucas-Kanade takes it,
// 8-bit grey with its image pyramid. The one header of the module that names
// OpenCV; callers of the tracker never include it.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "Zy/Image/Box.h"
#include "Zy/Image/ImagePlane.h"
#include "point2.h"
#include "track_request.h"

namespace Zarn::Morvane {

struct GreyFrame {
  int frame = 0;
  Zy::Image::Box box;  // the plane's box, in full-size pixels
  // Row r holds pixel row box.y() + r, column c pixel column box.x() + c:
  // the plane's own order, so nothing is flipped.
  cv::Mat image;
  std::vector<cv::Mat> pyramid;  // with derivatives, for calcOpticalFlowPyrLK

  // Curve coordinates to the image's, where pixel centres lie on whole
  // numbers, and back.
  Point2 to_image(Point2 p) const { return {p.x - 0.5 - box.x(), p.y - 0.5 - box.y()}; }
  Point2 to_curve(Point2 p) const { return {p.x + 0.5 + box.x(), p.y + 0.5 + box.y()}; }
  // Whether every pixel has one value: such a picture has nothing to follow.
  bool constant() const;
};

// The plane's grey picture (see vision/grey_picture.h), in the plane's own
// row order, with its pyramid.
// Throws TrackError naming `frame` and `what` (the FrameSource's description)
// when the plane is empty or has none of the three.
GreyFrame make_grey_frame(const Zy::Image::ImagePlane& plane, int frame,
                          const TrackSettings& settings, const std::string& what);

}  // namespace Zarn::Morvane
