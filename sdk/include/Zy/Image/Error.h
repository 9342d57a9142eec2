// SPDX-License-Identifier: Apache-2.0
// The one base of every exception the SDK and the host runtime throw, so a
// program can tell their faults from others'. Its text is a full sentence a
// person can act on, naming the node, knob, file or value concerned.
#pragma once

#include <stdexcept>

namespace Zy::Image {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Zy::Image
