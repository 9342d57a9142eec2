// SPDX-License-Identifier: Apache-2.0
// Reads the host's script text into nodes and knob values. The reader never
// recurses and checks every step against the end of the text, so no input
// text, however broken, can make it read out of bounds.
#include <cctype>
#include <cstring>
#include <ostream>

#include "Zy/Host/Script.h"
#include "Zy/Host/TextFile.h"
#include "Zy/Image/ScriptText.h"

namespace Zy::Host {

// Turns script text into nodes with knob values, and writes a single value back out as a bare word
// or a brace group. parse_script and parse_value each set up a Reader, whose cursor and line count
// move together in advance(), so a failure can name the line reached. Nested braces are counted
// rather than recursed into, and a group's inner text is kept as it stands. Faults leave as
// ScriptError.
std::string ScriptPlace::describe() const {
  return line > 0 ? file + ":" + std::to_string(line) : file;
}

ScriptError ScriptError::at(const ScriptPlace& place, const std::string& what) {
  return ScriptError(place.describe() + ": " + what + ".", place);
}

namespace {

bool ends_word(char c) {
  return is_blank(c) || c == '{' || c == '}';
}

// What the reader found where it expected something, for messages.
std::string describe_token(std::string_view token) {
  if (token.empty()) return "the end of the text";
  std::string shown(token.substr(0, 40));
  // The cast matters: isprint is undefined for a negative char, which bytes above 127 can be.
  for (char& c : shown)
    if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
  return "'" + shown + (token.size() > 40 ? "...'" : "'");
}

class Reader {
 public:
  Reader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

  // node() is only entered with the cursor on a character that is neither blank nor '#', so its
  // first peek() is within the text.
  Script script() {
    Script result;
    while (skip_blanks_and_comments()) result.nodes.push_back(node());
    return result;
  }

  // One brace group gives its inner text; any other text is taken whole,
  // without its outer blanks, and needs balanced braces.
  ScriptKnob lone_value() {
    ScriptKnob knob;
    skip_blanks();
    const size_t begin = pos_;
    if (!at_end() && peek() == '{') {
      value(knob, "a value");
      skip_blanks();
      // More text after the group, as in "{a} {b}", means the braces were not an outer pair. The
      // code below then overwrites the knob with everything from begin, braces included.
      if (at_end()) return knob;
    }
    size_t end = text_.size();
    while (end > begin && is_blank(text_[end - 1])) --end;
    long depth = 0;
    // Stopping once depth goes negative rejects "}{", whose braces would otherwise sum to zero.
    for (size_t i = begin; i < end && depth >= 0; ++i)
      depth += text_[i] == '{' ? 1 : text_[i] == '}' ? -1 : 0;
    if (depth != 0)
      fail("expected a value with balanced braces, found " + describe_token(text_.substr(begin)));
    knob.value = std::string(text_.substr(begin, end - begin));
    knob.group = false;
    return knob;
  }

  void set_line(int line) { line_ = line; }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  ScriptPlace here() const { return {file_, line_}; }

  [[noreturn]] void fail(const std::string& what) const { throw ScriptError::at(here(), what); }

  void skip_blanks() {
    while (!at_end() && is_blank(peek())) advance();
  }

  // Skips blanks and comments; returns false at the end of the text.
  bool skip_blanks_and_comments() {
    for (;;) {
      skip_blanks();
      if (at_end()) return false;
      if (peek() != '#') return true;
      while (!at_end() && peek() != '\n') advance();
    }
  }

  // The word starting at the cursor (possibly empty), without consuming it.
  std::string_view next_word() const {
    // Callers skip blanks first, so an empty result means the end of the text, which
    // describe_token words that way.
    size_t end = pos_;
    while (end < text_.size() && !ends_word(text_[end])) ++end;
    if (end == pos_ && end < text_.size()) ++end;  // a lone brace
    return text_.substr(pos_, end - pos_);
  }

