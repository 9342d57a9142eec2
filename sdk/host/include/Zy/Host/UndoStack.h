// SPDX-License-Identifier: Apache-2.0
// A node's undo history over knob script text. Knob::new_undo opens a step
// holding a knob's text before a change and Knob::extra_undo adds another
// knob to it; undo gives every knob of the last step its earlier text back
// through read_script and announces the change, redo the reverse.
//
// A step that changes nothing is no step: an undo passes over it, and it
// does not end what could be redone (the panel opening, say, opens such
// steps). What could be redone ends when a step is known to have changed a
// knob's text.
#pragma once

#include <string>
#include <vector>

#include "Zy/Host/ApiNames.h"

namespace Zy::Image {
class Knob;
}  // namespace Zy::Image

namespace Zy::Host {

class UndoStack {
 public:
  // Opens a step (named by `label`, or unnamed) holding `knob`'s text now.
  // Ignored while an undo or redo is replaying.
  // A step opened with a non-null `undo_key` equal to the last step's joins
  // that step instead (adding `knob` when it is not in it yet), so a run of
  // edits under one key, such as nudges, is one step.
  void open_step(const char* label, Knob& knob, const void* undo_key = nullptr);
  // Opens a step as open_step does, with `before` as the knob's earlier text
  // (for a change already made, as Node::set_knob records it); inside an
  // action it joins the action's step as open_step does.
  void record_step(const char* label, Knob& knob, std::string before);
  // Adds `knob`'s text now to the step just opened (once per knob); opens an
  // unnamed step when there is none.
  void add_to_step(Knob& knob);

  // One action of the user (a press with its drags and release in the
  // viewer, a key): while an Action lives, every step opened joins the
  // action's first step, so the action is undone at once, however many
  // knobs and steps its edits open. Actions nest; the outermost one ends
  // the step when it is destroyed, also when an exception leaves its scope.
  class Action {
   public:
    explicit Action(UndoStack& stack) : stack_(&stack) { stack_->begin_action(); }
    ~Action() {
      if (stack_) stack_->end_action();
    }
    Action(Action&& other) noexcept : stack_(other.stack_) { other.stack_ = nullptr; }
    // Ends this action and takes over `other`'s.
    Action& operator=(Action&& other) noexcept {
      if (this == &other) return *this;
      if (stack_) stack_->end_action();
      stack_ = other.stack_;
      other.stack_ = nullptr;
      return *this;
    }
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

   private:
    UndoStack* stack_;
  };

  // Restores the knobs of the last step that changed anything; steps whose
  // knobs all still have their earlier text (a step opened for a change
  // that did not alter the text) are dropped on the way. Returns false when
  // there was nothing to undo.
  bool undo();
  // Gives the knobs of the last undone step the text they had when it was
  // undone; false when there is nothing to redo.
  bool redo();

  // Steps recorded and not undone, and steps undone and not redone.
  size_t size() const { return done_.size(); }
  size_t redo_size() const { return last_step_changed() ? 0 : undone_.size(); }
  // The label of the last recorded step ("" when unnamed or none).
  std::string last_label() const { return done_.empty() ? std::string() : done_.back().label; }

 private:
  struct Entry {
    Knob* knob;
    std::string before;
    std::string after;
  };
  struct Step {
    std::string label;
    const void* key = nullptr;
    std::vector<Entry> entries;
    bool open = true;  // not yet known to change anything
  };

  void begin_action();
  void end_action();
  static bool changes(const Step& step);
  // A keyed step opened inside an action gives the action's step its key;
  // when that step has changed nothing yet and the step before it holds the
  // same key, the two become one, so a run of keyed actions (nudges, each
  // opening an unkeyed step first) is one step.
  void join_keyed_run(const void* undo_key);
  bool last_step_changed() const;
  // Ends what could be redone once an open step has changed something.
  void settle();

  // Reads `text_of` of every entry back into its knob, then announces each.
  void replay(Step& step, std::string Entry::*text_of);

  std::vector<Step> done_;
  std::vector<Step> undone_;
  bool replaying_ = false;
  int action_depth_ = 0;
  bool action_has_step_ = false;  // the current action opened its step
};

}  // namespace Zy::Host
