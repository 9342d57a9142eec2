// SPDX-License-Identifier: Apache-2.0
// The operator registry: records added by plug-ins as they are loaded.
#include <cstring>

#include "Zy/Image/Op.h"

namespace Zy::Image {

namespace {
std::vector<const Op::Description*>& registry() {
  static std::vector<const Op::Description*> records;
  return records;
}

std::vector<const Description*>& refused_records() {
  static std::vector<const Description*> records;
  return records;
}
}  // namespace

void Description::ctor2(Registrar registrar) {
  if (registrar) registrar(this);
}

Op::Description::Description(const char* class_name, Constructor ctor, const char* stamp, int abi) {
  name = class_name;
  build_stamp = stamp;
  abi_version = abi;
  constructor = ctor;
  ctor2(&Op::Description::add);
}

void Op::Description::add(Zy::Image::Description* record) {
  if (record->abi_version != ZY_IMAGE_ABI_VERSION) {
    // Its other fields may be laid out differently: nothing else is read.
    refused_records().push_back(record);
    return;
  }
  auto* op_record = static_cast<Op::Description*>(record);
  if (!op_record->name || !op_record->constructor) return;
  // A later record of the same class replaces the earlier, as a reloaded plug-in would.
  for (auto& existing : registry()) {
    if (std::strcmp(existing->name, op_record->name) == 0) {
      existing = op_record;
      return;
    }
  }
  registry().push_back(op_record);
}

const Op::Description* Op::Description::find(std::string_view class_name) {
  for (const Description* record : registry())
    if (class_name == record->name) return record;
  return nullptr;
}

std::vector<const Zy::Image::Description*> Op::Description::take_refused() {
  std::vector<const Zy::Image::Description*> records;
  records.swap(refused_records());
  return records;
}

const std::vector<const Op::Description*>& Op::Description::registered() {
  return registry();
}

}  // namespace Zy::Image
