// SPDX-License-Identifier: Apache-2.0
// The host's knobs: values with defaults, their script text, animation, and
// storing into the bound members.
#include "Zy/Host/HostKnobs.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "Zy/Host/Node.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/Frame.h"
#include "Zy/Image/Hash.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/ScriptText.h"

namespace Zy::Host {

// Holds the first key's value before it and the last key's after it, and interpolates linearly
// between. With keys 10:0 and 20:5, frame 14 gives 0 + 5 * 0.4 = 2. Without keys the constant
// applies at every frame.
double AnimatedValue::at(double frame) const {
  if (keys_.empty()) return constant_;
  // NaN has to be caught here: it compares false with everything, so the search below would return
  // the end of the list.
  if (std::isnan(frame) || frame <= keys_.front().frame) return keys_.front().value;
  if (frame >= keys_.back().frame) return keys_.back().value;
  // After the two tests above, the result is neither the first key nor the end, so both neighbours
  // exist. The division needs the two frames to differ, which parse_value ensures by refusing
  // duplicate frames.
  const auto later = std::upper_bound(keys_.begin(), keys_.end(), frame,
                                      [](double t, const ValueKey& k) { return t < k.frame; });
  const ValueKey& a = *(later - 1);
  const ValueKey& b = *later;
  return a.value + (b.value - a.value) * ((frame - a.frame) / (b.frame - a.frame));
}

namespace {

// A top-level word, or the inner text of a top-level brace group.
struct Item {
  // A view into the text being read, so an Item is valid only while that text is.
  std::string_view text;
  bool group;
};

// Splits at blanks and at braces of the outermost level; nested braces stay inside a group's text.
// "1 {keys 1 2}" gives the word "1" and the group "keys 1 2". Text without items succeeds with an
// empty list, and the caller decides what that means.
bool split_items(std::string_view text, std::vector<Item>& items, std::string& why) {
  items.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (is_blank(c)) {
      ++pos;
    } else if (c == '{') {
      const size_t begin = ++pos;
      int depth = 1;
      for (; pos < text.size() && depth > 0; ++pos) {
        if (text[pos] == '{') ++depth;
        if (text[pos] == '}') --depth;
      }
      if (depth > 0) {
        why = "a '{' is not closed";
        return false;
      }
      // The loop has stopped one past the closing brace, hence the extra 1. For "{ab}", begin is 1
      // and pos is 4, which leaves a length of 2.
      items.push_back({text.substr(begin, pos - 1 - begin), true});
    } else if (c == '}') {
      why = "a '}' closes nothing";
      return false;
    } else {
      const size_t begin = pos;
      while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '{' && text[pos] != '}')
        ++pos;
      items.push_back({text.substr(begin, pos - begin), false});
    }
  }
  return true;
}

// `text` without the brace groups that enclose all of it, however deeply
// nested. One pass pairs the braces, so that a value nested thousands deep
// costs no more than a flat one; unbalanced text is returned as it is.
std::string_view without_enclosing_braces(std::string_view text) {
  // closing[i] is the position of the brace that matches an opening one at i. Other entries are
  // not read, since the loop below looks only at positions holding '{'.
  std::vector<size_t> closing(text.size());
  std::vector<size_t> open;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') open.push_back(i);
    if (text[i] != '}') continue;
    // Returned unchanged so that split_items meets the same stray brace and gives the reason.
    if (open.empty()) return text;
    closing[open.back()] = i;
    open.pop_back();
  }
  if (!open.empty()) return text;
  size_t begin = 0, end = text.size();  // the enclosed text, trimmed
  for (;;) {
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    // A leading brace encloses everything only if its partner is the last character. "{{1} {2}}"
    // loses its outer pair and stops at "{1} {2}", where the first brace closes too early.
    if (begin == end || text[begin] != '{' || closing[begin] != end - 1) break;
    ++begin, --end;
  }
  return text.substr(begin, end - begin);
}

// The items of `text` with braces around the whole removed.
bool top_items(std::string_view text, std::vector<Item>& items, std::string& why) {
  return split_items(without_enclosing_braces(text), items, why);
}

// Only a bare first word counts; a group that contains just "keys" does not make a key list.
bool is_keys(const std::vector<Item>& items) {
  return !items.empty() && !items[0].group && items[0].text == "keys";
}

