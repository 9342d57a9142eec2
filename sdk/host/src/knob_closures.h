// SPDX-License-Identifier: Apache-2.0
// The closures the host runs a node's knobs() with: one that makes the knobs
// on the first run, and one that visits the knobs made then on every later
// run (to store or hash them), checking that the declarations still match.
#pragma once

#include <functional>

#include "Zy/Host/Node.h"
#include "Zy/Image/Knob_Closure.h"

namespace Zy::Host {

class Node::MakingClosure : public Knob_Closure {
 public:
  explicit MakingClosure(Node& node) : Knob_Closure(&node, true), node_(node) {}
  Knob* knob(int kind, int data_type, void* member, const char* name, const char* label,
             const void* extra) override;

 private:
  Node& node_;
};

class Node::VisitingClosure : public Knob_Closure {
 public:
  // Called for every made knob with the data-type code and member declared now.
  using Visit = std::function<void(Knob& knob, int data_type, void* member)>;

  VisitingClosure(Node& node, Visit visit)
      : Knob_Closure(&node, false), node_(node), visit_(std::move(visit)) {}
  Knob* knob(int kind, int data_type, void* member, const char* name, const char* label,
             const void* extra) override;
  // Tooltips, flags and ranges were given when the knobs were made; the
  // host's own later changes of them stay.
  void decorate_last(const char*, int, int, const double*) override {}
  // Throws Zy::Image::Error when fewer knobs were declared than were made.
  void finish() const;

 private:
  Node& node_;
  Visit visit_;
  size_t index_ = 0;
};

}  // namespace Zy::Host
