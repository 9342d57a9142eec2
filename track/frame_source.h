// SPDX-License-Identifier: Apache-2.0
// Where a track gets its pictures: the image a knob's curves lie on, one
// frame at a time, in full-size pixels.
#pragma once

#include <string>
#include <vector>

#include "Zy/Image/ImagePlane.h"

namespace Zarn::Morvane {

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  // The picture at `frame`: its red, green and blue (or whichever of them
  // the plane has), over a box that holds the curves, rows counting upwards
  // in the curves' coordinates. Every frame of one track has the same box.
  // Called from one thread at a time, in the order the frames are tracked,
  // not necessarily from the thread that started the track. Throws an
  // exception derived from Zy::Image::Error whose message names the frame
  // and what could not be read.
  virtual Zy::Image::ImagePlane frame(int frame) = 0;

  // A hint before the frames are asked for: the frames the track will read,
  // in that order, so that a source can read files ahead.
  virtual void will_read(const std::vector<int>& frames) { (void)frames; }

  // What the pictures are, for messages: "input src of node Morph".
  virtual std::string describe() const = 0;
};

}  // namespace Zarn::Morvane
