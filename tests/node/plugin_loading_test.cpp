// SPDX-License-Identifier: Apache-2.0
// The plug-in as a host loads it: by file with dlopen, its class found by
// name in the registry; and the loader's refusals of what is no plug-in. The
// one suite that does not link the plug-in's objects.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Zy/Host/Node.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Image/PositionMapper.h"
#include "Zy/Image/Version.h"

namespace {

using namespace Zy::Host;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(PluginLoading, RegistersMorvaneWithABuildStamp) {
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  const Op::Description* record = Op::Description::find("Morvane");
  ASSERT_NE(record, nullptr);
  // The record is the loaded module's own.
  Dl_info where{};
  ASSERT_NE(dladdr(record, &where), 0);
  EXPECT_EQ(std::filesystem::path(where.dli_fname).filename(), "Morvane.so");
  EXPECT_STREQ(record->name, "Morvane");
  EXPECT_NE(record->constructor, nullptr);
  // The compiler's date text ("Mmm dd yyyy"), then the SDK it was built for.
  EXPECT_THAT(record->build_stamp,
              MatchesRegex("[A-Z][a-z][a-z] [ 123][0-9] [0-9]{4} for " ZY_IMAGE_VERSION_STRING));
  // The node class is the plug-in's only record; the child classes are internal.
  EXPECT_EQ(Op::Description::find("MorvaneMath"), nullptr);
  EXPECT_EQ(Op::Description::find("InternalWarpGeo"), nullptr);
}

TEST(PluginLoading, ErrorsNameTheFile) {
  char pattern[] = "/tmp/morvane_plugins_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string garbage = (dir / "Garbage.so").string();
  std::ofstream(garbage) << "not a shared library";

  try {
    PluginLoader::load(garbage);
    FAIL() << "loading a text file succeeded";
  } catch (const PluginError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Cannot load plug-in " + garbage + ": "));
  }
  try {
    PluginLoader::load(LIBRARY_WITHOUT_RECORDS);
    FAIL() << "a library without records counted as a plug-in";
  } catch (const PluginError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Plug-in " LIBRARY_WITHOUT_RECORDS " registered no operator class.");
  }
  // A plug-in built for another ABI is refused naming both versions, and
  // leaves no class behind.
  try {
    PluginLoader::load(LIBRARY_OF_ANOTHER_ABI);
    FAIL() << "a plug-in of another ABI version was loaded";
  } catch (const PluginError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Plug-in " LIBRARY_OF_ANOTHER_ABI " was built for ABI version " +
                  std::to_string(ZY_IMAGE_ABI_VERSION + 1) +
                  " of the SDK, and this host has ABI version " +
                  std::to_string(ZY_IMAGE_ABI_VERSION) + ": rebuild it against this SDK.");
  }
  EXPECT_EQ(Op::Description::find("FromAnotherAbi"), nullptr);
  EXPECT_EQ(Zy::Image::runtime_abi_version(), ZY_IMAGE_ABI_VERSION);
  // A folder scan reports the bad file and goes on; a plug-in loaded before
  // still counts as one.
  const auto errors = PluginLoader::load_all({dir.string(), MORVANE_PLUGIN_DIR});
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_THAT(errors[0], HasSubstr(garbage));
  std::filesystem::remove_all(dir);
}

// A host finds the plug-in's position mapping through the API's interface
// alone, across the module's local symbols, and gets the warp's numbers:
// curves moved by (5, -3) map every output point back by that much.
TEST(PluginLoading, AHostMapsPositionsThroughTheLoadedNode) {
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  Zy::Host::Node source("Gradient", "G");
  Zy::Host::Node morvane("Morvane", "M");
  const char* const quad = "10 10 0 0 0 0 0\n50 12 0 0 0 0 0\n48 40 0 0 0 0 0\n12 38 0 0 0 0 0\n";
  const char* const moved = "15 7 0 0 0 0 0\n55 9 0 0 0 0 0\n53 37 0 0 0 0 0\n17 35 0 0 0 0 0\n";
  auto curves = [](const char* points) {
    return std::string("2 4 1 0 { 1 1 0 0 { 1 4 1 0\n") + points + "} } { 1 0 0 0 0 }";
  };
  ASSERT_TRUE(morvane.set_knob("srcgrid", curves(quad)));
  ASSERT_TRUE(morvane.set_knob("dstgrid", curves(moved)));
  ASSERT_TRUE(morvane.set_knob("showwhat", "srcwarp"));
  morvane.op()->set_input(0, source.op());
  source.store_knobs({});
  morvane.store_knobs({});

  auto* mapper = dynamic_cast<Zy::Image::PositionMapper*>(morvane.op());
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(dynamic_cast<Zy::Image::PositionMapper*>(source.op()), nullptr);
  ASSERT_TRUE(mapper->prepare_position_map(0));
  EXPECT_FALSE(mapper->prepare_position_map(1));  // srcwarp shows nothing of dst
  const double xy[] = {20.5, 20.5, 31.25, 24.0, 40.0, 30.0};
  double out[6] = {};
  mapper->map_positions(0, xy, out, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(out[2 * k], xy[2 * k] - 5, 1e-4) << k;
    EXPECT_NEAR(out[2 * k + 1], xy[2 * k + 1] + 3, 1e-4) << k;
  }
}

TEST(PluginLoading, UnknownClassIsAClearError) {
  try {
    Zy::Host::Node node("Morvain", "typo1");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"Morvain\""));
  }
}

}  // namespace
