// SPDX-License-Identifier: Apache-2.0
// What an operator computes for: the frame and the proxy transform.
// A full-size position p shows at proxy position (p.x * sx + tx, p.y * sy + ty).
#pragma once

#include "Matrix4.h"
#include "Vector2.h"

namespace Zy::Image {

// The proxy transform from full-size pixels to the pixels of a reduced view.
class ProxyContext {
 public:
  // Proxy scale (sx, sy) and offset (tx, ty), in output pixels per full-size pixel.
  const Vector2& proxy_scale() const { return scale_; }
  const Vector2& proxy_offset() const { return offset_; }
  void set_proxy(Vector2 scale, Vector2 offset) { scale_ = scale, offset_ = offset; }
  bool is_proxy() const { return !(scale_ == Vector2(1, 1) && offset_ == Vector2(0, 0)); }

  Vector2 to_proxy(Vector2 full) const {
    return {full.x * scale_.x + offset_.x, full.y * scale_.y + offset_.y};
  }
  Vector2 from_proxy(Vector2 proxy) const {
    return {(proxy.x - offset_.x) / scale_.x, (proxy.y - offset_.y) / scale_.y};
  }
  // Multiplies the proxy transform into `m` on the right, so that a matrix
  // drawing in proxy pixels draws full-size coordinates where they show.
  void to_proxy(Matrix4& m) const {
    m.translate(offset_.x, offset_.y, 0.0f);
    m.scale(scale_.x, scale_.y, 1.0f);
  }

 private:
  Vector2 scale_{1.0f, 1.0f};
  Vector2 offset_{0.0f, 0.0f};
};

class OutputContext : public ProxyContext {
 public:
  double frame() const { return frame_; }
  void setFrame(double f) { frame_ = f; }

 private:
  double frame_ = 1.0;
};

}  // namespace Zy::Image
