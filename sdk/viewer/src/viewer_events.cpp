// SPDX-License-Identifier: Apache-2.0
// The viewer event reader and player.
#include "Zy/Host/ViewerEvents.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>

#include "Zy/Host/Script.h"
#include "Zy/Host/UndoStack.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

namespace {

using Kind = ViewerEventLine::Kind;

// The most characters of a word a message quotes.
constexpr size_t kQuotedLength = 60;

// `word` in double quotes for a message: at most kQuotedLength bytes of it,
// cut where no UTF-8 character is split ("..." after), with control bytes,
// quotes and backslashes escaped, so that a line of binary or a very long
// word cannot garble the message.
std::string quoted(std::string_view word) {
  size_t length = word.size();
  if (length > kQuotedLength) {
    // word[length] is the first byte left out. While it is a continuation byte (10xxxxxx), the cut
    // falls inside a character and moves back. With a three-byte character in bytes 59 to 61,
    // word[60] is a continuation and word[59] a lead byte, so 59 bytes are kept.
    length = kQuotedLength;
    while (length > 0 && (static_cast<unsigned char>(word[length]) & 0xc0) == 0x80) --length;
  }
  std::string text = "\"";
  for (const char c : word.substr(0, length)) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // bytes below, which would escape the parts of UTF-8 characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text + (length < word.size() ? "...\"" : "\"");
}

// A cursor over one line: each read takes its word off the front of rest_, and a failed read
// throws a ScriptError that names the file and line. It copies neither the line nor the file name,
// so both must outlive it.
class LineReader {
 public:
  LineReader(std::string_view line, const std::string& file, int number)
      : rest_(line), file_(file), number_(number) {}

  // Being [[noreturn]], this may stand as the last statement of a function that returns a value,
  // as in key_code().
  [[noreturn]] void fail(const std::string& what) const {
    throw ScriptError(ScriptPlace{file_, number_}.describe() + ": " + what);
  }

  // The next blank-separated word, or "" at the end of the line.
  std::string_view word() {
    // Blanks go first, so an empty word can only mean that the line has ended; callers rely on
    // that to tell a missing operand from a wrong one.
    skip_blanks();
    size_t n = 0;
    while (n < rest_.size() && !std::isspace(static_cast<unsigned char>(rest_[n]))) ++n;
    std::string_view w = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return w;
  }
  // Unlike word(), this keeps the blanks between words and does not move past what it returns.
  std::string_view rest() {
    skip_blanks();
    return rest_;
  }

  double number(const char* what) { return read<double>(what, "a finite number"); }
  int integer(const char* what) { return read<int>(what, "a whole number"); }
  // A position in image pixels: it must be a float too, as the viewer and
  // the curves keep positions.
  double position(const char* what) {
    const std::string_view w = word();
    const double value = parse<double>(w, what, "a finite number");
    // A double such as 1e39 is finite but beyond FLT_MAX, about 3.4e38. It is refused here, since
    // apply_viewer_events() casts positions to float.
    if (std::fabs(value) > FLT_MAX)
      fail(std::string("expected ") + what + " as a position within " + float_bound() +
           " pixels either way, not " + quoted(w));
    return value;
  }

  // Events with a fixed number of operands finish with this, so that a surplus word is an error
  // and not silently ignored.
  void end() {
    const std::string_view w = word();
    if (!w.empty()) fail("unexpected " + quoted(w) + " at the end of the line");
  }

 private:
  template <typename T>
  T read(const char* what, const char* kind) {
    return parse<T>(word(), what, kind);
  }
  template <typename T>
  T parse(std::string_view w, const char* what, const char* kind) const {
    if (w.empty()) fail(std::string("expected ") + what + " but the line ends");
    T value{};
    const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
    // The whole word must be used up: "1.5" read as an int stops at the dot and fails. Values out
    // of range set the error code, and "inf" and "nan", which from_chars accepts for a double, are
    // caught by isfinite.
    if (error != std::errc() || end != w.data() + w.size() || !std::isfinite(value))
      fail(std::string("expected ") + what + " as " + kind + ", not " + quoted(w));
    return value;
  }
  static std::string float_bound() {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(FLT_MAX));
    return text;
  }

  void skip_blanks() {
    while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_.front())))
      rest_.remove_prefix(1);
  }

  std::string_view rest_;
  const std::string& file_;
  int number_;
};

