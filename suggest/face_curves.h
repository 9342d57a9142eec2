// SPDX-License-Identifier: Apache-2.0
// Curve pairs along the 68 landmarks of one face in each picture (dlib's
// HOG face detector and its landmark model): the jaw, the brows, the nose,
// the eyes and the lips, each a curve of landmarks, open or closed.
#pragma once

#include <opencv2/core.hpp>

#include <string>

#include "curves/curve_types.h"

namespace Zarn::Morvane {

struct FaceCurves {
  StrokeSet source;
  StrokeSet destination;
  // Empty when both pictures showed a face; otherwise which did not.
  std::string problem;
};

// Whether this build has dlib and the model file is there; `why` says what to install.
bool face_landmarks_available(std::string* why);

// The curve pairs of the largest face in each picture (8-bit grey, top row
// first); none, and `problem` set, when either shows no face. Throws
// SuggestError when face landmarks are not available.
FaceCurves face_curve_pairs(const cv::Mat& source, const cv::Mat& destination);

}  // namespace Zarn::Morvane
