// Reactions of the node to knob changes.
#include "node/morvane_iop.h"

namespace Zarn::Morvane {

int MorvaneIop::knob_changed(Zy::Image::Knob*) { return 1; }

}  // namespace Zarn::Morvane
