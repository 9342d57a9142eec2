// The node's undo history over knob script text.
#include "Zy/Host/UndoStack.h"

#include <algorithm>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Knob.h"

namespace Zy::Host {

void UndoStack::open_step(const char* label, Knob& knob, const void* undo_key) {
  if (replaying_) return;
  if (undo_key && !done_.empty() && done_.back().key == undo_key) {
    add_to_step(knob);
    return;
  }
  record_step(label, knob, knob_script_text(knob));
  done_.back().key = undo_key;
}

void UndoStack::record_step(const char* label, Knob& knob, std::string before) {
  if (replaying_) return;
  undone_.clear();
  done_.push_back(Step{label ? label : "", nullptr, {}});
  done_.back().entries.push_back(Entry{&knob, std::move(before), {}});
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
  if (undone_.empty()) return false;
  Step step = std::move(undone_.back());
  undone_.pop_back();
  replay(step, &Entry::after);
  done_.push_back(std::move(step));
  return true;
}

}  // namespace Zy::Host
