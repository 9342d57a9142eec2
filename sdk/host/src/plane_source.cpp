// SPDX-License-Identifier: Apache-2.0
// Image sources over an in-memory plane.
#include "Zy/Host/PlaneSource.h"

#include "Zy/Image/Row.h"

namespace Zy::Host {

// Serves rows from an image held in memory: set_image replaces the plane and invalidates the
// operator, so that the next _validate publishes the new box, format and channels before fill_row
// reads from it.
void PlaneSource::set_image(ImagePlane plane, const Format& format) {
  plane_ = std::move(plane);
  format_ = format;
  invalidate();
}

void PlaneSource::_validate(bool) {
  info_ = IopInfo{};
  info_.box = plane_.box();
  info_.format = &format_;
  info_.full_size_format = &format_;
  info_.channels = plane_.channels();
}

void PlaneSource::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  plane_.read_row(y, x, r, channels, row);
}

}  // namespace Zy::Host
