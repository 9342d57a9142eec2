// Registration records. A plug-in defines one static Op::Description per
// operator class; its constructor registers it when the library is loaded.
#pragma once

namespace Zy::Image {

class Description {
 public:
  using Registrar = void (*)(Description*);

  const char* name = nullptr;         // class name the host creates it by
  const char* build_stamp = nullptr;  // "<date> for <SDK version>"

  // Registers this record through `registrar`; called from a derived
  // record's constructor, so from the loading of the plug-in.
  void ctor2(Registrar registrar);

 protected:
  Description() = default;
  ~Description() = default;
};

}  // namespace Zy::Image