// Takes one name off the front for each turn of the loop: "shift+ctrl" gives SHIFT, then CTRL, and
// returns both bits. A trailing or doubled plus leaves an empty name, which fails as an unknown
// modifier.
int modifiers(std::string_view word, const LineReader& in) {
  int state = 0;
  while (true) {
    const size_t plus = word.find('+');
    const std::string_view name = word.substr(0, plus);
    int bit = 0;
    if (name == "shift")
      bit = SHIFT;
    else if (name == "ctrl")
      bit = CTRL;
    else if (name == "alt")
      bit = ALT_LEFT;
    else
      in.fail("unknown modifier " + quoted(name) +
              "; modifiers are shift, ctrl and alt joined by +");
    if (state & bit) in.fail("the modifier " + quoted(name) + " is given twice");
    state |= bit;
    if (plus == std::string_view::npos) return state;
    word.remove_prefix(plus + 1);
  }
}

// Key names are matched with their case, so "left" is refused, but letters are folded: "A" and "a"
// give the same code, and shift has to be given as a modifier.
int key_code(std::string_view name, const LineReader& in) {
  if (name == "Left") return LeftArrowKey;
  if (name == "Right") return RightArrowKey;
  if (name == "Up") return UpArrowKey;
  if (name == "Down") return DownArrowKey;
  if (name == "Delete") return DeleteKey;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::tolower(static_cast<unsigned char>(name[0]));
  in.fail("unknown key " + quoted(name) + "; keys are Left, Right, Up, Down, Delete and letters");
}

// The verb decides which operands are read and which fields are set. Anything malformed leaves
// through in.fail(), so an event that is returned has had its whole line checked.
ViewerEventLine read_event(std::string_view line, const std::string& file, int number) {
  LineReader in(line, file, number);
  ViewerEventLine e;
  e.line = number;
  const std::string_view verb = in.word();
  if (verb == "press" || verb == "drag" || verb == "release") {
    e.kind = verb == "press" ? Kind::Press : verb == "drag" ? Kind::Drag : Kind::Release;
    e.x = in.position("X");
    e.y = in.position("Y");
    bool have_mods = false, have_button = false;
    // Modifiers, if given, come before the button: "press 10 20 shift left" is taken, "press 10 20
    // left shift" is not. The button is tested first because modifiers() would refuse "left" as an
    // unknown name.
    for (std::string_view w = in.word(); !w.empty(); w = in.word()) {
      if (e.kind == Kind::Press && (w == "left" || w == "right")) {
        if (have_button) in.fail("the button is given twice");
        e.button = w == "left" ? 1 : 3;
        have_button = true;
      } else if (!have_mods && !have_button) {
        e.state = modifiers(w, in);
        have_mods = true;
      } else {
        in.fail("unexpected " + quoted(w) + "; a " + std::string(verb) + " takes X Y [MODS]" +
                (e.kind == Kind::Press ? " [left|right]" : ""));
      }
    }
  } else if (verb == "key") {
    e.kind = Kind::Key;
    const std::string_view name = in.word();
    if (name.empty()) in.fail("expected a key name but the line ends");
    e.key = key_code(name, in);
    const std::string_view mods = in.word();
    if (!mods.empty()) e.state = modifiers(mods, in);
    in.end();
  } else if (verb == "menu") {
    e.kind = Kind::Menu;
    e.item = in.integer("a menu item id");
    // The integer reader accepts a minus sign, so negative ids have to be turned away separately.
    if (e.item < 0)
      in.fail("the menu item id " + std::to_string(e.item) +
              " is below 0; menu items count from 1, and 0 dismisses the menu");
    in.end();
  } else if (verb == "text") {
    e.kind = Kind::Text;
    e.x = in.position("X");
    e.y = in.position("Y");
    // The text may be empty, unlike a panel command. Its inner spacing is kept, while
    // parse_viewer_events() has already cut trailing blanks.
    e.text = std::string(in.rest());
  } else if (verb == "frame") {
    e.kind = Kind::Frame;
    e.frame = in.number("a frame");
    in.end();
  } else if (verb == "undo" || verb == "redo") {
    e.kind = verb == "undo" ? Kind::Undo : Kind::Redo;
    in.end();
  } else if (verb == "panel") {
    e.kind = Kind::Panel;
    e.text = std::string(in.rest());
    if (e.text.empty()) in.fail("expected a panel command but the line ends");
  } else {
    in.fail("unknown event " + quoted(verb) +
            "; events are press, drag, release, key, menu, text, frame, undo, redo and panel");
  }
  return e;
}

}  // namespace

// The first bad line throws, so a caller gets either all the events or none. The events own their
// text and do not depend on `text` afterwards.
std::vector<ViewerEventLine> parse_viewer_events(std::string_view text, const std::string& file) {
  std::vector<ViewerEventLine> events;
  int number = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The last line may lack a newline. It needs its own case because npos + 1 wraps to 0, which
    // would remove nothing and loop for ever.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Counted before blank and comment lines are skipped, so that messages give the line's real
    // place in the file, from 1.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    size_t first = 0;
    while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    // A # starts a comment only as the first character after the blanks; in "text 10 20 #5" it
    // belongs to the text.
    if (first == line.size() || line[first] == '#') continue;
    events.push_back(read_event(line.substr(first), file, number));
  }
  return events;
}

