// SPDX-License-Identifier: Apache-2.0
// The plug-in's one registration record: the "Morvane" node class.
#include <new>

#include "Zy/Image/Op.h"
#include "Zy/Image/Version.h"
#include "node/morvane_iop.h"

namespace Zarn::Morvane {

namespace {

Zy::Image::Op* make_op(Zy::Image::Node* node) {
  return new (std::nothrow) MorvaneIop(node);
}

const Zy::Image::Op::Description description("Morvane", make_op,
                                             __DATE__ " for " ZY_IMAGE_VERSION_STRING);

}  // namespace

}  // namespace Zarn::Morvane
