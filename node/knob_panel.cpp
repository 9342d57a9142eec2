// The node's knob panel.
#include "node/morvane_iop.h"

namespace Zarn::Morvane {

void MorvaneIop::knobs(Zy::Image::Knob_Closure&) {}

}  // namespace Zarn::Morvane
