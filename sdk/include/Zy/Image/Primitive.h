// Base of geometry primitives. Primitives are made with the primitive
// allocator and freed by the geometry list that owns them.
#pragma once

#include <cstddef>

namespace Zy::Image {

class Primitive {
 public:
  virtual ~Primitive() = default;
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
};

}  // namespace Zy::Image
