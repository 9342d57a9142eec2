// SPDX-License-Identifier: Apache-2.0
// The host's script text: a sequence of nodes, each a class name followed by
// a brace group of `knob value` pairs. A value is one word or a brace group
// whose inner text is kept exactly as written, so a knob reads back what its
// own writer wrote. The format is described in docs/script-format.md.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

// Where a piece of script text came from, for messages: "file:line", or
// only `file` (which may name a command-line option) when line is 0.
struct ScriptPlace {
  std::string file;
  int line = 0;
  std::string describe() const;
};

// A syntax or meaning error of a script, its text naming the file and line.
// Errors of a place in the text also keep the place, for programs that show
// it apart (an editor's line marker, the Python module's attributes).
class ScriptError : public Error {
 public:
  using Error::Error;
  ScriptError(const std::string& message, ScriptPlace place)
      : Error(message), place_(std::move(place)) {}
  // "FILE:LINE: WHAT." for a fault at `place`.
  static ScriptError at(const ScriptPlace& place, const std::string& what);

  // The place of the fault; its file is empty when the error has none (a
  // script that cannot be read at all).
  const ScriptPlace& place() const { return place_; }

 private:
  ScriptPlace place_;
};

struct ScriptKnob {
  std::string name;
  std::string value;   // the word, or the inner text of the brace group
  bool group = false;  // the value was a brace group
  ScriptPlace place;
};

struct ScriptNode {
  std::string class_name;
  ScriptPlace place;
  std::vector<ScriptKnob> knobs;  // in script order; a name may repeat, the last wins
};

struct Script {
  std::vector<ScriptNode> nodes;
};

// Parses script text; `file` names it in messages. Throws ScriptError at the
// first fault, naming the file, the line and what was expected there.
Script parse_script(std::string_view text, const std::string& file);

// Reads and parses a script file; a file that cannot be read is a ScriptError.
Script read_script_file(const std::string& path);

// Parses a knob value standing alone, e.g. the VALUE of a command line's
// NODE.KNOB=VALUE: one brace group gives its inner text, any other text is
// the value as it stands (blanks around it dropped). Throws ScriptError
// naming `place` when its braces do not balance.
ScriptKnob parse_value(std::string_view text, const ScriptPlace& place);

// Writes `text` as a value that parse_value reads back unchanged: as it
// stands when it is one plain word, otherwise inside braces. Throws
// ScriptError when the text has unbalanced braces, which no value can hold.
void write_value(std::ostream& out, std::string_view text);

}  // namespace Zy::Host
