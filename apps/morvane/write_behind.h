// SPDX-License-Identifier: Apache-2.0
// A frame's images written on threads of their own while the next frames
// render. Encoding (the costly part) of two frames overlaps, since an
// encoder rarely fills every core (PNG and TIFF encode on one thread, an
// OpenEXR frame leaves cores idle near its end); the files go into place in
// frame order, each frame's only once the one before is in place. At most
// two frames wait to be written, so memory stays bounded.
#pragma once

#include <deque>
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
  // Frames being written at once.
  static constexpr size_t kFramesInFlight = 2;

  // `written` is called after each image is in place, in frame order and one
  // call at a time, with the image and the seconds its encoding and writing
  // took (not the wait for the frame before).
  explicit WriteBehind(std::function<void(const ImageToWrite&, double seconds)> written);
  ~WriteBehind();  // waits for the writes in progress, which a signal abandons
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts writing `images` in order, once fewer than kFramesInFlight frames
  // are being written; throws the failure of a frame that was waited for.
  // After a failure no later frame is put in place.
  void write(std::vector<ImageToWrite> images);
  // Waits until everything handed over is written; throws the first failure.
  void finish();

 private:
  // Waits for the oldest frame in flight and throws its failure.
  void finish_oldest();

  std::function<void(const ImageToWrite&, double)> written_;
  std::deque<std::shared_future<void>> in_flight_;  // oldest first
};

}  // namespace morvane
