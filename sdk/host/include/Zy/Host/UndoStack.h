// A node's undo history over knob script text. Knob::new_undo opens a step
// holding a knob's text before a change and Knob::extra_undo adds another
// knob to it; undo gives every knob of the last step its earlier text back
// through read_script and announces the change, redo the reverse.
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
  // Clears what could be redone. Ignored while an undo or redo is replaying.
  // A step opened with a non-null `undo_key` equal to the last step's joins
  // that step instead (adding `knob` when it is not in it yet), so a run of
  // edits under one key, such as nudges, is one step.
  void open_step(const char* label, Knob& knob, const void* undo_key = nullptr);
  // Opens a step as open_step does, with `before` as the knob's earlier text
  // (for a change already made).
  void record_step(const char* label, Knob& knob, std::string before);
  // Adds `knob`'s text now to the step just opened (once per knob); opens an
  // unnamed step when there is none.
  void add_to_step(Knob& knob);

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
  size_t redo_size() const { return undone_.size(); }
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
  };

  // Reads `text_of` of every entry back into its knob, then announces each.
  void replay(Step& step, std::string Entry::*text_of);

  std::vector<Step> done_;
  std::vector<Step> undone_;
  bool replaying_ = false;
};

}  // namespace Zy::Host
