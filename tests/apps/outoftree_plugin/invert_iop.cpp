// SPDX-License-Identifier: Apache-2.0
// "Invert": 1 - value for red, green and blue; alpha passes through.
#include <Zy/Image/Iop.h>
#include <Zy/Image/Row.h>
#include <Zy/Image/Version.h>

namespace {

// Has its one input fill the caller's row and then inverts the values in place, while the static
// record at the end registers make as the factory for the name Invert.
class InvertIop : public Zy::Image::Iop {
 public:
  explicit InvertIop(Zy::Image::Node* node) : Iop(node) { inputs(1); }
  const char* class_name() const override { return "Invert"; }

  void fill_row(int y, int x, int r, const Zy::Image::ChannelSet& channels,
                Zy::Image::Row& row) override {
    input(0)->get(y, x, r, channels, row);
    for (Zy::Image::Channel z : channels) {
      // Every requested channel other than alpha is inverted, so 0.25 becomes 0.75.
      if (z == Zy::Image::Chan_Alpha) continue;
      float* values = row.writable(z);
      for (int X = x; X < r; ++X) values[X] = 1.0f - values[X];
    }
  }
};

Zy::Image::Op* make(Zy::Image::Node* node) {
  return new InvertIop(node);
}
const Zy::Image::Op::Description record("Invert", make, __DATE__ " for " ZY_IMAGE_VERSION_STRING);

}  // namespace
