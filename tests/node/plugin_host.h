// SPDX-License-Identifier: Apache-2.0
// Test fixture: a Morvane node made by class name through the host, the
// plug-in's objects linked into the test program so that the tests can look
// into its operators, and its knobs set through the host's knob path as a
// user's script and panel set them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/Node.h"
#include "curves/grid_script.h"
#include "node/morvane_iop.h"

namespace morvane_test {

// A user's edit of knob `name` (Node::set_knob), which the knob must take.
inline void set_knob(Zy::Host::Node& node, const char* name, const std::string& value) {
  ASSERT_TRUE(node.set_knob(name, value)) << node.name() << "." << name << " refused " << value;
}

// The text of a curve knob holding `curves` and no keyshapes, as a script
// holds it; every float written exactly.
inline std::string curve_knob_text(const std::vector<Zarn::Morvane::Stroke>& curves) {
  Zarn::Morvane::StrokeSet set;
  set.curves = curves;
  std::ostringstream text;
  text.precision(9);
  Zarn::Morvane::write_grid_script(text, set, {}, 0, false);
  return text.str();
}

// The name of a showwhat mode, as the knob reads it.
inline const char* show_name(int mode) {
  static const char* const kNames[] = {"src", "srcwarp", "dst", "dstwarp", "blend"};
  return kNames[mode];
}

// A Morvane node made by class name, and its knobs edited as a user does.
class MorvaneNodeTest : public ::testing::Test {
 protected:
  void SetUp() override { node = std::make_unique<Zy::Host::Node>("Morvane", "Morvane1"); }
  // The node goes first, before the inputs of derived fixtures that it reads.
  void TearDown() override { node.reset(); }

  Zarn::Morvane::MorvaneIop* morvane() const {
    return static_cast<Zarn::Morvane::MorvaneIop*>(node->op());
  }

  void set(const char* name, const std::string& value) { set_knob(*node, name, value); }
  void show(int mode) { set("showwhat", show_name(mode)); }
  void set_curves(const char* name, const std::vector<Zarn::Morvane::Stroke>& curves) {
    set(name, curve_knob_text(curves));
  }
  // The size knobs of a generated source.
  static void set_size(Zy::Host::Node& source, int width, int height) {
    set_knob(source, "width", std::to_string(width));
    set_knob(source, "height", std::to_string(height));
  }

  std::unique_ptr<Zy::Host::Node> node;
};

// A Morvane node with two generated inputs: a gradient on "src" and a
// constant on "dst", of different sizes so that whose info arrives is clear.
class PluginHost : public MorvaneNodeTest {
 protected:
  void SetUp() override {
    MorvaneNodeTest::SetUp();
    src_node = std::make_unique<Zy::Host::Node>("Gradient", "Gradient1");
    dst_node = std::make_unique<Zy::Host::Node>("Constant", "Constant1");
    set_size(*src_node, 64, 48);
    set_size(*dst_node, 40, 30);
    morvane()->set_input(0, src());
    morvane()->set_input(1, dst());
  }

  Zy::Host::GradientSource* src() const {
    return static_cast<Zy::Host::GradientSource*>(src_node->op());
  }
  Zy::Host::ConstantSource* dst() const {
    return static_cast<Zy::Host::ConstantSource*>(dst_node->op());
  }

  // Validates the node again, as the host does before each computation.
  void revalidate() {
    for (Zy::Image::Op* op :
         {static_cast<Zy::Image::Op*>(morvane()), static_cast<Zy::Image::Op*>(src()),
          static_cast<Zy::Image::Op*>(dst())})
      op->invalidate();
    morvane()->validate(true);
  }

  std::unique_ptr<Zy::Host::Node> src_node, dst_node;
};

}  // namespace morvane_test