// The entire word must be consumed, so "1.5x" fails. from_chars ignores the locale and accepts
// "inf" and "nan", so callers that need a finite number have to test for it.
bool parse_double(std::string_view word, double& value) {
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Plain to_chars gives the shortest text that reads back as the same double; 32 characters are
// ample for it.
void write_shortest(std::ostream& out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

// A separate overload for floats, because the shortest text depends on the type: 0.1f is written
// as 0.1 here, but as 0.10000000149011612 once widened to double.
void write_shortest(std::ostream& out, float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

// Halves go up, so 2.5 becomes 3 and -2.5 becomes -2. Clamping makes the later cast to int32_t
// well defined for large values.
double round_to_int32(double value) {
  return std::clamp(std::floor(value + 0.5), static_cast<double>(INT32_MIN),
                    static_cast<double>(INT32_MAX));
}

// Constants and keys are whole numbers, but a frame between two keys can give a fraction, which
// to_member rounds before it is stored.
class IntKnob : public NumberKnob {
 public:
  IntKnob(Knob_Closure* f, const char* name, const char* label, int32_t value)
      : NumberKnob(f, Int_Knob, name, label, {static_cast<double>(value)}) {}

 protected:
  bool parse_word(std::string_view word, double& value, std::string& why) const override {
    // The test is on the value, not the spelling: "3.0" and "1e3" are accepted, "2.5" is not. NaN
    // fails the comparison with its floor, and infinity fails the range.
    if (!parse_double(word, value) || value != std::floor(value) || value < INT32_MIN ||
        value > INT32_MAX) {
      why = quoted(word) + " is not a whole number from " + std::to_string(INT32_MIN) + " to " +
            std::to_string(INT32_MAX);
      return false;
    }
    return true;
  }
  void format(std::ostream& out, double value) const override {
    out << static_cast<long long>(round_to_int32(value));
  }
  double to_member(double value) const override { return round_to_int32(value); }
  // The value has already been through to_member in stored_at, so the cast here loses nothing.
  void write_member(void* member, size_t, double value) const override {
    *static_cast<int32_t*>(member) = static_cast<int32_t>(value);
  }
};

// Holds the item's index as a number. There must be at least one item, since the clamping and the
// messages use size() - 1; make_host_knob refuses an empty list.
class EnumerationKnob : public NumberKnob {
 public:
  EnumerationKnob(Knob_Closure* f, const char* name, const char* label, int32_t value,
                  std::vector<std::string> items)
      : NumberKnob(f, Enumeration_Knob, name, label, {static_cast<double>(value)}),
        items_(std::move(items)) {}
  std::vector<std::string> item_labels() const override { return items_; }

 protected:
  bool parse_word(std::string_view word, double& value, std::string& why) const override {
    // Labels are tried before indices, so a label that looks like a number is taken as the label.
    const auto item = std::find(items_.begin(), items_.end(), word);
    if (item != items_.end()) {
      value = static_cast<double>(item - items_.begin());
      return true;
    }
    if (parse_double(word, value) && value == std::floor(value) && value >= 0 &&
        value < static_cast<double>(items_.size()))
      return true;
    why = quoted(word) + " is neither one of the items";
    for (size_t i = 0; i < items_.size(); ++i) why += (i ? ", " : " ") + items_[i];
    why += " nor an index from 0 to " + std::to_string(items_.size() - 1);
    return false;
  }
  // Writes the label instead of the index, which parse_word finds again by its label lookup.
  void format(std::ostream& out, double value) const override {
    out << items_[static_cast<size_t>(to_member(value))];
  }
  double to_member(double value) const override {
    return std::clamp(std::floor(value + 0.5), 0.0, static_cast<double>(items_.size() - 1));
  }
  void write_member(void* member, size_t, double value) const override {
    *static_cast<int32_t*>(member) = static_cast<int32_t>(value);
  }

 private:
  std::vector<std::string> items_;
};

// Stores true as 1 and false as 0, which lets the shared key interpolation work on it; to_member
// turns the result back into one of the two.
class BoolKnob : public NumberKnob {
 public:
  BoolKnob(Knob_Closure* f, const char* name, const char* label, bool value)
      : NumberKnob(f, Bool_Knob, name, label, {value ? 1.0 : 0.0}) {}

 protected:
  bool parse_word(std::string_view word, double& value, std::string& why) const override {
    if (word == "true" || word == "1") {
      value = 1.0;
    } else if (word == "false" || word == "0") {
      value = 0.0;
    } else {
      why = quoted(word) + " is not true, false, 1 or 0";
      return false;
    }
    return true;
  }
  void format(std::ostream& out, double value) const override {
    out << (to_member(value) != 0 ? "true" : "false");
  }
  // Between keys the value changes half-way.
  double to_member(double value) const override { return value >= 0.5 ? 1.0 : 0.0; }
  void write_member(void* member, size_t, double value) const override {
    *static_cast<bool*>(member) = value != 0;
  }
};

// On failure `why` is a phrase that starts with the quoted word, so callers can put words in front
// of it, as parse_value does for frames.
bool parse_finite(std::string_view word, double& value, std::string& why) {
  if (parse_double(word, value) && std::isfinite(value)) return true;
  why = quoted(word) + " is not a finite number";
  return false;
}

class FloatKnob : public NumberKnob {
 public:
  FloatKnob(Knob_Closure* f, const char* name, const char* label, float value)
      : NumberKnob(f, Float_Knob, name, label, {static_cast<double>(value)}) {}

 protected:
  // Numbers are kept as the float the member will hold, so they write back
  // as they were read.
  bool parse_word(std::string_view word, double& value, std::string& why) const override {
    if (!parse_finite(word, value, why)) return false;
    const float narrowed = static_cast<float>(value);
    if (!std::isfinite(narrowed)) {
      why = quoted(word) + " is beyond the range of a float";
      return false;
    }
    // Storing the narrowed number keeps the value in the knob equal to what write_member puts into
    // the float.
    value = narrowed;
    return true;
  }
  void format(std::ostream& out, double value) const override {
    write_shortest(out, static_cast<float>(value));
  }
  double to_member(double value) const override { return static_cast<float>(value); }
  void write_member(void* member, size_t, double value) const override {
    *static_cast<float*>(member) = static_cast<float>(value);
  }
};

// The one kind here with two values, so write_member uses the index to choose the array element.
// `value` must point at two doubles.
class Double2Knob : public NumberKnob {
 public:
  Double2Knob(Knob_Closure* f, const char* name, const char* label, const double* value)
      : NumberKnob(f, Double2_Knob, name, label, {value[0], value[1]}) {}

 protected:
  bool parse_word(std::string_view word, double& value, std::string& why) const override {
    return parse_finite(word, value, why);
  }
  void format(std::ostream& out, double value) const override { write_shortest(out, value); }
  double to_member(double value) const override { return value; }
  void write_member(void* member, size_t index, double value) const override {
    static_cast<double*>(member)[index] = value;
  }
};

}  // namespace

// ---- HostKnob --------------------------------------------------------------

const char* HostKnob::class_name() const {
  switch (kind_) {
    case Named_Knob:
      return "Named_Knob";
    case String_Knob:
      return "String_Knob";
    case File_Knob:
      return "File_Knob";
    case Int_Knob:
      return "Int_Knob";
    case Enumeration_Knob:
      return "Enumeration_Knob";
    case Bool_Knob:
      return "Bool_Knob";
    case Float_Knob:
      return "Float_Knob";
    case Text_Knob:
      return "Text_Knob";
    case Button_Knob:
      return "Button_Knob";
    case Double2_Knob:
      return "Double2_Knob";
    default:
      return "Knob";
  }
}

// Always returns false, so a reader can refuse and return in one statement. error_ keeps the full
// sentence, while reason_ keeps the bare cause, which Graph adds to its own message. Without a
// node there is no sink, so the sentence goes to standard error.
bool HostKnob::reject(std::string_view text, const std::string& why) {
  error_ = "Knob \"" + name() + "\"";
  if (node()) error_ += " of node \"" + node()->name() + "\"";
  error_ += " cannot read " + quoted(text) + ": " + why + ".";
  reason_ = why;
  if (node())
    node()->report(Severity::Error, error_);
  else
    std::cerr << error_ << '\n';
  return false;
}

// Panel knobs have nothing to set, so any text is refused, null being reported as empty.
bool PanelKnob::read_script(const char* text) {
  return reject(text ? text : "", "it holds no value");
}

// ---- StringKnob ------------------------------------------------------------

void StringKnob::store_curves(StoreType, void* dest, Hash& hash, const OutputContext& context) {
  // `dest` may be null when only the hash is wanted; the hash is extended either way.
  if (dest) *static_cast<std::string*>(dest) = value_;
  append_hash(hash, &context);
}

void StringKnob::append_hash(Hash& hash, const OutputContext*) {
  // The length goes in ahead of the characters, so that neighbouring strings such as "ab", "c" and
  // "a", "bc" feed the hash differently.
  hash.append(static_cast<uint64_t>(value_.size()));
  hash.append(value_.data(), value_.size());
}

// Takes the text exactly as given, braces and blanks included, and cannot fail. Null reads as the
// empty string.
bool StringKnob::read_script(const char* text) {
  value_ = text ? text : "";
  return true;
}

void StringKnob::write_script(std::ostream& out, const char*, bool braces) const {
  if (braces) out << '{';
  out << value_;
  if (braces) out << '}';
}

// ---- NumberKnob ------------------------------------------------------------

NumberKnob::NumberKnob(Knob_Closure* f, int kind, const char* name, const char* label,
                       const std::vector<double>& defaults)
    : HostKnob(f, kind, name, label) {
  for (double v : defaults) defaults_.emplace_back(v);
  values_ = defaults_;
}

// The order matters: interpolate, clamp to the range, then convert to what the member can hold. An
// integer knob limited to 0 to 10 that interpolates to 12.7 gives 10.
double NumberKnob::stored_at(size_t index, double frame) const {
  double v = values_[index].at(frame);
  if (flags() & FORCE_RANGE) v = std::clamp(v, range_min(), range_max());
  return to_member(v);
}

bool NumberKnob::value_stuff(int request, ValueStuffArgs& args) {
  // The sign is tested before the cast, because a negative index would become a huge unsigned one.
  if (request != ValueStuff_GetDouble || args.index < 0 ||
      static_cast<size_t>(args.index) >= count())
    return false;
  args.value = stored_at(static_cast<size_t>(args.index), uiContext().frame());
  return true;
}

// Hashes the same converted value that it stores. Two frames at which an integer knob rounds to
// the same number therefore contribute the same to the hash.
void NumberKnob::store_curves(StoreType, void* dest, Hash& hash, const OutputContext& context) {
  for (size_t i = 0; i < count(); ++i) {
    const double v = stored_at(i, context.frame());
    if (dest) write_member(dest, i, v);
    hash.append(v);
  }
}

void NumberKnob::append_hash(Hash& hash, const OutputContext* context) {
  // Without a context the frame of uiContext() is used, as in value_stuff.
  const double frame = context ? context->frame() : uiContext().frame();
  for (size_t i = 0; i < count(); ++i) hash.append(stored_at(i, frame));
}

// The set merges equal frames, while the result counts every key. Two values both keyed at 1 and
// 10 add two frames and return 4.
int NumberKnob::collect_key_frames(std::set<int>& frames) {
  int keys = 0;
  for (const AnimatedValue& v : values_) {
    for (const ValueKey& k : v.keys()) frames.insert(rounded_frame(k.frame));
    keys += static_cast<int>(v.keys().size());
  }
  return keys;
}

// Reads one value, either a single word or "keys" followed by frame and value pairs. `value` is
// changed only on success; on failure `why` holds the reason.
bool NumberKnob::parse_value(std::string_view text, AnimatedValue& value, std::string& why) const {
  std::vector<Item> items;
  if (!top_items(text, items, why)) return false;
  if (items.empty()) {
    why = "it holds no value";
    return false;
  }
  if (!is_keys(items)) {
    if (items.size() > 1) {
      why = "expected one value or a key list, found " + std::to_string(items.size()) + " words";
      return false;
    }
    double v;
    if (!parse_word(items[0].text, v, why)) return false;
    value.set_constant(v);
    return true;
  }
  // The word "keys" plus pairs always makes an odd count: "keys 1 0 10 5" has five items. Fewer
  // than three means there is no pair at all.
  if (items.size() < 3 || items.size() % 2 == 0) {
    why = "a key list needs pairs of a frame and a value after \"keys\"";
    return false;
  }
  std::vector<ValueKey> keys;
  for (size_t i = 1; i < items.size(); i += 2) {
    if (items[i].group || items[i + 1].group) {
      why = "a key list holds plain numbers only, found a brace group";
      return false;
    }
    ValueKey key;
    if (!parse_finite(items[i].text, key.frame, why)) {
      why = "the frame " + why;
      return false;
    }
    if (!parse_word(items[i + 1].text, key.value, why)) return false;
    keys.push_back(key);
  }
  // A script may list keys in any order, but AnimatedValue::at searches them by frame and needs
  // them ascending. Sorting also brings equal frames together, so the check below compares
  // neighbours only.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ValueKey& a, const ValueKey& b) { return a.frame < b.frame; });
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].frame == keys[i - 1].frame) {
      std::ostringstream frame;
      write_shortest(frame, keys[i].frame);
      why = "it has two keys at frame " + frame.str();
      return false;
    }
  }
  value.set_keys(std::move(keys));
  return true;
}

