// SPDX-License-Identifier: Apache-2.0
// A frame's images written on a thread of their own while the next frame
// renders: one frame waits to be written at most, so memory stays bounded.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "Zy/Host/ImageFile.h"

namespace morvane {

// One image to write, with everything the write needs copied from its node,
// so that the writing thread never touches the graph.
struct ImageToWrite {
  std::string node;  // for messages
  std::string path;
  int frame = 0;
  Zy::Image::ImagePlane plane;
  int width = 0;
  int height = 0;
  Zy::Host::WriteSettings settings;
  double read_seconds = 0;  // for --timing
  double render_seconds = 0;
};

class WriteBehind {
 public:
  // `written` is called on the writing thread after each image is in place,
  // with the image and the seconds its write took.
  explicit WriteBehind(std::function<void(const ImageToWrite&, double seconds)> written);
  ~WriteBehind();  // waits for a write in progress, which a signal abandons
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Waits for the frame being written (throwing its failure), then starts
  // writing `images` in order.
  void write(std::vector<ImageToWrite> images);
  // Waits until everything handed over is written; throws the first failure.
  void finish();

 private:
  std::function<void(const ImageToWrite&, double)> written_;
  std::future<void> writing_;
};

}  // namespace morvane
