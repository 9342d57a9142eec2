// SPDX-License-Identifier: Apache-2.0
// Image sources that the host generates, for tests and quick set-ups:
// a constant colour, a position-coded gradient and a checkerboard. Each
// makes a width x height RGBA image whose data box is the whole frame.
#pragma once

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Iop.h"

namespace Zy::Host {

class GeneratedSource : public Iop {
 public:
  explicit GeneratedSource(Image::Node* node) : Iop(node) {}

  int width = 640;
  int height = 480;

  void knobs(Knob_Closure& f) override;

 protected:
  void _validate(bool for_real) override;

 private:
  Format format_;
};

// Every pixel holds `color`.
class ConstantSource : public GeneratedSource {
 public:
  explicit ConstantSource(Image::Node* node) : GeneratedSource(node) {}
  const char* class_name() const override { return "Constant"; }
  void knobs(Knob_Closure& f) override;
  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override;

  float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Pixel (X, Y) holds red (X + 0.5) / width, green (Y + 0.5) / height,
// blue 1 - red, alpha 1: a value says where it came from.
class GradientSource : public GeneratedSource {
 public:
  explicit GradientSource(Image::Node* node) : GeneratedSource(node) {}
  const char* class_name() const override { return "Gradient"; }
  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override;
};

// Squares of `size` pixels, alternating dark (0.1) and light (0.9) grey, alpha 1;
// the square at the origin is light.
class CheckerboardSource : public GeneratedSource {
 public:
  explicit CheckerboardSource(Image::Node* node) : GeneratedSource(node) {}
  const char* class_name() const override { return "CheckerBoard"; }
  void knobs(Knob_Closure& f) override;
  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override;

  int size = 32;
};

}  // namespace Zy::Host
