// SPDX-License-Identifier: Apache-2.0
// The host's side of an operator, as the operator and its knobs see it. Every
// operator is made for one node of the host; the knobs reach the host's undo
// history, its user interface and its change announcements only through this
// interface, which each host implements.
#pragma once

#include <string>
#include <string_view>

namespace Zy::Image {

class Knob;
class Op;
class OutputContext;

// How serious a message to the user is: a warning leaves the result usable,
// an error means the node cannot do what it was asked, and an info says what
// an edit did ("Deleted point 3 of curve 2."), which a window shows on its
// status line and the command line does not print.
enum class Severity { Warning, Error, Info };

class Node {
 public:
  // The node's name in the script ("Blur1").
  virtual const std::string& name() const = 0;
  // The operator made for this node.
  virtual Op* op() const = 0;
  // The context of the user interface: the frame the user is looking at.
  virtual const OutputContext& ui_context() const = 0;

  // Opens an undo step named `label` (null: unnamed) holding `knob`'s script
  // text as it is now (Knob::new_undo). A step opened under a non-null
  // `undo_key` equal to the last step's joins that step, so a run of edits
  // under one key is undone at once.
  virtual void open_undo_step(const char* label, Knob& knob, const void* undo_key) = 0;
  // Adds `knob`'s text as it is now to the step just opened.
  virtual void add_to_undo_step(Knob& knob) = 0;
  // A knob's value changed (or a button was pressed, or the panel opened):
  // the host stores the knobs for the user interface's context, invalidates
  // the operator and returns its knob_changed answer.
  virtual int knob_changed(Knob* knob) = 0;

  // Shows `message` (one full sentence, naming what it is about) to the user
  // through the host's one message channel. The host shows each warning of a
  // node once, however often it is reported.
  virtual void report(Severity severity, std::string_view message) = 0;

 protected:
  Node() = default;
  // Nodes are owned and destroyed by their host, never through this interface.
  ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
};

}  // namespace Zy::Image
