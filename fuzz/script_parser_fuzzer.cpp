// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the host's script reader. Besides surviving any input,
// whatever it reads must survive a save and reload: every value written back
// with write_value parses to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "Zy/Host/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Zy::Host;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script;
  try {
    script = parse_script(text, "fuzz.zy");
  } catch (const ScriptError&) {
    return 0;
  }
  for (const ScriptNode& node : script.nodes)
    for (const ScriptKnob& knob : node.knobs) {
      std::ostringstream out;
      write_value(out, knob.value);  // a parsed value always has balanced braces
      if (parse_value(out.str(), {"fuzz", 0}).value != knob.value) std::abort();
    }
  return 0;
}
