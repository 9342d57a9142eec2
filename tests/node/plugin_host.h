// SPDX-License-Identifier: Apache-2.0
// Test fixture: a host that loads the Morvane plug-in from the build tree with
// dlopen and creates nodes by class name, as a real host does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/Node.h"
#include "Zy/Host/PluginLoader.h"
#include "node/morvane_iop.h"

namespace morvane_test {

inline void load_plugin() {
  Zy::Host::PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
}

// A Morvane node with two generated inputs: a gradient on "src" and a
// constant on "dst", of different sizes so that whose info arrives is clear.
class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    load_plugin();
    node = std::make_unique<Zy::Host::Node>("Morvane", "Morvane1");
    src_node = std::make_unique<Zy::Host::Node>("Gradient", "Gradient1");
    dst_node = std::make_unique<Zy::Host::Node>("Constant", "Constant1");
    src()->width = 64, src()->height = 48;
    dst()->width = 40, dst()->height = 30;
    morvane()->set_input(0, src());
    morvane()->set_input(1, dst());
  }

  Zarn::Morvane::MorvaneIop* morvane() const {
    return static_cast<Zarn::Morvane::MorvaneIop*>(node->op());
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

  std::unique_ptr<Zy::Host::Node> src_node, dst_node, node;
};

}  // namespace morvane_test
