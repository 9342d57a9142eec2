// SPDX-License-Identifier: Apache-2.0
// The host's knob-making and knob-visiting closures.
#include "knob_closures.h"

#include <stdexcept>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

namespace {
// Runs a node's knob declarations in two modes. The making closure creates or adopts knobs and
// logs kind, data type, name and pointer in the node's declarations. The visiting closure walks
// that log by position, passes the knobs it finds to a callback and throws at the first mismatch.
// An operator must therefore declare the same knobs in the same order on later runs, and finish()
// has to follow a visiting run to catch one that stopped short.
std::string describe(int kind, const std::string& name) {
  return "a knob of kind " + std::to_string(kind) +
         (name.empty() ? std::string(" without a name") : " named \"" + name + "\"");
}
}  // namespace

Knob* Node::MakingClosure::knob(int kind, int data_type, void* member, const char* name,
                                const char* label, const void* extra) {
  Knob* made = nullptr;
  if (kind == Custom_Knob) {
    // The operator hands its new knob over; from here the node owns it.
    if (extra) {
      node_.owned_.emplace_back(static_cast<Knob*>(const_cast<void*>(extra)));
      made = node_.owned_.back().get();
    }
  } else {
    node_.owned_.push_back(make_host_knob(*this, kind, data_type, member, name, label, extra));
    made = node_.owned_.back().get();
  }
  // Logged even when made is null, so that the positions of later declarations still line up.
  node_.declarations_.push_back(Declaration{kind, data_type, name ? name : "", made});
  if (made) node_.knobs_.push_back(made);
  last_knob = made;
  return made;
}

Knob* Node::VisitingClosure::knob(int kind, int data_type, void* member, const char* name,
                                  const char*, const void*) {
  const std::string declared = name ? name : "";
  const std::vector<Declaration>& made = node_.declarations_;
  if (index_ >= made.size())
    throw Error("Node \"" + node_.name() + "\" declares " + describe(kind, declared) +
                " after the " + std::to_string(made.size()) +
                " knobs it made when it was created.");
  const Declaration& d = made[index_];
  // Label and extra are not compared, so they may differ between runs.
  if (d.kind != kind || d.data_type != data_type || d.name != declared)
    throw Error("Node \"" + node_.name() + "\" declares " + describe(kind, declared) + " as knob " +
                std::to_string(index_ + 1) + ", where it made " + describe(d.kind, d.name) + ".");
  ++index_;
  last_knob = d.knob;
  // A Custom_Knob declared without extra has a null entry: it takes up a position but is not
  // visited.
  if (d.knob) visit_(*d.knob, data_type, member);
  return d.knob;
}

void Node::VisitingClosure::finish() const {
  if (index_ != node_.declarations_.size())
    throw Error("Node \"" + node_.name() + "\" declares " + std::to_string(index_) +
                " knobs, where it made " + std::to_string(node_.declarations_.size()) + ".");
}

}  // namespace Zy::Host
