// SPDX-License-Identifier: Apache-2.0
// Operator base: inputs, parent and validation.
#include "Zy/Image/Op.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "Zy/Image/Error.h"
#include "Zy/Image/Node.h"

namespace Zy::Image {

Op::Op(Node* node) : node_(node) {}

Op::~Op() = default;

void Op::inputs(int n) {
  inputs_.resize(static_cast<size_t>(n < 0 ? 0 : n), nullptr);
}

Op* Op::input(int n) const {
  if (n < 0 || n >= inputs()) return nullptr;
  return inputs_[static_cast<size_t>(n)];
}

void Op::set_input(int n, Op* op, int /*input_number*/, int /*offset*/) {
  if (n < 0) throw Error("Op::set_input: negative input number " + std::to_string(n));
  if (n >= inputs()) inputs(n + 1);
  inputs_[static_cast<size_t>(n)] = op;
  invalidate();
}

void Op::validate(bool for_real) {
  if (valid_) return;
  _validate(for_real);
  valid_ = true;
}

void Op::_validate(bool) {}

void Op::warning(std::string_view message) const {
  // A child operator (a geometry operator working for its owner) speaks for
  // its owner's node.
  const Op* owner = this;
  while (!owner->node_ && owner->parent_) owner = owner->parent_;
  if (!owner->node_) {
    std::cerr << message << '\n';
    return;
  }
  std::string text = "Node " + owner->node_->name() + ": ";
  text += message;
  owner->node_->report(Severity::Warning, text);
}

const char* Op::input_label(int, char*) const {
  return nullptr;
}

}  // namespace Zy::Image
