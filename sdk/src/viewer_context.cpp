// SPDX-License-Identifier: Apache-2.0
// A viewer context that no viewer backs: it registers no handles, selects
// nothing, dismisses menus and takes no nudges. The host's viewer overrides
// all of it.
#include "Zy/Image/ViewerContext.h"

namespace Zy::Image {

void ViewerContext::menu(Menu*) {
  event_ = NO_EVENT;
}

bool ViewerContext::nudgeTransform(double&, double&, double, double*, double*) {
  return false;
}

void ViewerContext::add_handle(Knob*, int, HandleCallback, int, const Vector3&, Cursor) {}
void ViewerContext::begin_shape(Knob*, int, HandleCallback, int, const Vector3&, Cursor) {}
void ViewerContext::end_shape() {}
bool ViewerContext::handle_selected(const Knob*, HandleCallback, int) const {
  return false;
}

}  // namespace Zy::Image
