// SPDX-License-Identifier: Apache-2.0
// Small value types of the SDK: format hashing, content hashing, version.
#include <xxhash.h>

#include "Zy/Image/Format.h"
#include "Zy/Image/Hash.h"
#include "Zy/Image/Version.h"

namespace Zy::Image {

void Hash::append(const void* data, size_t size) {
  // Chaining through the seed makes the hash depend on the order of appends.
  value_ = XXH3_64bits_withSeed(data, size, value_);
}

void Format::append(Hash& hash) const {
  hash.append(width_);
  hash.append(height_);
  hash.append(pixel_aspect_);
}

const char* runtime_version() {
  return ZY_IMAGE_VERSION_STRING;
}

int runtime_abi_version() {
  return ZY_IMAGE_ABI_VERSION;
}

}  // namespace Zy::Image
