// SPDX-License-Identifier: Apache-2.0
// The curve knob's value as script text: a versioned, whitespace-separated
// text of the mask mode, the current curves and the keyshapes. The writer's
// output is fixed byte for byte, so a script saved again does not change; the
// reader accepts what the writer writes and survives any other text.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

#include "curve_types.h"

namespace Zarn::Morvane {

// Format version of the whole value. Compatibility rule: a reader of version
// 2 rejects any other version, since the header's layout is what it checks.
constexpr int kGridScriptVersion = 2;
// Version of the curve-set blocks, the keyshape block and the stroke data
// sets. Compatibility rule: a newer curve set is read as if it were version 1,
// but the value then counts as not read (the reader returns false); a newer
// keyshape block is skipped, with the same result; a newer stroke data set is
// reported and read as version 1, and the value still counts as read.
constexpr int kGridBlockVersion = 1;

// Writes the value in the stream's current number format (no precision or
// format flags are set), inside " {" ... "  } " when `braces` is set.
void write_grid_script(std::ostream& out, const StrokeSet& current_curves,
                       const KeyshapeTable& keyshapes, int mask_mode, bool braces);

// Reads a value written without its outer braces into the knob's members.
// Returns true when the whole value was read; `announce_change` is called
// then and only then. Unsupported versions are reported on the standard
// error stream; what was read before a failure stays in the members. A
// missing number reads as 0 and a missing token is skipped, except that a
// curve or point count that is negative or larger than the rest of the text
// could hold rejects the value before anything is allocated for it, so memory
// stays proportional to the text's length.
bool read_grid_script(std::string_view text, StrokeSet& current_curves, KeyshapeTable& keyshapes,
                      int& mask_mode, const std::function<void()>& announce_change);

}  // namespace Zarn::Morvane
