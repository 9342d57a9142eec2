// SPDX-License-Identifier: Apache-2.0
// A plug-in whose record says it was built for the next ABI version of the
// SDK, as headers of that version would have it: the loader must refuse it.
#include "Zy/Image/Op.h"
#include "Zy/Image/Version.h"

namespace {

Zy::Image::Op* make_nothing(Zy::Image::Node*) {
  return nullptr;
}

const Zy::Image::Op::Description record("FromAnotherAbi", make_nothing, "test",
                                        ZY_IMAGE_ABI_VERSION + 1);

}  // namespace
