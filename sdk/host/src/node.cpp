// SPDX-License-Identifier: Apache-2.0
// The host's node object and the knob protocol host programs drive.
#include "Zy/Host/Node.h"

#include <stdexcept>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Error.h"
#include "knob_closures.h"

namespace Zy::Host {

// Creates an operator from its registered class and drives it through its knobs. The knobs are
// made on first need, by one run of the operator's knobs(); store_knobs and knob_hash run it again
// over the knobs already made, to fill the operator's members or to hash the values. Edits by name
// go through set_knob, which records undo steps, while buttons and the panel reach the operator's
// knob_changed after a fresh store.
Node::Node(const std::string& class_name, std::string name)
    : class_name_(class_name), name_(std::move(name)) {
  const Op::Description* record = Op::Description::find(class_name);
  if (!record)
    throw Error("Unknown node class \"" + class_name + "\" for node \"" + name_ +
                "\": no loaded plug-in registers it.");
  op_.reset(record->constructor(this));
  if (!op_)
    throw Error("The constructor of node class \"" + class_name +
                "\" made no operator for node \"" + name_ + "\".");
}

Node::~Node() = default;

void Node::make_knobs() {
  if (knobs_made_) return;
  // Set before knobs() runs, so a knob lookup made from inside that run does not start a second
  // one.
  knobs_made_ = true;
  MakingClosure making(*this);
  op_->knobs(making);
}

const std::vector<Knob*>& Node::knobs() {
  make_knobs();
  return knobs_;
}

Knob* Node::knob(std::string_view name) {
  for (Knob* k : knobs())
    if (k->name() == name) return k;
  return nullptr;
}

Hash Node::store_knobs(const OutputContext& context) {
  make_knobs();
  op_->setOutputContext(context);
  Hash hash;
  VisitingClosure storing(*this, [&](Knob& k, int data_type, void* member) {
    k.store_curves(static_cast<StoreType>(data_type), member, hash, context);
  });
  op_->knobs(storing);
  storing.finish();
  // The operator is invalidated only when the stored values hash differently from the last store.
  if (hash != stored_hash_) op_->invalidate();
  stored_hash_ = hash;
  return hash;
}

Hash Node::knob_hash(const OutputContext& context) {
  make_knobs();
  Hash hash;
  VisitingClosure hashing(*this, [&](Knob& k, int, void*) { k.append_hash(hash, &context); });
  op_->knobs(hashing);
  hashing.finish();
  return hash;
}

bool Node::set_knob(std::string_view name, std::string_view text) {
  Knob* k = knob(name);
  if (!k) throw Error("Node \"" + name_ + "\" has no knob named \"" + std::string(name) + "\".");
  const std::string before = knob_script_text(*k);
  const bool read = k->read_script(std::string(text).c_str());
  // The script text decides what counts as an edit: if it is unchanged, there is no undo step and
  // no changed() call, whatever read_script returned.
  if (knob_script_text(*k) == before) return read;
  undo_.record_step(k->name().c_str(), *k, before);
  k->changed();
  return read;
}

int Node::press(std::string_view name) {
  auto* button = dynamic_cast<HostKnob*>(knob(name));
  // The cast gives null for a missing knob as well, so both cases end in this error.
  if (!button || button->kind() != Button_Knob)
    throw Error("Node \"" + name_ + "\" has no button named \"" + std::string(name) + "\".");
  return knob_changed(button);
}

int Node::show_panel() {
  return knob_changed(Knob::showPanel);
}

int Node::knob_changed(Knob* knob) {
  // Stored first, so that the operator's members hold the current values when its callback reads
  // them.
  store_knobs(ui_context_);
  op_->invalidate();
  return op_->knob_changed(knob);
}

void Node::open_undo_step(const char* label, Knob& knob, const void* undo_key) {
  undo_.open_step(label, knob, undo_key);
}

void Node::add_to_undo_step(Knob& knob) {
  undo_.add_to_step(knob);
}

void Node::report(Severity severity, std::string_view message) {
  if (severity == Severity::Warning) {
    std::lock_guard<std::mutex> hold(warnings_lock_);
    // A warning text is passed on once per node. The lock guards the set alone and is released
    // before the sink is called.
    if (!warnings_shown_.emplace(message).second) return;
  }
  sink_->report(severity, std::string(message));
}

}  // namespace Zy::Host
