// Knobs: the parameters of a node. The host stores each knob's value into
// the operator member it is bound to, per output context, hashes it to decide
// what to recompute, saves it as script text and records undo steps over it.
#pragma once

#include <iosfwd>
#include <set>
#include <string>

#include "OutputContext.h"

namespace Zy::Image {

class Hash;
class Knob_Closure;
class Node;
class Op;
class Format;
class ViewerContext;

// Kind codes given to Knob_Closure::knob.
enum KnobKind : int {
  Named_Knob = 0,      // no value, no label: a name the host keeps
  Int_Knob = 3,        // int32
  Enumeration_Knob = 4,// int32, extra: null-terminated item labels
  Bool_Knob = 6,       // bool
  Float_Knob = 8,      // float
  Custom_Knob = 21,    // a plug-in's Knob object, passed as extra
  Text_Knob = 26,      // a panel label
  Button_Knob = 32,    // no value; pressing calls knob_changed
  Double2_Knob = 42,   // two doubles
};

// Data-type codes: what the bound member is; the first argument of store_curves.
enum StoreType : int {
  DoublePtr = 0,
  FloatPtr = 1,
  IntPtr = 3,
  BoolPtr = 5,
  Custom = 18,
};

// Request codes of value_stuff.
enum ValueStuffRequest : int {
  ValueStuff_GetDouble = 12,  // value number args.index as a double into args.value
};
struct ValueStuffArgs {
  int index = 0;
  double value = 0.0;
};

class ValueStuffI {
 public:
  virtual ~ValueStuffI() = default;
  // Generic value access by request code; returns false for an unknown request.
  virtual bool value_stuff(int request, ValueStuffArgs& args);
};

class Knob : public ValueStuffI {
 public:
  // Flag bits.
  static constexpr int FORCE_RANGE = 0x4;  // values are clamped to the range
  static constexpr int DISABLED = 0x80;    // greyed out; shows no viewer handles
  static constexpr int STARTLINE = 0x4000; // starts a new line in the panel

  // The knob whose knob_changed call says that the panel was opened.
  static Knob* showPanel;

  Knob(Knob_Closure* f, const char* name, const char* label = nullptr);
  ~Knob() override;

  const std::string& name() const { return name_; }
  const std::string& label() const { return label_; }
  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(const char* text) { tooltip_ = text ? text : ""; }
  int flags() const { return flags_; }
  void set_flag(int f) { flags_ |= f; }
  void clear_flag(int f) { flags_ &= ~f; }
  double range_min() const { return range_min_; }
  double range_max() const { return range_max_; }
  void set_range(double lo, double hi) { range_min_ = lo, range_max_ = hi; }

  // The node whose panel holds the knob, and its operator.
  Node* node() const { return node_; }
  Op* op() const;

  // The context of the user interface: the frame the user is looking at.
  const OutputContext& uiContext() const;
  // The full-size format of the operator's input 0, or null.
  const Format* input_format() const;

  // Opens a new undo step that restores this knob's current value; `label`
  // names it (null: unnamed). extra_undo adds this knob to the step just opened.
  void new_undo(const char* label);
  void extra_undo();

  // Announces a change to the host: the node recomputes, its operator's
  // knob_changed is called and the script counts as modified.
  virtual void changed();

  virtual const char* class_name() const { return "Knob"; }
  // Whether draw_viewer_handles should be called for this viewer.
  virtual bool handles_visible(ViewerContext* ctx) const;
  virtual void draw_viewer_handles(ViewerContext*) {}

  // Stores the value for `context` into the bound member `dest` (of type
  // `type`) and appends it to `hash`.
  virtual void store_curves(StoreType type, void* dest, Hash& hash, const OutputContext& context);
  // Appends the value for `context` (null: as it stands) to `hash`.
  virtual void append_hash(Hash& hash, const OutputContext* context);
  // Inserts the frames of the knob's keys; returns the number of keys.
  virtual int collect_key_frames(std::set<int>& frames);

  // Script text of the value. read_script returns false when the text is not
  // a value of this knob; write_script writes braces around it when `braces`.
  virtual bool read_script(const char* text);
  virtual void write_script(std::ostream& out, const char* unused, bool braces) const;
  // Answers whether the value is saved even when it equals the default.
  virtual bool fixed_true_query() const { return false; }

 private:
  Node* node_;
  std::string name_;
  std::string label_;
  std::string tooltip_;
  int flags_ = 0;
  double range_min_ = 0.0, range_max_ = 1.0;
};

}  // namespace Zy::Image
