// SPDX-License-Identifier: Apache-2.0
// Suggested curve pairs from two pictures: features of the source image
// matched to the destination image, kept where they agree with one smooth
// warp, spread over the picture and made into ordinary curve pairs (matches
// along one edge become one open curve, isolated matches short two-point
// curves), optionally with curves along the landmarks of one face in each
// image. The one interface the command line, the viewer and the Python
// module share.
//
// Positions are in pixels of each full-size image, counted from its
// bottom-left corner, as the curves are everywhere.
#pragma once

#include <cstddef>
#include <string>

#include "Zy/Image/Error.h"
#include "Zy/Image/ImagePlane.h"
#include "curves/curve_types.h"

namespace Zarn::Morvane {

// A request that cannot be met (faces asked for where they are not
// available); the text says what to install.
class SuggestError : public Zy::Image::Error {
 public:
  using Error::Error;
};

// An image as the host hands it over: float red, green and blue in linear
// light (only red when it lacks the others) with rows counting upwards, in a frame of
// width x height pixels. The plane may cover part of the frame; the rest
// counts as black.
struct SuggestImage {
  const Zy::Image::ImagePlane& plane;
  int width = 0;
  int height = 0;
};

struct SuggestOptions {
  // The most curve pairs made from feature matches (face curves come on top);
  // 0 makes none, and looks for no features.
  size_t max_pairs = 150;
  // Curves along one face's landmarks in each image (see faces_available()).
  bool faces = false;
  // The frame's edge is pinned in both sets (the border curve): matches that
  // move further than a quarter of their distance to the edge are left out,
  // since the warp would stretch so much between them and the edge that its
  // samples there reach outside the picture (or fold).
  bool pinned_border = false;
};

struct Suggestion {
  StrokeSet source;            // curve i of this set ...
  StrokeSet destination;       // ... corresponds to curve i of this one, point for point
  size_t feature_matches = 0;  // matches kept, each a point of the curve pairs
  size_t edge_curves = 0;      // curve pairs along an edge, of several matches each
  size_t face_curves = 0;      // curve pairs along face landmarks
  // One sentence for a status line: what was found, or why nothing was.
  std::string message;
};

// Suggests curve pairs that take `source` onto `destination`. Never fails for
// lack of common features: the suggestion is then empty and its message
// says so. Throws SuggestError when options.faces cannot be met, and
// Zy::Image::Error for an image without pixels.
Suggestion suggest_curves(const SuggestImage& source, const SuggestImage& destination,
                          const SuggestOptions& options = {});

// Whether face curves can be suggested: the program was built with dlib and
// the landmark model is installed. When not, `why` says what to install.
bool faces_available(std::string* why = nullptr);

// Where the 68-point face landmark model is looked for: MORVANE_FACE_MODEL
// when it is set, else where Debian's libdlib-data installs it.
const char* face_model_path();

}  // namespace Zarn::Morvane
