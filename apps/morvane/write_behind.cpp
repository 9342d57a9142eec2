// SPDX-License-Identifier: Apache-2.0
// Writing a frame's images behind the render of the next frame.
#include "write_behind.h"

#include <chrono>

#include "interrupt.h"

namespace morvane {

using namespace Zy::Host;

WriteBehind::WriteBehind(std::function<void(const ImageToWrite&, double)> written)
    : written_(std::move(written)) {}

WriteBehind::~WriteBehind() {
  if (writing_.valid()) writing_.wait();
}

void WriteBehind::write(std::vector<ImageToWrite> images) {
  finish();
  writing_ = std::async(std::launch::async, [this, images = std::move(images)] {
    for (const ImageToWrite& image : images) {
      const auto start = std::chrono::steady_clock::now();
      try {
        write_image(image.path, image.plane, image.width, image.height, image.settings,
                    throw_if_interrupted);
      } catch (const ImageFileError& e) {
        throw ImageFileError("Node " + image.node + ": " + e.what());
      }
      written_(image,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  });
}

void WriteBehind::finish() {
  if (!writing_.valid()) return;
  // Polled, so that a signal is seen while a long write goes on.
  while (writing_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    throw_if_interrupted();
  writing_.get();
}

}  // namespace morvane
