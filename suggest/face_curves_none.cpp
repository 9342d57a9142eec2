// SPDX-License-Identifier: Apache-2.0
// Face curves in a build without dlib: never available, and saying why.
#include "suggest/face_curves.h"
#include "suggest/suggest.h"

namespace Zarn::Morvane {

namespace {
const char* const kWhy =
    "This morvane was built without dlib, so it cannot find faces: install libdlib-dev "
    "(apt-get install libdlib-dev) and build it again.";
}

bool face_landmarks_available(std::string* why) {
  if (why) *why = kWhy;
  return false;
}

FaceCurves face_curve_pairs(const cv::Mat&, const cv::Mat&) {
  throw SuggestError(kWhy);
}

}  // namespace Zarn::Morvane
