// SPDX-License-Identifier: Apache-2.0
// Internal: the pixels an image operator's samples read, made once on the
// first sample by whichever thread gets there first (the others help).
#pragma once

#include <tbb/collaborative_call_once.h>

#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/Iop.h"

namespace Zy::Image {

struct Iop::SampleCache {
  tbb::collaborative_once_flag once;
  const ImagePlane* plane = nullptr;  // `copy` or the operator's memory plane
  ImagePlane copy;
};

}  // namespace Zy::Image
