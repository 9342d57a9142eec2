// SPDX-License-Identifier: Apache-2.0
// An image source whose pixels sit in memory, in an image plane: what a file
// reader hands over, and what tests and benchmarks feed a graph with. Samples
// read its plane directly, without a copy.
#pragma once

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Format.h"
#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/Iop.h"

namespace Zy::Host {

class PlaneSource : public Iop {
 public:
  explicit PlaneSource(Image::Node* node) : Iop(node) {}

  const char* class_name() const override { return "PlaneSource"; }

  // The image: its data box and channels are the plane's, its frame `format`.
  void set_image(ImagePlane plane, const Format& format);
  const ImagePlane& plane() const { return plane_; }

  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override;

 protected:
  void _validate(bool for_real) override;
  const ImagePlane* memory_plane() const override { return &plane_; }

 private:
  ImagePlane plane_;
  Format format_;
};

}  // namespace Zy::Host
