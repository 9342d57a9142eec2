// SPDX-License-Identifier: Apache-2.0
// Registration records. A plug-in defines one static Op::Description per
// operator class; its constructor registers it when the library is loaded.
#pragma once

namespace Zy::Image {

class Description {
 public:
  using Registrar = void (*)(Description*);

  // These three come first and keep their places in every ABI version, so
  // that a host can read them from a plug-in built for another.
  const char* name = nullptr;         // class name the host creates it by
  const char* build_stamp = nullptr;  // "<date> for <SDK version>"
  int abi_version = 0;                // ZY_IMAGE_ABI_VERSION the plug-in was built with

  // Registers this record through `registrar`; called from a derived
  // record's constructor, so from the loading of the plug-in.
  void ctor2(Registrar registrar);

 protected:
  Description() = default;
  ~Description() = default;
};

}  // namespace Zy::Image
