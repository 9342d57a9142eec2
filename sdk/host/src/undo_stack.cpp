// SPDX-License-Identifier: Apache-2.0
// The node's undo history over knob script text.
#include "Zy/Host/UndoStack.h"

#include <algorithm>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Knob.h"

namespace Zy::Host {

bool UndoStack::changes(const Step& step) {
  return std::any_of(step.entries.begin(), step.entries.end(),
                     [](const Entry& e) { return knob_script_text(*e.knob) != e.before; });
}

bool UndoStack::last_step_changed() const {
  // Steps not yet known to change anything lie on top of the history.
  for (auto step = done_.rbegin(); step != done_.rend() && step->open; ++step)
    if (changes(*step)) return true;
  return false;
}

void UndoStack::settle() {
  if (!last_step_changed()) return;
  undone_.clear();
  for (auto step = done_.rbegin(); step != done_.rend() && step->open; ++step) step->open = false;
}

void UndoStack::open_step(const char* label, Knob& knob, const void* undo_key) {
  if (replaying_) return;
  const bool in_action = action_has_step_ && !done_.empty();
  if (in_action && undo_key) join_keyed_run(undo_key);
  const bool joins = in_action || (undo_key && !done_.empty() && done_.back().key == undo_key);
  if (joins) {
    add_to_step(knob);
    if (action_depth_ > 0) action_has_step_ = true;
    return;
  }
  record_step(label, knob, knob_script_text(knob));
  done_.back().key = undo_key;
}

void UndoStack::record_step(const char* label, Knob& knob, std::string before) {
  if (replaying_) return;
  // Inside an action the change joins the action's step, with the knob's
  // text from before it (unless the step holds the knob already).
  if (action_has_step_ && !done_.empty()) {
    std::vector<Entry>& entries = done_.back().entries;
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const Entry& e) { return e.knob == &knob; }))
      entries.push_back(Entry{&knob, std::move(before), {}});
    return;
  }
  settle();
  done_.push_back(Step{label ? label : "", nullptr, {}});
  done_.back().entries.push_back(Entry{&knob, std::move(before), {}});
  if (action_depth_ > 0) action_has_step_ = true;
}

void UndoStack::join_keyed_run(const void* undo_key) {
  Step& step = done_.back();
  if (step.key) return;
  step.key = undo_key;
  if (done_.size() < 2 || changes(step)) return;
  Step& previous = done_[done_.size() - 2];
  if (previous.key != undo_key) return;
  for (Entry& e : step.entries) {
    const bool known = std::any_of(previous.entries.begin(), previous.entries.end(),
                                   [&](const Entry& p) { return p.knob == e.knob; });
    if (!known) previous.entries.push_back(std::move(e));
  }
  done_.pop_back();
}

void UndoStack::begin_action() {
  ++action_depth_;
}

void UndoStack::end_action() {
  if (action_depth_ > 0 && --action_depth_ == 0) action_has_step_ = false;
}

void UndoStack::add_to_step(Knob& knob) {
  if (replaying_) return;
  if (done_.empty()) {
    open_step(nullptr, knob);
    return;
  }
  std::vector<Entry>& entries = done_.back().entries;
  const bool known =
      std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.knob == &knob; });
  if (!known) entries.push_back(Entry{&knob, knob_script_text(knob), {}});
}

void UndoStack::replay(Step& step, std::string Entry::*text_of) {
  // Steps opened by the announcements below belong to the replay, not to
  // the history.
  struct Replaying {
    bool& flag;
    explicit Replaying(bool& f) : flag(f) { flag = true; }
    ~Replaying() { flag = false; }
  } replaying(replaying_);
  // Every knob gets its text before any hears of a change, so a knob_changed
  // reading a partner sees the restored state.
  for (Entry& e : step.entries) e.knob->read_script((e.*text_of).c_str());
  for (Entry& e : step.entries) e.knob->changed();
}

bool UndoStack::undo() {
  settle();
  while (!done_.empty()) {
    Step step = std::move(done_.back());
    done_.pop_back();
    bool changes = false;
    for (Entry& e : step.entries) {
      e.after = knob_script_text(*e.knob);
      changes = changes || e.after != e.before;
    }
    if (!changes) continue;
    replay(step, &Entry::before);
    undone_.push_back(std::move(step));
    return true;
  }
  return false;
}

bool UndoStack::redo() {
  settle();
  if (undone_.empty()) return false;
  Step step = std::move(undone_.back());
  undone_.pop_back();
  replay(step, &Entry::after);
  step.open = false;
  done_.push_back(std::move(step));
  return true;
}

}  // namespace Zy::Host
