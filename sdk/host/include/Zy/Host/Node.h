// SPDX-License-Identifier: Apache-2.0
// The host's node object: one operator of a registered class, its knobs, and
// the knob protocol that host programs drive. Plug-ins see it through the
// interface Zy::Image::Node.
//
// Knobs. The first call of any knob operation below runs the operator's
// knobs() with a making closure: the host makes a knob for every declaration
// (Zy/Host/HostKnobs.h), adopts the custom knobs the operator hands over, and
// takes each knob's default from its bound member as it is then. Every later
// knobs() run (store_knobs, knob_hash) must declare the same knobs in the
// same order.
//
// A host program typically:
//   Node node("Blur", "Blur1");
//   node.knob("filter")->read_script("box");  // loading a script: no announcement
//   node.store_knobs(context);                // per frame, before validation
//   node.set_knob("size", "0.5");             // a user edit: undo step, knob_changed
//   node.press("reset");                      // a button
//   node.show_panel();                        // the panel was opened
//   node.undo_stack().undo();
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/MessageSink.h"
#include "Zy/Host/UndoStack.h"
#include "Zy/Image/Hash.h"
#include "Zy/Image/Knob.h"
#include "Zy/Image/Node.h"
#include "Zy/Image/Op.h"

namespace Zy::Host {

class Node final : public Image::Node {
 public:
  // Creates the operator through the registered record of `class_name`.
  // Throws Zy::Image::Error naming the class when it is not registered or
  // its constructor makes nothing.
  Node(const std::string& class_name, std::string name);
  ~Node();

  const std::string& name() const override { return name_; }
  const std::string& class_name() const { return class_name_; }
  Op* op() const override { return op_.get(); }

  // The frame the user looks at; what Knob::uiContext() answers.
  const OutputContext& ui_context() const override { return ui_context_; }
  void set_ui_frame(double frame) { ui_context_.setFrame(frame); }

  // Makes the knobs if that has not been done yet. Throws
  // std::invalid_argument when a declaration is one the host cannot make.
  void make_knobs();
  // The knobs in declaration order (a custom knob the operator did not make
  // is left out), and the knob of a script name, or null.
  const std::vector<Knob*>& knobs();
  Knob* knob(std::string_view name);

  // Stores every knob's value for `context` into its bound member and hashes
  // the values; the operator's output context becomes `context`, and the
  // operator is invalidated when the hash differs from the last store's.
  // Throws Zy::Image::Error when knobs() declares other knobs than it made.
  Hash store_knobs(const OutputContext& context);
  // The hash of the knobs' values for `context`, without storing them.
  Hash knob_hash(const OutputContext& context);
  // The hash of the last store_knobs.
  const Hash& stored_hash() const { return stored_hash_; }

  // A user's edit of knob `name`: reads `text` into it and, when its text
  // changed, records an undo step named after the knob and announces the
  // change. Returns read_script's answer. Throws Zy::Image::Error when
  // the node has no knob of that name.
  bool set_knob(std::string_view name, std::string_view text);
  // Presses the button `name`; returns the operator's knob_changed answer.
  // Throws Zy::Image::Error when the node has no button of that name.
  int press(std::string_view name);
  // The panel was opened: knob_changed(Knob::showPanel).
  int show_panel();

  // Called by Knob::changed (and for buttons and the panel): stores the knobs
  // for the user interface's context, invalidates the operator and returns
  // its knob_changed answer.
  int knob_changed(Knob* knob) override;
  // Knob::new_undo and Knob::extra_undo, on this node's undo stack.
  void open_undo_step(const char* label, Knob& knob, const void* undo_key) override;
  void add_to_undo_step(Knob& knob) override;

  // Messages of the node, its knobs and its operator go to `sink` (the
  // standard error stream until a sink is set); it must outlive the node or
  // be replaced first.
  void set_message_sink(MessageSink& sink) { sink_ = &sink; }
  MessageSink& message_sink() const { return *sink_; }
  // Hands `message` to the sink; a warning the node already showed is dropped.
  void report(Severity severity, std::string_view message) override;

  UndoStack& undo_stack() { return undo_; }

 private:
  class MakingClosure;
  class VisitingClosure;

  struct Declaration {
    int kind;
    int data_type;
    std::string name;
    Knob* knob;  // null for a custom knob the operator did not make
  };

  std::string class_name_;
  std::string name_;
  std::unique_ptr<Op> op_;
  OutputContext ui_context_;
  UndoStack undo_;
  MessageSink* sink_ = &standard_error_sink();
  std::mutex warnings_lock_;  // operators may warn from the row threads
  std::set<std::string> warnings_shown_;
  Hash stored_hash_;
  // Destroyed before the operator, whose members they are bound to.
  std::vector<std::unique_ptr<Knob>> owned_;
  std::vector<Declaration> declarations_;
  std::vector<Knob*> knobs_;
  bool knobs_made_ = false;
};

}  // namespace Zy::Host
