// SPDX-License-Identifier: Apache-2.0
// The plug-in as the host sees it: loaded by file, found by class name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Zy/Image/Version.h"
#include "plugin_host.h"

namespace {

using namespace Zy::Host;
using namespace Zarn::Morvane;
using morvane_test::PluginHost;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(PluginLoading, RegistersMorvaneWithABuildStamp) {
  morvane_test::load_plugin();
  const Op::Description* record = Op::Description::find("Morvane");
  ASSERT_NE(record, nullptr);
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

TEST(PluginLoading, UnknownClassIsAClearError) {
  try {
    Zy::Host::Node node("Morvain", "typo1");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"Morvain\""));
  }
}

TEST_F(PluginHost, NewNodeHasItsNamesInputsAndEmptyColouredSets) {
  MorvaneIop* op = morvane();
  EXPECT_STREQ(op->class_name(), "Morvane");
  EXPECT_THAT(op->help_text(), ::testing::StartsWith("<b>Morvane</b> transforms a source image"));
  EXPECT_THAT(op->help_text(), ::testing::EndsWith("Ctrl+Alt+click will start a new curve."));
  EXPECT_EQ(op->inputs(), 2);
  char buffer[8] = "unused";
  EXPECT_STREQ(op->input_label(0, buffer), "src");
  EXPECT_STREQ(op->input_label(1, buffer), "dst");
  EXPECT_STREQ(op->input_label(7, buffer), "dst");
  EXPECT_STREQ(buffer, "unused");

  const WarpGeo& geo = op->warp_geo;
  EXPECT_STREQ(geo.class_name(), "InternalWarpGeo");
  EXPECT_STREQ(geo.help_text(), "internal");
  EXPECT_EQ(geo.owner, op);
  EXPECT_EQ(op->render_geometry(), &op->warp_geo);
  ASSERT_NE(geo.src_curves, nullptr);
  ASSERT_NE(geo.dst_curves, nullptr);
  EXPECT_NE(geo.src_curves, geo.dst_curves);
  EXPECT_TRUE(geo.src_curves->curves.empty());
  EXPECT_TRUE(geo.dst_curves->curves.empty());
  EXPECT_EQ(geo.src_curves->colour, 0xffaaaa00u);
  EXPECT_EQ(geo.dst_curves->colour, 0xaaaaff00u);
  EXPECT_EQ(geo.mesh, nullptr);
  EXPECT_EQ(geo.render_res, 30);
  EXPECT_EQ(geo.warp_amount, 1.0);
  EXPECT_FALSE(geo.first_is_mask);
  EXPECT_FALSE(geo.reverse);
  EXPECT_EQ(geo.curve_res, 7);

  EXPECT_TRUE(op->temp_buffer.curves.empty());
  EXPECT_EQ(op->temp_buffer.colour, 0xcccccc00u);
  EXPECT_EQ(op->blend, 0.0f);
  EXPECT_EQ(op->dst_warp, nullptr);
  EXPECT_EQ(op->src_knob, nullptr);
  EXPECT_EQ(op->dst_knob, nullptr);
  EXPECT_TRUE(op->autokey);
  EXPECT_FALSE(op->showboth);
  EXPECT_EQ(op->showwhat, 4);
  EXPECT_EQ(op->distortion[0], 1.0);
  EXPECT_EQ(op->distortion[1], 1.0);
}

TEST_F(PluginHost, ChildReportsItsInternalNames) {
  morvane()->showwhat = Show_DstWarp;
  revalidate();
  MorvaneMath* child = morvane()->dst_warp;
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->class_name(), "MorvaneMath");
  EXPECT_STREQ(child->help_text(), "internal");
  EXPECT_EQ(child->node(), nullptr);
  EXPECT_EQ(child->parent(), morvane());
  EXPECT_STREQ(child->warp_geo.class_name(), "InternalWarpGeo");
  EXPECT_EQ(child->render_geometry(), &child->warp_geo);
}

}  // namespace
