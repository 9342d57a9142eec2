// SPDX-License-Identifier: Apache-2.0
// The node's knob panel through the host: the 28 knobs in order with their
// labels, texts, tooltips, flags, ranges and defaults, the curve knobs made
// once and linked, and the values that reach the members.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Knob_Closure.h"
#include "curves/grid_knob.h"
#include "plugin_host.h"

namespace {

using namespace Zy::Host;
using morvane_test::PluginHost;
using Zarn::Morvane::Grid_Knob;

struct Row {
  int kind;
  const char* name;   // "" for none
  const char* label;  // "" for none
  const char* text;   // extra text of labels and buttons
  const char* tooltip;
  int flags;
};

const char* const kClear = "Remove the current keyshape and calculate the curves by interpolation.";

const Row kPanel[] = {
    {Custom_Knob, "srcgrid", "", "", "", 0},
    {Custom_Knob, "dstgrid", "", "", "", 0},
    {Text_Knob, "", "@b;Source Curves  ", "", "", 0},
    {Text_Knob, "", "key", "", "", 0},
    {Button_Knob, "src_copy", "  copy  ", " ",
     "Copy the current source curves into a temporary buffer. Source and destination curves "
     "share the same temporary buffer.",
     0},
    {Button_Knob, "src_paste", " paste ", " ",
     "Copy the curves from the temporary buffer onto the source curves.", 0},
    {Button_Knob, "src_key", "   set   ", " ", "Save the current source curves as a key shape.", 0},
    {Text_Knob, "", "", "     ", "", 0},
    {Button_Knob, "src_clear", " clear ", " ", kClear, 0},
    {Named_Knob, "src_hide", "", "", "", 0},
    {Text_Knob, "", "@b;Destination Curves  ", "", "", 0},
    {Text_Knob, "", "key", "", "", 0},
    {Button_Knob, "dst_copy", "  copy  ", " ",
     "Copy the current destination curves into a temporary buffer. Source and destination "
     "curves share the same temporary buffer.",
     0},
    {Button_Knob, "dst_paste", " paste ", " ",
     "Copy the curves from the temporary buffer onto the destination curves.", 0},
    {Button_Knob, "dst_key", "   set   ", " ",
     "Save the current destination curves as a key shape.", 0},
    {Text_Knob, "", "", "     ", "", 0},
    {Button_Knob, "dst_clear", " clear ", " ", kClear, 0},
    {Named_Knob, "dst_hide", "", "", "", 0},
    {Text_Knob, "", "@b;Settings  ", "", "", 0},
    {Enumeration_Knob, "showwhat", "show", "", "Select what image to output.", 0},
    {Bool_Knob, "showboth", "show both curves", "", "", 0x4000},
    {Bool_Knob, "autokey", "autokey", "",
     "Modifying any of the curves will automatically set a keyshape.", 0x4000},
    {Bool_Knob, "first_is_mask", "first bezier masks deformation", "",
     "The first bezier curve (curve #1) will be used as an outline for masking the Morvane's "
     "deformation. ",
     0},
    {Named_Knob, "style", "", "", "", 0},
    {Int_Knob, "curveres", "curve resolution", "",
     "Increase this to improve the accuracy of how the warp matches the splines.", 0},
    {Int_Knob, "renderres", "preview resolution", "",
     "Increase this to improve the quality of the OpenGL preview.", 0},
    {Double2_Knob, "distortion", "", "",
     "Multiply the overall distortion by this amount. Source and destination distortion can be "
     "set separately.",
     0},
    {Float_Knob, "blend", "", "", "Blend between source and destination image.", 0},
};

int kind_of(Knob* k) {
  if (auto* host = dynamic_cast<HostKnob*>(k)) return host->kind();
  // The curve knob's type lives in the plug-in; the host knows it by name.
  return std::string(k->class_name()) == "Grid_Knob" ? Custom_Knob : -1;
}

TEST_F(PluginHost, ThePanelHasTheTwentyEightKnobsInOrder) {
  const std::vector<Knob*>& knobs = node->knobs();
  ASSERT_EQ(knobs.size(), std::size(kPanel));
  for (size_t i = 0; i < knobs.size(); ++i) {
    const Row& row = kPanel[i];
    Knob* k = knobs[i];
    SCOPED_TRACE("knob " + std::to_string(i + 1) + " " + row.name);
    EXPECT_EQ(kind_of(k), row.kind);
    EXPECT_EQ(k->name(), row.name);
    EXPECT_EQ(k->label(), row.label);
    EXPECT_EQ(k->tooltip(), row.tooltip);
    EXPECT_EQ(k->flags(), row.flags);
    if (auto* panel = dynamic_cast<PanelKnob*>(k)) {
      EXPECT_EQ(panel->text(), row.text);
    }
  }
  Knob* distortion = node->knob("distortion");
  EXPECT_EQ(distortion->range_min(), 0.0);
  EXPECT_EQ(distortion->range_max(), 1.0);
}

TEST_F(PluginHost, TheCurveKnobsAreMadeOnceAndLinked) {
  node->knobs();
  Grid_Knob* src = morvane()->src_knob;
  Grid_Knob* dst = morvane()->dst_knob;
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(node->knob("srcgrid"), src);
  EXPECT_EQ(node->knob("dstgrid"), dst);
  EXPECT_EQ(src->partner_knob, dst);
  EXPECT_EQ(dst->partner_knob, src);
  EXPECT_EQ(src->current_curves.colour, 0xffaaaa00u);
  EXPECT_EQ(dst->current_curves.colour, 0xaaaaff00u);
  EXPECT_EQ(src->node(), node.get());

  // Later runs store through the same knobs and make none.
  const std::vector<Knob*> made = node->knobs();
  node->store_knobs(OutputContext());
  node->store_knobs(OutputContext());
  EXPECT_EQ(node->knobs(), made);
  EXPECT_EQ(morvane()->src_knob, src);
  EXPECT_EQ(morvane()->dst_knob, dst);
}

// Records the declarations of a run that makes no knobs.
struct Declaration {
  int kind, data_type;
  void* member;
  std::string name, label;
  bool extra;
  bool operator==(const Declaration& o) const {
    return kind == o.kind && data_type == o.data_type && member == o.member && name == o.name &&
           label == o.label && extra == o.extra;
  }
};

struct ListingClosure : Knob_Closure {
  ListingClosure() : Knob_Closure(nullptr, false) {}
  Knob* knob(int kind, int data_type, void* member, const char* name, const char* label,
             const void* extra) override {
    list.push_back({kind, data_type, member, name ? name : "", label ? label : "",
                    kind == Custom_Knob && extra != nullptr});
    return nullptr;
  }
  std::vector<Declaration> list;
};

TEST_F(PluginHost, DeclaringTwiceDeclaresTheSameKnobsAndMakesNoCurveKnob) {
  node->knobs();
  Grid_Knob* src = morvane()->src_knob;
  ListingClosure first, second;
  morvane()->knobs(first);
  morvane()->knobs(second);
  ASSERT_EQ(first.list.size(), std::size(kPanel));
  EXPECT_EQ(first.list, second.list);
  for (size_t i = 0; i < first.list.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(first.list[i].kind, kPanel[i].kind);
    EXPECT_EQ(first.list[i].name, kPanel[i].name);
    EXPECT_FALSE(first.list[i].extra) << "a curve knob was made outside the making run";
  }
  EXPECT_EQ(first.list[0].member, morvane()->warp_geo.src_curves);
  EXPECT_EQ(first.list[1].member, morvane()->warp_geo.dst_curves);
  EXPECT_EQ(first.list[19].member, &morvane()->showwhat);
  EXPECT_EQ(first.list[26].member, morvane()->distortion);
  EXPECT_EQ(morvane()->src_knob, src) << "a null declaration keeps the knob";
}

TEST_F(PluginHost, TheDefaultsAreTheMembers) {
  const std::pair<const char*, const char*> defaults[] = {
      {"showwhat", "blend"},      {"showboth", "false"}, {"autokey", "true"},
      {"first_is_mask", "false"}, {"curveres", "7"},     {"renderres", "30"},
      {"distortion", "1 1"},      {"blend", "0"},
  };
  for (const auto& [name, text] : defaults)
    EXPECT_EQ(knob_script_text(*node->knob(name)), text) << name;
}

TEST_F(PluginHost, ScriptValuesReachTheMembers) {
  ASSERT_TRUE(node->knob("showwhat")->read_script("dstwarp"));
  ASSERT_TRUE(node->knob("curveres")->read_script("12"));
  ASSERT_TRUE(node->knob("first_is_mask")->read_script("true"));
  ASSERT_TRUE(node->knob("distortion")->read_script("{{keys 1 0 25 1} {keys 1 1 25 0}}"));
  ASSERT_TRUE(node->knob("blend")->read_script("{keys 1 0 25 1}"));
  OutputContext context;
  context.setFrame(7);
  node->store_knobs(context);
  EXPECT_EQ(morvane()->showwhat, 3);
  EXPECT_EQ(morvane()->warp_geo.curve_res, 12);
  EXPECT_TRUE(morvane()->warp_geo.first_is_mask);
  EXPECT_DOUBLE_EQ(morvane()->distortion[0], 0.25);
  EXPECT_DOUBLE_EQ(morvane()->distortion[1], 0.75);
  EXPECT_FLOAT_EQ(morvane()->blend, 0.25f);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(node->knob("showwhat")->read_script("dstwrap"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Knob \"showwhat\" of node \"Morvane1\" cannot read \"dstwrap\": \"dstwrap\" is "
            "neither one of the items src, srcwarp, dst, dstwarp, blend nor an index from 0 to "
            "4.\n");
  EXPECT_EQ(knob_script_text(*node->knob("showwhat")), "dstwarp");
}

}  // namespace