  std::string word() {
    std::string result;
    while (!at_end() && !ends_word(peek())) {
      result += peek();
      advance();
    }
    return result;
  }

  ScriptNode node() {
    ScriptNode node;
    // Taken before the name is read, so that the missing '}' message can name the line where the
    // node began.
    node.place = here();
    if (peek() == '{' || peek() == '}')
      fail("expected a node class name, found " + describe_token(next_word()));
    node.class_name = word();
    skip_blanks_and_comments();
    if (at_end() || peek() != '{')
      fail("expected '{' to open the knobs of the " + node.class_name + " node, found " +
           describe_token(next_word()));
    advance();
    for (;;) {
      if (!skip_blanks_and_comments())
        fail("expected '}' to close the " + node.class_name + " node begun on line " +
             std::to_string(node.place.line) + ", found the end of the text");
      if (peek() == '}') {
        advance();
        return node;
      }
      if (peek() == '{')
        fail("expected a knob name or '}' in the " + node.class_name + " node, found '{'");
      ScriptKnob knob;
      knob.place = here();
      knob.name = word();
      // Comments are not skipped here: a '#' after the knob name starts its value.
      skip_blanks();
      value(knob, "a value for knob " + knob.name);
      node.knobs.push_back(std::move(knob));
    }
  }

  // Reads a word or a brace group into knob.value; `expected` names it in messages.
  void value(ScriptKnob& knob, const std::string& expected) {
    if (at_end() || peek() == '}')
      fail("expected " + expected + ", found " + describe_token(next_word()));
    if (peek() != '{') {
      knob.value = word();
      return;
    }
    const int opened = line_;
    advance();
    const size_t begin = pos_;
    // Counts open braces, the outer one included. For "{a {b} c}" depth goes 1, 2, 1, 0 and the
    // value is "a {b} c".
    for (size_t depth = 1;;) {
      if (at_end()) {
        // Puts the line back to the opening brace, since the end of the text says little about
        // which group was left open.
        line_ = opened;
        fail("expected '}' to close the brace group opened here for " + expected +
             ", found the end of the text");
      }
      const char c = peek();
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) break;
      advance();
    }
    // The cursor still stands on the closing brace, so the value excludes it; the advance() below
    // steps past it.
    knob.value = std::string(text_.substr(begin, pos_ - begin));
    knob.group = true;
    advance();
  }

  std::string_view text_;
  std::string file_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

Script parse_script(std::string_view text, const std::string& file) {
  return Reader(text, file).script();
}

Script read_script_file(const std::string& path) {
  try {
    return parse_script(read_text_file(path, "script"), path);
  } catch (const TextFileError& e) {
    // Only a failed read is turned into a ScriptError here, without a place because no line was
    // reached. Errors from parsing already carry theirs.
    throw ScriptError(e.what());
  }
}

ScriptKnob parse_value(std::string_view text, const ScriptPlace& place) {
  Reader reader(text, place.file);
  // Counting starts at the value's own line, so errors point into the script it came from, not
  // into the fragment.
  reader.set_line(place.line);
  ScriptKnob knob = reader.lone_value();
  knob.place = place;
  return knob;
}

// Writes "0.5" bare, "a b" as "{a b}" and empty text as "{}", because the reader needs something
// where a value is due. The brace check comes before any output, so a refused text leaves the
// stream untouched.
void write_value(std::ostream& out, std::string_view text) {
  bool plain = !text.empty() && text.front() != '#';
  long depth = 0;
  for (char c : text) {
    if (ends_word(c)) plain = false;
    if (c == '{') ++depth;
    // Leaves depth at -1, so the test below also refuses "}{".
    if (c == '}' && --depth < 0) break;
  }
  if (depth != 0)
    throw ScriptError("The text " + describe_token(text) +
                      " has unbalanced braces and cannot be saved in a script.");
  if (plain)
    out << text;
  else
    out << '{' << text << '}';
}

}  // namespace Zy::Host
