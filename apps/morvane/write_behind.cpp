// SPDX-License-Identifier: Apache-2.0
// Writing frames' images behind the render of the next frames.
#include "write_behind.h"

#include <chrono>

#include "interrupt.h"

namespace morvane {

using namespace Zy::Host;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

WriteBehind::WriteBehind(std::function<void(const ImageToWrite&, double)> written)
    : written_(std::move(written)) {}

WriteBehind::~WriteBehind() {
  for (const std::shared_future<void>& frame : in_flight_) frame.wait();
}

void WriteBehind::write(std::vector<ImageToWrite> images) {
  while (in_flight_.size() >= kFramesInFlight) finish_oldest();
  std::shared_future<void> before =
      in_flight_.empty() ? std::shared_future<void>() : in_flight_.back();
  in_flight_.push_back(
      std::async(std::launch::async, [this, images = std::move(images), before] {
        std::vector<std::vector<unsigned char>> encoded;
        std::vector<double> seconds;
        for (const ImageToWrite& image : images) {
          const Clock::time_point start = Clock::now();
          try {
            encoded.push_back(encode_image(image.path, image.plane, image.width, image.height,
                                           image.settings, throw_if_interrupted));
          } catch (const ImageFileError& e) {
            throw ImageFileError("Node " + image.node + ": " + e.what());
          }
          seconds.push_back(seconds_since(start));
        }
        // A failure of the frame before ends this one too, before any of
        // its files is in place.
        if (before.valid()) before.get();
        for (size_t i = 0; i < images.size(); ++i) {
          const Clock::time_point start = Clock::now();
          try {
            write_file_atomically(images[i].path, encoded[i], throw_if_interrupted);
          } catch (const FileWriteError& e) {
            throw ImageFileError("Node " + images[i].node + ": " + e.what());
          }
          encoded[i] = {};
          written_(images[i], seconds[i] + seconds_since(start));
        }
      }).share());
}

void WriteBehind::finish_oldest() {
  const std::shared_future<void> oldest = in_flight_.front();
  // Polled, so that a signal is seen while a long write goes on.
  while (oldest.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    throw_if_interrupted();
  in_flight_.pop_front();
  oldest.get();
}

void WriteBehind::finish() {
  while (!in_flight_.empty()) finish_oldest();
}

}  // namespace morvane