// Parses into a separate list and replaces values_ only at the end, so refused text leaves the
// knob as it was. For a knob of two values, "3" sets both to 3, "1 2" sets one each, and "{keys 1
// 0 10 5} 2" animates the first and holds the second.
bool NumberKnob::read_script(const char* text) {
  const std::string_view whole = text ? text : "";
  std::string why;
  std::vector<Item> items;
  if (!top_items(whole, items, why)) return reject(whole, why);
  std::vector<AnimatedValue> read(count());
  // Empty text also comes this way, and so do too many words for a knob with one value, because
  // parse_value has the messages for both.
  if (count() == 1 || items.size() <= 1 || is_keys(items)) {
    // One value, for every value of the knob.
    if (!parse_value(whole, read[0], why)) return reject(whole, why);
    std::fill(read.begin() + 1, read.end(), read[0]);
  } else if (items.size() == count()) {
    for (size_t i = 0; i < count(); ++i) {
      // For a group this is the text inside its braces, so a key list arrives starting with
      // "keys".
      const std::string_view part = items[i].text;
      if (!parse_value(part, read[i], why)) return reject(whole, why);
    }
  } else {
    return reject(whole, "expected one value or " + std::to_string(count()) + ", found " +
                             std::to_string(items.size()));
  }
  values_ = std::move(read);
  return true;
}

