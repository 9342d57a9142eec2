// SPDX-License-Identifier: Apache-2.0
// Where the widgets of `morvane view` are: each named widget's rectangle,
// printed on stdout ("widget NAME X Y W H", window pixels from the top-left
// corner) when it first appears and whenever it moves, so that a test or a
// script driving the window clicks what is there instead of guessing.
#pragma once

#include <array>
#include <iosfwd>
#include <map>
#include <string>

namespace morvane {

class WidgetLog {
 public:
  explicit WidgetLog(std::ostream& out) : out_(out) {}
  // Records the rectangle of ImGui's last item under `name`.
  void last_item(const std::string& name);
  void record(const std::string& name, float x, float y, float w, float h);
  // Forgets the widgets whose names start with `prefix`, so that they are
  // printed again when they next appear (a menu opened again).
  void forget(const std::string& prefix);

 private:
  std::ostream& out_;
  std::map<std::string, std::array<int, 4>> known_;
};

}  // namespace morvane
