// SPDX-License-Identifier: Apache-2.0
// The operator base: inputs, parent, validation and knobs.
#pragma once

#include <string_view>
#include <vector>

#include "Description.h"
#include "OutputContext.h"
#include "Version.h"

namespace Zy::Image {

class Node;  // the host's side of the operator (Node.h)
class Knob;
class Knob_Closure;
class ViewerContext;

class Op {
 public:
  class Description : public Zy::Image::Description {
   public:
    using Constructor = Op* (*)(Node*);
    Constructor constructor = nullptr;

    // `abi_version` is left to its default: evaluated where the record is
    // defined, it records the ABI of the headers the plug-in was built with.
    Description(const char* class_name, Constructor ctor, const char* stamp,
                int abi_version = ZY_IMAGE_ABI_VERSION);

    // The registration function handed to ctor2. A record of another ABI
    // version than this library's is not registered but kept aside.
    static void add(Zy::Image::Description* record);
    // The records kept aside since the last call, which empties the list:
    // the plug-in loader refuses the module they came from.
    static std::vector<const Zy::Image::Description*> take_refused();
    // The registered record for a class name, or null.
    static const Description* find(std::string_view class_name);
    static const std::vector<const Description*>& registered();
  };

  explicit Op(Node* node);
  Op(const Op&) = delete;
  Op& operator=(const Op&) = delete;
  virtual ~Op();

  Node* node() const { return node_; }

  // Declares the number of inputs; new ones are unconnected.
  void inputs(int n);
  int inputs() const { return static_cast<int>(inputs_.size()); }
  Op* input(int n) const;
  void set_input(int n, Op* op, int input_number = 0, int offset = 0);

  // The operator this one works for (a child's owner), or null.
  void parent(Op* p) { parent_ = p; }
  Op* parent() const { return parent_; }

  // Runs _validate once after each invalidation.
  void validate(bool for_real = true);
  void invalidate() { valid_ = false; }
  bool valid() const { return valid_; }

  const OutputContext& outputContext() const { return context_; }
  void setOutputContext(const OutputContext& context) { context_ = context; }

  virtual const char* class_name() const = 0;
  virtual const char* help_text() const { return nullptr; }
  virtual const char* input_label(int input, char* buffer) const;
  virtual void knobs(Knob_Closure&) {}
  // Called after a knob's value changed, a button was pressed or the panel was
  // shown; returns non-zero when the change was handled.
  virtual int knob_changed(Knob*) { return 0; }
  virtual void build_handles(ViewerContext*) {}

  // Warns the user about this operator's node: the host shows "Node NAME: "
  // and `message` (a sentence naming the knob or value concerned) once on
  // its message channel. A child operator without a node of its own speaks
  // for its parent's; with no node at all the message goes to the standard
  // error stream.
  void warning(std::string_view message) const;

 protected:
  virtual void _validate(bool for_real);

 private:
  Node* node_;
  Op* parent_ = nullptr;
  std::vector<Op*> inputs_;
  OutputContext context_;
  bool valid_ = false;
};

}  // namespace Zy::Image