// A constant never gets braces; they are needed only to hold the words of a key list together.
void NumberKnob::write_value(std::ostream& out, const AnimatedValue& value, bool braces) const {
  if (!value.animated()) {
    format(out, value.constant());
    return;
  }
  if (braces) out << '{';
  out << "keys";
  for (const ValueKey& k : value.keys()) {
    out << ' ';
    write_shortest(out, k.frame);
    out << ' ';
    format(out, k.value);
  }
  if (braces) out << '}';
}

void NumberKnob::write_values(std::ostream& out, const std::vector<AnimatedValue>& values,
                              bool braces) const {
  if (braces) out << '{';
  // A lone key list needs no braces of its own. With several values each list gets them, so that
  // read_script counts one item per value, as in "{keys 1 0 10 5} 2".
  if (values.size() == 1) {
    write_value(out, values[0], false);
  } else {
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) out << ' ';
      write_value(out, values[i], true);
    }
  }
  if (braces) out << '}';
}

void NumberKnob::write_script(std::ostream& out, const char*, bool braces) const {
  write_values(out, values_, braces);
}

// Adds or replaces one key in every value of the knob. It works on a copy, writes that as script
// text and lets read_script take it over, so a refusal at any step leaves values_ unchanged.
bool NumberKnob::set_key(double frame, const std::vector<double>& values) {
  std::ostringstream given;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) given << ' ';
    write_shortest(given, values[i]);
  }
  if (values.size() != count())
    return reject(given.str(), "a key of this knob holds " + std::to_string(count()) + " value" +
                                   (count() == 1 ? "" : "s") + ", not " +
                                   std::to_string(values.size()));
  if (!std::isfinite(frame)) {
    std::ostringstream word;
    write_shortest(word, frame);
    return reject(word.str(), quoted(word.str()) + " is not a finite frame for a key");
  }
  std::vector<AnimatedValue> keyed = values_;
  for (size_t i = 0; i < count(); ++i) {
    // Each value as the word a script would hold, read as this kind reads it.
    std::ostringstream word;
    write_shortest(word, values[i]);
    double value = 0;
    std::string why;
    // Applies the limits of the knob's kind to the new value, so an integer knob refuses a key of
    // 2.5 here and does not round it.
    if (!parse_word(word.str(), value, why)) return reject(word.str(), why);
    std::vector<ValueKey> keys = keyed[i].keys();
    // Finds the first key at or after the frame. An equal frame is overwritten, and any other is
    // inserted before that key, which keeps the list ascending and free of duplicates.
    const auto at = std::lower_bound(keys.begin(), keys.end(), frame,
                                     [](const ValueKey& k, double f) { return k.frame < f; });
    if (at != keys.end() && at->frame == frame)
      at->value = value;
    else
      keys.insert(at, {frame, value});
    keyed[i].set_keys(std::move(keys));
  }
  std::ostringstream text;
  write_values(text, keyed, false);
  return read_script(text.str().c_str());
}

