// SPDX-License-Identifier: Apache-2.0
// Handle distances and picking.
#include "Zy/Host/HandleRegistry.h"

#include <cmath>
#include <limits>

namespace Zy::Host {

namespace {

// Projects p onto the line through a and b, with t clamped to 0..1 so that past either end the
// distance is to that end. A zero-length segment, as the painter records for a lone point, takes t
// = 0 instead of dividing by zero.
float segment_distance(Vector2 p, Vector2 a, Vector2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return static_cast<float>(std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
}

double cross(Vector2 o, Vector2 a, Vector2 b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Each cross product tells which side of an edge p lies on. Mixed signs mean outside, so either
// winding works and a point on an edge counts as inside.
bool inside_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

}  // namespace

float Handle::distance(Vector2 p) const {
  if (is_point()) return static_cast<float>(std::hypot(position.x - p.x, position.y - p.y));
  // A shape with no geometry stays infinitely far, so pick() cannot choose it.
  float best = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    if (inside_triangle(p, triangles[i], triangles[i + 1], triangles[i + 2])) return 0.0f;
  for (size_t i = 0; i + 1 < segments.size(); i += 2) {
    const float d = segment_distance(p, segments[i], segments[i + 1]);
    if (d < best) best = d;
  }
  return best;
}

Handle& HandleRegistry::add(Knob* knob, int kind, HandleCallback callback, int index,
                            const Matrix4& matrix) {
  Handle& h = handles_.emplace_back();
  h.knob = knob;
  h.kind = kind;
  h.callback = callback;
  h.index = index;
  h.matrix = matrix;
  return h;
}

// The answer points into handles_, so it is good only while that handle stays there.
const Handle* HandleRegistry::pick(Vector2 p, bool anywhere,
                                   const std::set<const Knob*>& preferred) const {
  const Handle* best_point = nullptr;
  const Handle* best_shape = nullptr;
  const Handle* last_anywhere = nullptr;
  const Handle* last_preferred = nullptr;
  float point_distance = kPickTolerance, shape_distance = kPickTolerance;
  for (const Handle& h : handles_) {
    if (h.kind == Knob::ANYWHERE) {
      last_anywhere = &h;
      if (preferred.count(h.knob)) last_preferred = &h;
      continue;
    }
    const float d = h.distance(p);
    // The limit shrinks to each new best and ties pass: of two points 3 pixels away, the one
    // registered later wins.
    if (h.is_point() && d <= point_distance) {
      best_point = &h, point_distance = d;
    } else if (!h.is_point() && d <= shape_distance) {
      best_shape = &h, shape_distance = d;
    }
  }
  // A point 5 pixels away beats even a shape that p is inside, at distance 0.
  if (best_point) return best_point;
  if (best_shape) return best_shape;
  if (!anywhere) return nullptr;
  return last_preferred ? last_preferred : last_anywhere;
}

// Answers the first match in registration order, or null.
const Handle* HandleRegistry::find(const HandleKey& key) const {
  for (const Handle& h : handles_)
    if (h.key() == key) return &h;
  return nullptr;
}

}  // namespace Zy::Host
