// SPDX-License-Identifier: Apache-2.0
// Base of geometry primitives. Primitives are made with the primitive
// allocator (Primitive::operator new) and handed to a geometry list, which
// owns them and frees them through the virtual destructor and the matching
// Primitive::operator delete.
#pragma once

#include <cstddef>

namespace Zy::Image {

class Primitive {
 public:
  Primitive() = default;
  Primitive(const Primitive&) = delete;
  Primitive& operator=(const Primitive&) = delete;
  virtual ~Primitive() = default;

  // Points of the object's point list that this primitive uses.
  virtual int point_count() const = 0;

  // Throws std::bad_alloc when memory runs out.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
};

}  // namespace Zy::Image
