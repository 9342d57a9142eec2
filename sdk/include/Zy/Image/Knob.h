// SPDX-License-Identifier: Apache-2.0
// Knobs: the parameters of a node. The host stores each knob's value into
// the operator member it is bound to, per output context, hashes it to decide
// what to recompute, saves it as script text and records undo steps over it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <set>
#include <string>

#include "OutputContext.h"
#include "ViewerContext.h"

namespace Zy::Image {

class Hash;
class Knob_Closure;
class Node;
class Op;
class Format;

// Kind codes given to Knob_Closure::knob, with the data-type code each
// expects. Numeric kinds (int, enumeration, bool, float, two doubles) can be
// animated by keys over frames.
enum KnobKind : int {
  Named_Knob = 0,        // Custom: no value, no label: a name the host keeps
  String_Knob = 1,       // StringPtr: a line of text
  File_Knob = 2,         // StringPtr: a file name
  Int_Knob = 3,          // IntPtr
  Enumeration_Knob = 4,  // IntPtr, extra: null-terminated array of item labels
  Bool_Knob = 6,         // BoolPtr
  Float_Knob = 8,        // FloatPtr
  Custom_Knob = 21,      // Custom: a plug-in's Knob, handed over as extra (a Knob*)
  Text_Knob = 26,        // Custom: a panel label, extra: a text or null
  Button_Knob = 32,      // Custom: no value; pressing calls knob_changed
  Double2_Knob = 42,     // DoublePtr: two doubles
};

// Data-type codes: what the bound member is; the first argument of store_curves.
enum StoreType : int {
  DoublePtr = 0,  // double (two for Double2_Knob)
  FloatPtr = 1,   // float
  IntPtr = 3,     // int32_t
  BoolPtr = 5,    // bool
  StringPtr = 9,  // std::string
  Custom = 18,    // whatever the custom knob binds; no member for valueless kinds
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
  static constexpr int FORCE_RANGE = 0x4;   // values are clamped to the range
  static constexpr int DISABLED = 0x80;     // greyed out; shows no viewer handles
  static constexpr int STARTLINE = 0x4000;  // starts a new line in the panel

  // The knob whose knob_changed call says that the panel was opened: a
  // sentinel that belongs to no node.
  static Knob* const showPanel;

  Knob(Knob_Closure* f, const char* name, const char* label = nullptr);
  ~Knob() override;
  // The host keeps knobs by address (undo steps, its knob list).
  Knob(const Knob&) = delete;
  Knob& operator=(const Knob&) = delete;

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
  // The full-size format of the operator's input 0, or null when there is
  // none or it cannot be validated (its file is missing, say): a knob can
  // draw and take edits while its node's image fails.
  const Format* input_format() const;

  // Opens a new step on the node's undo stack holding this knob's script
  // text as it is now, before the change the caller is about to make; `label`
  // names the step (null: unnamed). extra_undo adds this knob's text to the
  // step just opened. A knob without a node records nothing.
  void new_undo(const char* label);
  void new_undo(std::nullptr_t) { new_undo(static_cast<const char*>(nullptr)); }
  // Opens a step under an undo key: a step opened with the same key as the
  // step before it (and no other step between) joins that step, so a run of
  // edits under one key is undone at once. &nudgeController is the key of
  // the viewer's nudges.
  void new_undo(const void* undo_key);
  void extra_undo();
  static const int nudgeController;  // only its address is used

  // Handle kinds of make_handle and begin_handle.
  enum HandleContext : int {
    POSITION = 0,    // a point that is dragged; never selected (tangent ends, jack handles)
    SELECTABLE = 1,  // a point the host draws a marker for and keeps selected or not
    SHAPE = 2,       // whatever is drawn between begin_handle and end_handle
    ANYWHERE = 20,   // begun without an end, nothing drawn: takes a press no other handle takes
    HANDOVER = 23,   // made during a press for a point it created: takes the rest of that press
  };
  // Registers a handle at `position` (in the coordinates of the matrix
  // loaded now) with `callback` and `index`, drawn by the host as a marker
  // in the current colour.
  void make_handle(HandleContext kind, ViewerContext* ctx, HandleCallback callback, int index,
                   const Vector3& position,
                   ViewerContext::Cursor cursor = ViewerContext::NO_CURSOR);
  // Registers a handle whose pickable shape is what is drawn until end_handle.
  void begin_handle(HandleContext kind, ViewerContext* ctx, HandleCallback callback, int index,
                    const Vector3& position = Vector3(),
                    ViewerContext::Cursor cursor = ViewerContext::NO_CURSOR);
  void end_handle(ViewerContext* ctx);
  // Whether the host has the handle of this knob, callback and index selected.
  bool is_selected(ViewerContext* ctx, HandleCallback callback, int index) const;

  // Announces a change to the host: the node stores its knobs for the user
  // interface's context, its operator is invalidated and its knob_changed
  // is called with this knob.
  virtual void changed();

  virtual const char* class_name() const { return "Knob"; }
  // Whether draw_viewer_handles should be called for this viewer.
  virtual bool handles_visible(ViewerContext* ctx) const;
  virtual void draw_viewer_handles(ViewerContext*) {}

  // Stores the value for `context` into the bound member `dest` (of type
  // `type`; may be null) and appends it to `hash`.
  virtual void store_curves(StoreType type, void* dest, Hash& hash, const OutputContext& context);
  // Appends the value for `context` (null: as it stands) to `hash`.
  virtual void append_hash(Hash& hash, const OutputContext* context);
  // Inserts the frames of the knob's keys; returns the number of keys.
  virtual int collect_key_frames(std::set<int>& frames);

  // Script text of the value. read_script is given the value without the
  // outer braces that write_script writes around it when `braces` is set,
  // and returns false when the text is not a value of this knob.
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
