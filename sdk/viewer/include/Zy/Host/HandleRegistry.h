// SPDX-License-Identifier: Apache-2.0
// The handles that knobs register during one drawing pass or event, and
// picking among them. Positions and shapes are kept in viewer pixels, so the
// pick tolerance is the same on screen at every zoom.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Knob.h"
#include "Zy/Image/Matrix4.h"
#include "Zy/Image/Vector2.h"

namespace Zy::Host {

// What identifies a handle across passes: its knob, callback and index.
struct HandleKey {
  const Knob* knob = nullptr;
  HandleCallback callback = nullptr;
  int index = 0;

  // Inline: the viewer asks its selection about every point it draws.
  bool operator<(const HandleKey& o) const {
    if (knob != o.knob) return std::less<const Knob*>()(knob, o.knob);
    if (callback != o.callback)
      return std::less<const void*>()(reinterpret_cast<const void*>(callback),
                                      reinterpret_cast<const void*>(o.callback));
    return index < o.index;
  }
  bool operator==(const HandleKey& o) const {
    return knob == o.knob && callback == o.callback && index == o.index;
  }
};

// For hashed sets of keys.
struct HandleKeyHash {
  size_t operator()(const HandleKey& k) const {
    const size_t a = std::hash<const void*>()(k.knob);
    const size_t b = std::hash<const void*>()(reinterpret_cast<const void*>(k.callback));
    return (a * 31 + b) * 1000003u + static_cast<size_t>(static_cast<unsigned>(k.index));
  }
};

struct Handle {
  Knob* knob = nullptr;
  int kind = Knob::POSITION;  // Knob::HandleContext
  HandleCallback callback = nullptr;
  int index = 0;
  // The model-view matrix loaded when the handle was registered: its
  // callback gets the pointer through this matrix's inverse.
  Matrix4 matrix = Matrix4::identity();
  Vector2 position;                // point handles: where they are, in viewer pixels
  std::vector<Vector2> segments;   // shapes: line segments as pairs of end points
  std::vector<Vector2> triangles;  // shapes: filled triangles as triples of corners

  HandleKey key() const { return HandleKey{knob, callback, index}; }
  bool is_point() const {
    return kind == Knob::POSITION || kind == Knob::SELECTABLE || kind == Knob::HANDOVER;
  }
  // Distance in viewer pixels from `p` to the handle: its position, or the
  // nearest of its segments (0 inside a triangle); a shape with nothing
  // drawn is infinitely far.
  float distance(Vector2 p) const;
};

class HandleRegistry {
 public:
  // A press within this many viewer pixels of a handle picks it.
  static constexpr float kPickTolerance = 6.0f;

  void clear() { handles_.clear(); }
  // The new handle; references stay valid until clear().
  Handle& add(Knob* knob, int kind, HandleCallback callback, int index, const Matrix4& matrix);
  const std::deque<Handle>& handles() const { return handles_; }

  // The handle a press at `p` (viewer pixels) picks: the nearest point
  // handle within the tolerance, else the nearest shape within it, else
  // (when `anywhere` is set) the last ANYWHERE handle registered by a knob
  // of `preferred`, or the last ANYWHERE handle of all when none is; equal
  // distances go to the later handle, which is drawn on top. Null for none.
  const Handle* pick(Vector2 p, bool anywhere, const std::set<const Knob*>& preferred = {}) const;
  // The handle of `key`, or null.
  const Handle* find(const HandleKey& key) const;

 private:
  std::deque<Handle> handles_;
};

}  // namespace Zy::Host
