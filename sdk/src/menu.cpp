// SPDX-License-Identifier: Apache-2.0
// Menu labels as a person reads them.
#include "Zy/Image/Menu.h"

namespace Zy::Image {

std::string Menu::display_label(const std::string& label) {
  std::string shown;
  shown.reserve(label.size());
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '\\' && i + 1 < label.size()) ++i;
    shown += label[i];
  }
  return shown;
}

}  // namespace Zy::Image
