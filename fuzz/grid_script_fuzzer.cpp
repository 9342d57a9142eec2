// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the curve knob's script reader. Besides surviving any
// input (and the keyshape evaluation surviving what it read), the reader must
// accept whatever the writer makes of the result, and a second save and
// reload must reproduce the text exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "curves/curve_types.h"
#include "curves/grid_script.h"
#include "curves/keyshapes.h"

namespace {

using namespace Zarn::Morvane;

struct Value {
  StrokeSet curves;
  KeyshapeTable keyshapes;
  int mask_mode = 0;
};

// A knob that already holds curves and a key, so the paths that keep what
// was there before are exercised too.
Value starting_value() {
  Value value;
  resize_curves(value.curves, 2);
  value.curves.curves[0].points.push_back({1, 2, 3, 4, 5, 6, 7});
  value.curves.curves[1].flags = kStrokeClosed;
  KeyshapeTable::mapped_type key = std::make_unique<StrokeSet>();
  copy_curves(*key, value.curves);
  value.keyshapes.emplace(3.0, std::move(key));
  value.mask_mode = 1;
  return value;
}

std::string written(const Value& value) {
  std::ostringstream out;
  write_grid_script(out, value.curves, value.keyshapes, value.mask_mode, false);
  return out.str();
}

// Keyshapes read from text can have any shape; evaluating at every key, between
// keys and outside them must never read past a key's curves or points.
void evaluate_around_keys(Value& value) {
  double cached = kNoCachedFrame;
  double previous = 0.0;
  bool first = true;
  for (const auto& key : value.keyshapes) {
    const double t = key.first;
    evaluate_keyshapes(value.curves, cached, value.keyshapes, first ? t - 1.0 : (previous + t) / 2);
    evaluate_keyshapes(value.curves, cached, value.keyshapes, t);
    previous = t;
    first = false;
  }
  evaluate_keyshapes(value.curves, cached, value.keyshapes, previous + 1.0);
}

bool read(std::string_view text, Value& value) {
  return read_grid_script(text, value.curves, value.keyshapes, value.mask_mode, [] {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is handed over without a terminating NUL, so any read past its
  // end is caught by AddressSanitizer.
  Value value = starting_value();
  read(std::string_view(reinterpret_cast<const char*>(data), size), value);
  evaluate_around_keys(value);

  // The first save may lose precision (six significant digits) and merge
  // keys that print alike; from then on a save and reload is exact.
  const std::string first = written(value);
  Value reloaded;
  if (!read(first, reloaded)) std::abort();
  const std::string second = written(reloaded);
  Value again;
  if (!read(second, again)) std::abort();
  if (written(again) != second) std::abort();
  return 0;
}
