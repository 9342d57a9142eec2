// SPDX-License-Identifier: Apache-2.0
// Test fixture: a shot on disk as a user has it, the plate's frames as PNG
// files in a scratch folder with a script that reads them into a Morvane
// node, and the script's graph made as the morvane program makes it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Zy/Host/Graph.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/ReadOp.h"
#include "Zy/Host/Script.h"

namespace morvane_test {

class GraphShot : public ::testing::Test {
 protected:
  void SetUp() override {
    Zy::Host::PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("morvane-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
               std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // The graph of `script`, its file names relative to the scratch folder.
  std::unique_ptr<Zy::Host::Graph> graph(const std::string& script) const {
    auto made = std::make_unique<Zy::Host::Graph>(Zy::Host::parse_script(script, "shot.zy"));
    for (const auto& node : made->nodes())
      if (auto* read = dynamic_cast<Zy::Host::ReadOp*>(node->op())) read->folder = folder_.string();
    return made;
  }

 private:
  std::filesystem::path folder_;
};

// A script over frames first to last: the plate `pattern` on the Morvane
// node's input `input` (the other input reads `other`) with `srcgrid` and
// `dstgrid` as its curve knobs' text.
inline std::string shot_script(int first, int last, const std::string& pattern, int input,
                               const std::string& other, const std::string& srcgrid,
                               const std::string& dstgrid) {
  const std::string inputs = input == 0 ? "{Plate Other}" : "{Other Plate}";
  return "Root { first_frame " + std::to_string(first) + " last_frame " + std::to_string(last) +
         " }\nRead { name Plate file " + pattern + " }\nRead { name Other file " + other +
         " }\nMorvane { name Morph inputs " + inputs + "\n srcgrid {" + srcgrid + "}\n dstgrid {" +
         dstgrid + "}\n}\n";
}

}  // namespace morvane_test