// ---- Making ----------------------------------------------------------------

namespace {

// Gives the data-type code that a knob kind must be bound with, or -1 for kinds that
// make_host_knob does not create.
int expected_type(int kind) {
  switch (kind) {
    case Named_Knob:
    case Text_Knob:
    case Button_Knob:
      return Custom;
    case String_Knob:
    case File_Knob:
      return StringPtr;
    case Int_Knob:
    case Enumeration_Knob:
      return IntPtr;
    case Bool_Knob:
      return BoolPtr;
    case Float_Knob:
      return FloatPtr;
    case Double2_Knob:
      return DoublePtr;
    default:
      return -1;
  }
}

// Expects an array of C strings ended by a null pointer. A null array gives no items.
std::vector<std::string> item_labels(const void* extra) {
  std::vector<std::string> items;
  for (auto* item = static_cast<const char* const*>(extra); item && *item; ++item)
    items.emplace_back(*item);
  return items;
}

}  // namespace

// The member's current value becomes the knob's default, so it must be initialised before this
// call. All checks come before the switch, since the casts of `member` there are right only if the
// data type matches the kind. Refusals are thrown as Error.
std::unique_ptr<HostKnob> make_host_knob(Knob_Closure& f, int kind, int data_type, void* member,
                                         const char* name, const char* label, const void* extra) {
  std::string which = std::string("Knob \"") + (name ? name : "") + "\"";
  if (f.node()) which += " of node \"" + f.node()->name() + "\"";
  const int type = expected_type(kind);
  if (type < 0)
    throw Error(which + " has the kind code " + std::to_string(kind) +
                ", which the host does not make.");
  if (data_type != type)
    throw Error(which + " of kind " + std::to_string(kind) + " has the data-type code " +
                std::to_string(data_type) + "; that kind needs " + std::to_string(type) + ".");
  // Panel kinds have the type Custom and are bound to nothing; every other kind reads the member
  // below.
  if (type != Custom && !member)
    throw Error(which + " of kind " + std::to_string(kind) + " is bound to no member.");
  switch (kind) {
    case Named_Knob:
    case Text_Knob:
    case Button_Knob:
      return std::make_unique<PanelKnob>(&f, kind, name, label, static_cast<const char*>(extra));
    case String_Knob:
    case File_Knob:
      return std::make_unique<StringKnob>(&f, kind, name, label,
                                          *static_cast<const std::string*>(member));
    case Int_Knob:
      return std::make_unique<IntKnob>(&f, name, label, *static_cast<const int32_t*>(member));
    case Enumeration_Knob: {
      std::vector<std::string> items = item_labels(extra);
      if (items.empty()) throw Error(which + " is an enumeration without items.");
      return std::make_unique<EnumerationKnob>(
          &f, name, label, *static_cast<const int32_t*>(member), std::move(items));
    }
    case Bool_Knob:
      return std::make_unique<BoolKnob>(&f, name, label, *static_cast<const bool*>(member));
    case Float_Knob:
      return std::make_unique<FloatKnob>(&f, name, label, *static_cast<const float*>(member));
    // Only Double2_Knob can arrive here, because expected_type has sent kinds it does not know to
    // the error above.
    default:
      return std::make_unique<Double2Knob>(&f, name, label, static_cast<const double*>(member));
  }
}

std::string knob_script_text(const Knob& knob) {
  std::ostringstream out;
  // Seventeen significant digits let any double survive the trip through text. This matters for
  // knobs that write with the stream's own operator; write_shortest does not depend on it.
  out.precision(17);
  knob.write_script(out, nullptr, false);
  return out.str();
}

}  // namespace Zy::Host
