// The host's node object.
#include "Zy/Host/Node.h"

#include <stdexcept>

namespace Zy::Image {

// Looks up the class record by name and owns the operator that it builds until the node is
// destroyed; a missing record or operator throws, so no node exists without one.
Node::Node(const std::string& class_name, std::string name)
    : class_name_(class_name), name_(std::move(name)) {
  const Op::Description* record = Op::Description::find(class_name);
  if (!record)
    throw std::runtime_error("Unknown node class \"" + class_name + "\" for node \"" + name_ +
                             "\": no loaded plug-in registers it.");
  op_ = record->constructor(this);
  if (!op_)
    throw std::runtime_error("The constructor of node class \"" + class_name +
                             "\" made no operator for node \"" + name_ + "\".");
}

Node::~Node() { delete op_; }

void Node::knob_changed(Knob* knob) {
  // Comes first, so that a validation inside the operator's handler is not skipped.
  op_->invalidate();
  op_->knob_changed(knob);
}

}  // namespace Zy::Image