// Plays the events in order and stops at the first that fails by throwing; the events before it
// stay applied. `after_each` runs only after an event that succeeded.
void apply_viewer_events(Viewer& viewer, const std::vector<ViewerEventLine>& events,
                         const std::string& file, const std::function<void()>& after_each,
                         const PanelCommand& panel) {
  auto fail = [&file](const ViewerEventLine& e, const std::string& what) {
    throw ScriptError(ScriptPlace{file, e.line}.describe() + ": " + what);
  };
  // Menu answers wait, with their lines, for the menus the events open. An
  // answer the menu does not offer dismisses it and fails the events once
  // the viewer is done with the press: the plug-in's callbacks are not left
  // by an exception.
  struct Answer {
    const ViewerEventLine* line;
    int item;
  };
  // The chooser copies both shared pointers, so the queue and the refusal last as long as any copy
  // of the chooser does, even past the end of this call.
  auto answers = std::make_shared<std::deque<Answer>>();
  auto refused = std::make_shared<std::optional<std::pair<const ViewerEventLine*, std::string>>>();
  viewer.set_menu_chooser([answers, refused](const Menu& menu, float, float) {
    if (answers->empty()) return 0;
    // Each menu that opens uses up one answer, oldest first, even one it then refuses. A menu line
    // must therefore come before the event that opens its menu.
    const Answer answer = answers->front();
    answers->pop_front();
    if (answer.item == 0) return 0;
    std::string items;
    for (const Menu::Item& item : menu.items()) {
      if (item.id == answer.item) return answer.item;
      items += (items.empty() ? "" : ", ") + std::to_string(item.id) + " (" +
               Menu::display_label(item.label) + ")";
    }
    // If one event opens several menus, the first refusal is the one reported.
    if (!*refused)
      *refused = std::make_pair(answer.line, "the menu that opened has no item " +
                                                 std::to_string(answer.item) + "; its items are " +
                                                 items + ", and 0 dismisses it");
    return 0;
  });
  // Full-size image pixels to viewer pixels, through the proxy scale of the
  // frame shown; a position the zoom takes beyond a float's range is refused.
  auto at = [&viewer, &fail](const ViewerEventLine& e) {
    // The casts stay finite because the reader refused positions beyond FLT_MAX.
    const Vector2 image = viewer.node()->ui_context().to_proxy(
        Vector2(static_cast<float>(e.x), static_cast<float>(e.y)));
    const Vector2 p = viewer.to_viewer(image);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      fail(e, "the position is beyond what the viewer can show at this zoom");
    return p;
  };
  for (const ViewerEventLine& e : events) {
    switch (e.kind) {
      case Kind::Press: {
        const Vector2 p = at(e);
        viewer.press(p.x, p.y, e.button, e.state);
        break;
      }
      case Kind::Drag: {
        const Vector2 p = at(e);
        viewer.drag(p.x, p.y, e.state);
        break;
      }
      case Kind::Release: {
        const Vector2 p = at(e);
        viewer.release(p.x, p.y, e.state);
        break;
      }
      case Kind::Key:
        viewer.key(e.key, e.state);
        break;
      case Kind::Menu:
        // Only queues the answer; no menu opens here. `e` refers to the element in `events`, so
        // its address outlasts this turn of the loop.
        answers->push_back({&e, e.item});
        break;
      case Kind::Text: {
        const Vector2 p = at(e);
        viewer.text(p.x, p.y, e.text);
        break;
      }
      case Kind::Frame:
        viewer.set_frame(e.frame);
        break;
      case Kind::Undo:
      case Kind::Redo: {
        UndoStack& stack = viewer.node()->undo_stack();
        if (!(e.kind == Kind::Undo ? stack.undo() : stack.redo()))
          fail(e, e.kind == Kind::Undo ? "there is nothing to undo" : "there is nothing to redo");
        break;
      }
      case Kind::Panel:
        // Tested first because calling an empty std::function would throw std::bad_function_call,
        // without a file and line.
        if (!panel) fail(e, "no panel takes commands here");
        try {
          panel(e.text);
        } catch (const Zy::Image::Error& error) {
          // Gives the panel's own error the place of the event. Exceptions of other types pass
          // through unchanged.
          fail(e, error.what());
        }
        break;
    }
    // The viewer's call has returned by now, so throwing no longer crosses the plug-in's
    // callbacks. The message carries the line of the menu answer, not that of the event that
    // opened the menu.
    if (*refused) fail(*(*refused)->first, (*refused)->second);
    if (after_each) after_each();
  }
}

}  // namespace Zy::Host
