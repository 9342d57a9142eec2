// SPDX-License-Identifier: Apache-2.0
// A Morvane node as the host makes it by class name: its names, inputs,
// initial curve sets and settings, and its destination warp's child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

using namespace Zy::Host;
using namespace Zarn::Morvane;
using morvane_test::PluginHost;

// No knob of the node is edited and nothing is validated here, so the values checked are those the
// operator is constructed with.
TEST_F(PluginHost, NewNodeHasItsNamesInputsAndEmptyColouredSets) {
  MorvaneIop* op = morvane();
  EXPECT_STREQ(op->class_name(), "Morvane");
  EXPECT_THAT(op->help_text(), ::testing::StartsWith("<b>Morvane</b> transforms a source image"));
  EXPECT_THAT(op->help_text(), ::testing::EndsWith("Ctrl+Alt+click will start a new curve."));
  EXPECT_EQ(op->inputs(), 2);
  // The text is a sentinel: labels arrive as the returned pointer, and the last check shows that
  // the buffer was not written.
  char buffer[8] = "unused";
  EXPECT_STREQ(op->input_label(0, buffer), "src");
  EXPECT_STREQ(op->input_label(1, buffer), "dst");
  // An index past the two inputs still gets a label, that of "dst".
  EXPECT_STREQ(op->input_label(7, buffer), "dst");
  EXPECT_STREQ(buffer, "unused");

  const WarpGeo& geo = op->warp_geo;
  EXPECT_STREQ(geo.class_name(), "InternalWarpGeo");
  EXPECT_STREQ(geo.help_text(), "internal");
  EXPECT_EQ(geo.owner, op);
  EXPECT_EQ(op->render_geometry(), &op->warp_geo);
  ASSERT_NE(geo.src_curves, nullptr);
  ASSERT_NE(geo.dst_curves, nullptr);
  // Two separate sets, so that editing one grid leaves the other alone.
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
  // The child is made by a validation whose mode warps the destination, so none exists yet.
  EXPECT_EQ(op->dst_warp, nullptr);
  EXPECT_EQ(op->src_knob, nullptr);
  EXPECT_EQ(op->dst_knob, nullptr);
  EXPECT_TRUE(op->autokey);
  EXPECT_FALSE(op->showboth);
  // Mode 4 is "blend"; with blend at 0 only the source side is shown.
  EXPECT_EQ(op->showwhat, 4);
  // The source warps by distortion[0] and the destination by 1 - distortion[1], so these defaults
  // give amounts 1 and 0.
  EXPECT_EQ(op->distortion[0], 1.0);
  EXPECT_EQ(op->distortion[1], 1.0);
}

// Setting the mode is not enough: revalidate() must run before dst_warp is read.
TEST_F(PluginHost, ChildReportsItsInternalNames) {
  show(Show_DstWarp);
  revalidate();
  MorvaneMath* child = morvane()->dst_warp;
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->class_name(), "MorvaneMath");
  EXPECT_STREQ(child->help_text(), "internal");
  // The child belongs to no host node; it is tied to the node's operator only as its parent.
  EXPECT_EQ(child->node(), nullptr);
  EXPECT_EQ(child->parent(), morvane());
  EXPECT_STREQ(child->warp_geo.class_name(), "InternalWarpGeo");
  EXPECT_EQ(child->render_geometry(), &child->warp_geo);
}

}  // namespace
