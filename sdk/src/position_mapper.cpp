// SPDX-License-Identifier: Apache-2.0
// The position mapping interface's one definition, which places its type
// information in this library, so that a host's dynamic_cast finds it in a
// plug-in loaded with its symbols kept to itself.
#include "Zy/Image/PositionMapper.h"

namespace Zy::Image {

PositionMapper::~PositionMapper() = default;

}  // namespace Zy::Image
