// The host's node object: one operator of a registered class, its knobs and
// its place in the graph. Plug-ins only see it as an opaque Node*.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Zy/Image/Knob.h"
#include "Zy/Image/Op.h"

namespace Zy::Image {

class Node {
 public:
  // Creates the operator through the registered record of `class_name`.
  // Throws std::runtime_error naming the class when it is not registered or
  // its constructor makes nothing.
  Node(const std::string& class_name, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& name() const { return name_; }
  const std::string& class_name() const { return class_name_; }
  Op* op() const { return op_; }

  // The frame the user looks at; what Knob::uiContext() answers.
  const OutputContext& ui_context() const { return ui_context_; }
  void set_ui_frame(double frame) { ui_context_.setFrame(frame); }

  // Called by Knob::changed: the operator recomputes and hears of the change.
  void knob_changed(Knob* knob);

 private:
  std::string class_name_;
  std::string name_;
  Op* op_ = nullptr;  // deleted through its virtual destructor
  OutputContext ui_context_;
};

}  // namespace Zy::Image
