// SPDX-License-Identifier: Apache-2.0
// The closure an operator's knobs() declares its knobs to. The host runs
// knobs() with different closures: one that makes the knobs (the first run
// on a new node), others that store the knobs' values into the bound members
// or hash them. Every run must declare the same knobs in the same order.
#pragma once

#include "Knob.h"

namespace Zy::Image {

class Knob_Closure {
 public:
  virtual ~Knob_Closure() = default;

  // Declares one knob: kind code, data-type code, bound member (or null),
  // script name, label and an extra value by kind (KnobKind). Returns the
  // knob, or null when there is none. For Custom_Knob the extra value is a
  // Knob* that the operator made while makeKnobs() answers true; the host
  // takes it over. At other times the operator passes null.
  virtual Knob* knob(int kind, int data_type, void* member, const char* name, const char* label,
                     const void* extra) = 0;
  // Applies a tooltip, flags or a range to the knob just declared (the
  // closures that do not make knobs ignore it).
  virtual void decorate_last(const char* tooltip, int set_flags, int clear_flags,
                             const double* range);
  // Whether a knob of this script name is wanted from this pass.
  virtual bool wants_knob(const char* name) const { return name != nullptr; }

  // Set while the closure makes knobs (the first pass over a new node).
  bool makeKnobs() const { return make_knobs_; }
  // The knob made by the last declaration, or null.
  Knob* last_knob = nullptr;

  // The node being declared; knobs constructed with this closure belong to it.
  Node* node() const { return node_; }

 protected:
  Knob_Closure(Node* node, bool make_knobs) : node_(node), make_knobs_(make_knobs) {}

 private:
  Node* node_;
  bool make_knobs_;
};

void Tooltip(Knob_Closure& f, const char* text);
void SetFlags(Knob_Closure& f, int flags);
void ClearFlags(Knob_Closure& f, int flags);
void SetRange(Knob_Closure& f, double min, double max);

}  // namespace Zy::Image
