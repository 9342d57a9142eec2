// The pixel engine: rows of the warped image.
#include "Zy/Image/Row.h"
#include "node/morvane_iop.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

void MorvaneMath::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  if (Iop* in = input(0)) in->get(y, x, r, channels, row);
}

void MorvaneIop::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  MorvaneMath::fill_row(y, x, r, channels, row);
}

}  // namespace Zarn::Morvane
