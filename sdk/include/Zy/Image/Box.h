// SPDX-License-Identifier: Apache-2.0
// Integer pixel rectangle: columns x <= X < r, rows y <= Y < t.
#pragma once

#include <algorithm>

namespace Zy::Image {

class Box {
 public:
  Box() = default;
  Box(int x, int y, int r, int t) : x_(x), y_(y), r_(r), t_(t) {}

  int x() const { return x_; }
  int y() const { return y_; }
  int r() const { return r_; }
  int t() const { return t_; }
  int w() const { return r_ - x_; }
  int h() const { return t_ - y_; }
  bool empty() const { return r_ <= x_ || t_ <= y_; }

  void set(int x, int y, int r, int t) { x_ = x, y_ = y, r_ = r, t_ = t; }
  void set(const Box& b) { *this = b; }

  // Grows the box to include b; an empty box takes b as it is.
  void merge(const Box& b) {
    if (b.empty()) return;
    if (empty()) {
      *this = b;
      return;
    }
    x_ = std::min(x_, b.x_), y_ = std::min(y_, b.y_);
    r_ = std::max(r_, b.r_), t_ = std::max(t_, b.t_);
  }
  void merge(int x, int y, int r, int t) { merge(Box(x, y, r, t)); }

  void intersect(const Box& b) {
    x_ = std::max(x_, b.x_), y_ = std::max(y_, b.y_);
    r_ = std::min(r_, b.r_), t_ = std::min(t_, b.t_);
  }
  bool contains(int x, int y) const { return x >= x_ && x < r_ && y >= y_ && y < t_; }

  bool operator==(const Box& o) const {
    return x_ == o.x_ && y_ == o.y_ && r_ == o.r_ && t_ == o.t_;
  }
  bool operator!=(const Box& o) const { return !(*this == o); }

 private:
  int x_ = 0, y_ = 0, r_ = 0, t_ = 0;
};

}  // namespace Zy::Image
