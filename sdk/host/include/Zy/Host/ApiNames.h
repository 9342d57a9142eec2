// SPDX-License-Identifier: Apache-2.0
// The host runtime is written in the plug-in API's vocabulary (operators,
// knobs, images, hashes): its namespace sees the API's names unqualified.
// Where both define a name (Node), the host's own wins inside Zy::Host;
// code outside names Zy::Host::Node or Zy::Image::Node in full.
#pragma once

namespace Zy::Image {}

namespace Zy::Host {
using namespace Zy::Image;
}  // namespace Zy::Host
