// SPDX-License-Identifier: Apache-2.0
// Image format: the full frame size and the pixel aspect ratio.
#pragma once

#include <string>

#include "Box.h"

namespace Zy::Image {

class Hash;

class Format : public Box {
 public:
  Format() = default;
  Format(int width, int height, double pixel_aspect = 1.0, std::string name = {})
      : Box(0, 0, width, height),
        width_(width),
        height_(height),
        pixel_aspect_(pixel_aspect),
        name_(std::move(name)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  double pixel_aspect() const { return pixel_aspect_; }
  const std::string& name() const { return name_; }

  // Appends what makes two formats differ: size and pixel aspect.
  void append(Hash& hash) const;

  bool operator==(const Format& o) const {
    return width_ == o.width_ && height_ == o.height_ && pixel_aspect_ == o.pixel_aspect_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  double pixel_aspect_ = 1.0;
  std::string name_;
};

}  // namespace Zy::Image
