// SPDX-License-Identifier: Apache-2.0
// Test support: an image whose values say where they came from, and that
// counts the rows it was asked to compute.
#pragma once

#include <atomic>
#include <cmath>

#include "Zy/Image/Iop.h"
#include "Zy/Image/Row.h"

namespace morvane_test {

// Pixel (X, Y) holds red X + 0.5 and green Y + 0.5 (linear, so any symmetric
// filter returns the position it was centred on), blue 1000 Y + X, alpha 1.
// The data box is `box`; `special` pixels hold NaN (red) and +inf (green).
class PositionSource : public Zy::Image::Iop {
 public:
  explicit PositionSource(Zy::Image::Box box)
      : Iop(nullptr), box_(box), format_(box.r(), box.t()) {}
  const char* class_name() const override { return "PositionSource"; }

  static float blue(int x, int y) {
    return 1000.0f * static_cast<float>(y) + static_cast<float>(x);
  }

  void fill_row(int y, int x, int r, const Zy::Image::ChannelSet& channels,
                Zy::Image::Row& row) override {
    rows_filled.fetch_add(1, std::memory_order_relaxed);
    using namespace Zy::Image;
    for (Channel z : channels) {
      float* out = row.writable(z);
      for (int X = x; X < r; ++X) {
        switch (z) {
          case Chan_Red:
            out[X] = static_cast<float>(X) + 0.5f + offset;
            break;
          case Chan_Green:
            out[X] = static_cast<float>(y) + 0.5f;
            break;
          case Chan_Blue:
            out[X] = blue(X, y);
            break;
          default:
            out[X] = 1.0f;
        }
        if (X == special_x && y == special_y) {
          if (z == Chan_Red) out[X] = NAN;
          if (z == Chan_Green) out[X] = INFINITY;
        }
      }
    }
  }

  std::atomic<int> rows_filled{0};
  float offset = 0.0f;  // added to red, to tell a recomputed image from a cached one
  int special_x = -1000, special_y = -1000;

 protected:
  void _validate(bool) override {
    info_ = Zy::Image::IopInfo{};
    info_.box = box_;
    info_.format = info_.full_size_format = &format_;
    info_.channels = Zy::Image::Mask_RGBA;
  }

 private:
  Zy::Image::Box box_;
  Zy::Image::Format format_;
};

}  // namespace morvane_test
