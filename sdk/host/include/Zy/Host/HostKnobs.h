// SPDX-License-Identifier: Apache-2.0
// The host's own knobs: what a plug-in gets for every kind it declares
// through Knob_Closure::knob other than Custom_Knob. They hold their values
// (defaulting to the bound member's value when first declared), read and
// write them as script text, and store them into the bound member for an
// output context.
//
// Script text of the numeric kinds (int, enumeration, bool, float, two
// doubles), with or without braces around the whole:
//   int          3
//   float        0.25
//   bool         1, 0, true or false
//   enumeration  an item label ("linear") or its index (3)
//   animated     keys F1 V1 F2 V2 ...   (linear between keys, held outside)
//   two doubles  "a b", or one value for both; each of them may be a braced
//                key list: {keys 1 0 24 1} {keys 1 1 24 0}
// Rejected text leaves the value as it was; read_script then returns false
// and writes a message naming the node, the knob and the text on stderr.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Zy/Host/AnimatedValue.h"
#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Knob.h"

namespace Zy::Host {

class HostKnob : public Knob {
 public:
  int kind() const { return kind_; }
  const char* class_name() const override;
  // Whether the knob has a value to save and store (labels, buttons and
  // named knobs have none).
  virtual bool holds_value() const = 0;
  // Whether the value is still the default it was declared with.
  virtual bool at_default() const = 0;
  // The message of the last rejected read_script, or empty.
  const std::string& error() const { return error_; }
  // Why the last rejected read_script refused its text ("it holds no
  // value"), or empty.
  const std::string& reason() const { return reason_; }

 protected:
  HostKnob(Knob_Closure* f, int kind, const char* name, const char* label)
      : Knob(f, name, label), kind_(kind) {}
  // Records the message for `text` and `why` and reports it through the
  // node (standard error without one); returns false.
  bool reject(std::string_view text, const std::string& why);

 private:
  int kind_;
  std::string error_;
  std::string reason_;
};

// Named_Knob, Text_Knob and Button_Knob: no value; `text` is the extra text.
class PanelKnob : public HostKnob {
 public:
  PanelKnob(Knob_Closure* f, int kind, const char* name, const char* label, const char* text)
      : HostKnob(f, kind, name, label), text_(text ? text : "") {}
  const std::string& text() const { return text_; }
  bool holds_value() const override { return false; }
  bool at_default() const override { return true; }
  bool read_script(const char* text) override;

 private:
  std::string text_;
};

// String_Knob and File_Knob, bound to a std::string; not animated.
class StringKnob : public HostKnob {
 public:
  StringKnob(Knob_Closure* f, int kind, const char* name, const char* label,
             std::string default_value)
      : HostKnob(f, kind, name, label), default_(default_value), value_(std::move(default_value)) {}
  const std::string& value() const { return value_; }
  bool holds_value() const override { return true; }
  bool at_default() const override { return value_ == default_; }
  void store_curves(StoreType type, void* dest, Hash& hash, const OutputContext& context) override;
  void append_hash(Hash& hash, const OutputContext* context) override;
  bool read_script(const char* text) override;
  void write_script(std::ostream& out, const char* unused, bool braces) const override;

 private:
  std::string default_;
  std::string value_;
};

// The numeric kinds: one value (two for Double2_Knob), each animatable.
class NumberKnob : public HostKnob {
 public:
  size_t count() const { return values_.size(); }
  const AnimatedValue& value(size_t index) const { return values_[index]; }
  // Value `index` at `frame` as the bound member holds it (rounded for int,
  // enumeration and bool, clamped to the range while FORCE_RANGE is set).
  double stored_at(size_t index, double frame) const;

  bool holds_value() const override { return true; }
  bool at_default() const override { return values_ == defaults_; }
  // The item labels of an enumeration in value order; empty for the other kinds.
  virtual std::vector<std::string> item_labels() const { return {}; }
  // Sets a key at `frame` in each value, `values[i]` in value i (one entry
  // for every value), replacing a key at that frame: a constant value
  // becomes animated with this one key. The knob reads its own text of the
  // result, so a value that text would be refused for is refused alike:
  // returns read_script's answer, and a refusal changes nothing.
  bool set_key(double frame, const std::vector<double>& values);
  // ValueStuff_GetDouble: value args.index at the user interface's frame.
  bool value_stuff(int request, ValueStuffArgs& args) override;
  void store_curves(StoreType type, void* dest, Hash& hash, const OutputContext& context) override;
  void append_hash(Hash& hash, const OutputContext* context) override;
  int collect_key_frames(std::set<int>& frames) override;
  bool read_script(const char* text) override;
  void write_script(std::ostream& out, const char* unused, bool braces) const override;

 protected:
  NumberKnob(Knob_Closure* f, int kind, const char* name, const char* label,
             const std::vector<double>& defaults);
  // One value word of this kind; false with `why` set when it is none.
  virtual bool parse_word(std::string_view word, double& value, std::string& why) const = 0;
  virtual void format(std::ostream& out, double value) const = 0;
  // What the member holds for a (possibly interpolated) value.
  virtual double to_member(double value) const = 0;
  virtual void write_member(void* member, size_t index, double member_value) const = 0;

 private:
  bool parse_value(std::string_view text, AnimatedValue& value, std::string& why) const;
  void write_value(std::ostream& out, const AnimatedValue& value, bool braces) const;
  void write_values(std::ostream& out, const std::vector<AnimatedValue>& values, bool braces) const;

  std::vector<AnimatedValue> defaults_;
  std::vector<AnimatedValue> values_;
};

// Makes the host knob for a declaration. Throws Zy::Image::Error,
// naming the node and the knob, for a kind the host does not know (or
// Custom_Knob, which the plug-in makes), a data-type code that is not the
// kind's, a value kind without a member, or an enumeration without items.
std::unique_ptr<HostKnob> make_host_knob(Knob_Closure& f, int kind, int data_type, void* member,
                                         const char* name, const char* label, const void* extra);

// The knob's script text without braces, numbers at full precision: what an
// undo step keeps and gives back to read_script.
std::string knob_script_text(const Knob& knob);

}  // namespace Zy::Host
