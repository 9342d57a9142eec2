// SPDX-License-Identifier: Apache-2.0
// What separates words in script text, one rule for the host's script reader,
// its knobs and the plug-ins' own value readers: space, tab, newline,
// carriage return, vertical tab and form feed (what std::isspace answers in
// the "C" locale, whatever locale the program runs in).
#pragma once

namespace Zy::Image {

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace Zy::Image
