// SPDX-License-Identifier: Apache-2.0
// The node's knob-change commands through the host: keys set and cleared at
// the shown frame, copy and paste through the shared buffer, the mask modes,
// the hide and autokey flags, and undoing them.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/MessageSink.h"
#include "curves/grid_knob.h"
#include "plugin_host.h"
#include "tests/curves/curve_builders.h"

namespace {

using namespace Zy::Host;
using morvane_test::PluginHost;
using Zarn::Morvane::Grid_Knob;
using Zarn::Morvane::StrokeSet;
using Zarn::Morvane::testing::same_curves;

// One curve of `points` points whose fields encode base, point and field.
StrokeSet curves_at(float base, int points) {
  StrokeSet set;
  set.curves.emplace_back();
  for (int j = 0; j < points; ++j)
    set.curves[0].points.push_back(Zarn::Morvane::testing::tagged_point(base, 0, j, j));
  return set;
}

class KnobCommands : public PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    // As a script's knob values load: read, no undo step, no announcement.
    ASSERT_TRUE(node->knob("srcgrid")->read_script(
        morvane_test::curve_knob_text(curves_at(1000, 3).curves).c_str()));
    ASSERT_TRUE(node->knob("dstgrid")->read_script(
        morvane_test::curve_knob_text(curves_at(2000, 3).curves).c_str()));
    node->set_ui_frame(10);
  }

  Grid_Knob* src_knob() const { return morvane()->src_knob; }
  Grid_Knob* dst_knob() const { return morvane()->dst_knob; }
  size_t steps() { return node->undo_stack().size(); }
  // The curves the source knob stores for the shown frame.
  const StrokeSet& stored_src() {
    node->store_knobs(node->ui_context());
    return *morvane()->warp_geo.src_curves;
  }
};

TEST_F(KnobCommands, SetStoresAKeyAtTheShownFrameAndUndoRemovesIt) {
  EXPECT_EQ(node->press("src_key"), 1);
  ASSERT_EQ(src_knob()->keyshapes.size(), 1u);
  ASSERT_EQ(src_knob()->keyshapes.count(10.0), 1u);
  EXPECT_TRUE(same_curves(*src_knob()->keyshapes.at(10.0), curves_at(1000, 3)));
  EXPECT_TRUE(dst_knob()->keyshapes.empty());
  EXPECT_EQ(steps(), 1u);

  node->set_ui_frame(20);
  EXPECT_EQ(node->press("dst_key"), 1);
  EXPECT_EQ(dst_knob()->keyshapes.count(20.0), 1u);

  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_TRUE(dst_knob()->keyshapes.empty());
  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_TRUE(src_knob()->keyshapes.empty());
  EXPECT_TRUE(same_curves(src_knob()->current_curves, curves_at(1000, 3)));
}

TEST_F(KnobCommands, ClearRemovesOnlyAKeyAtTheShownFrame) {
  node->press("src_key");
  const size_t before = steps();
  node->set_ui_frame(11);
  EXPECT_EQ(node->press("src_clear"), 1);
  EXPECT_EQ(src_knob()->keyshapes.size(), 1u);
  EXPECT_EQ(steps(), before) << "a clear without a key records no undo step";

  node->set_ui_frame(10);
  EXPECT_EQ(node->press("src_clear"), 1);
  EXPECT_TRUE(src_knob()->keyshapes.empty());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(same_curves(stored_src(), curves_at(1000, 3)))
      << "with no keys the current curves stay";
  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_EQ(src_knob()->keyshapes.count(10.0), 1u);
}

TEST_F(KnobCommands, DestinationCopyThenSourcePasteKeysTheDestinationCurves) {
  EXPECT_EQ(node->press("dst_copy"), 1);
  EXPECT_TRUE(same_curves(morvane()->temp_buffer, curves_at(2000, 3)));
  EXPECT_EQ(morvane()->temp_buffer.colour, 0xcccccc00u) << "the buffer keeps its colour";
  EXPECT_EQ(steps(), 0u) << "a copy records no undo step";

  EXPECT_EQ(node->press("src_paste"), 1);
  ASSERT_EQ(src_knob()->keyshapes.count(10.0), 1u);
  EXPECT_TRUE(same_curves(*src_knob()->keyshapes.at(10.0), curves_at(2000, 3)));
  EXPECT_TRUE(same_curves(stored_src(), curves_at(2000, 3)));
  EXPECT_EQ(steps(), 1u);

  // The buffer stays: a second paste at another frame sets a second key.
  node->set_ui_frame(30);
  node->press("src_paste");
  EXPECT_EQ(src_knob()->keyshapes.size(), 2u);
  EXPECT_TRUE(same_curves(morvane()->temp_buffer, curves_at(2000, 3)));

  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_TRUE(src_knob()->keyshapes.empty());
  EXPECT_TRUE(same_curves(stored_src(), curves_at(1000, 3))) << "undo restores the curves";
}

TEST_F(KnobCommands, SourceCopyFillsTheBufferFromTheStoredSourceCurves) {
  EXPECT_EQ(node->press("src_copy"), 1);
  EXPECT_TRUE(same_curves(morvane()->temp_buffer, curves_at(1000, 3)));
  EXPECT_EQ(node->press("dst_paste"), 1);
  EXPECT_TRUE(same_curves(*dst_knob()->keyshapes.at(10.0), curves_at(1000, 3)));
}

TEST_F(KnobCommands, PastingAnEmptyBufferSetsAKeyWithoutCurves) {
  EXPECT_EQ(node->press("src_paste"), 1);
  ASSERT_EQ(src_knob()->keyshapes.count(10.0), 1u);
  EXPECT_TRUE(src_knob()->keyshapes.at(10.0)->curves.empty());
  EXPECT_TRUE(stored_src().curves.empty());
}

TEST_F(KnobCommands, FirstIsMaskSetsTheMaskModes) {
  EXPECT_TRUE(node->set_knob("first_is_mask", "true"));
  EXPECT_EQ(src_knob()->mask_mode, 2);
  EXPECT_EQ(dst_knob()->mask_mode, 1);
  EXPECT_TRUE(node->set_knob("first_is_mask", "false"));
  EXPECT_EQ(src_knob()->mask_mode, 0);
  EXPECT_EQ(dst_knob()->mask_mode, 0);

  // The knob's own value counts, not the member.
  morvane()->warp_geo.first_is_mask = true;
  EXPECT_EQ(morvane()->knob_changed(node->knob("first_is_mask")), 1);
  EXPECT_EQ(src_knob()->mask_mode, 0);
  ASSERT_TRUE(node->knob("first_is_mask")->read_script("1"));
  morvane()->warp_geo.first_is_mask = false;
  EXPECT_EQ(morvane()->knob_changed(node->knob("first_is_mask")), 1);
  EXPECT_EQ(src_knob()->mask_mode, 2);
}

TEST_F(KnobCommands, OpeningThePanelHidesTheCurvesTheOutputDoesNotShow) {
  struct Case {
    const char* showwhat;
    const char* showboth;
    bool src_hidden, dst_hidden;
  };
  const Case cases[] = {
      {"blend", "false", true, false},   {"src", "false", false, true},
      {"blend", "true", false, false},   {"src", "true", false, false},
      {"srcwarp", "false", true, false}, {"dst", "false", true, false},
      {"dstwarp", "false", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.showwhat) + ", showboth " + c.showboth);
    ASSERT_TRUE(node->knob("showwhat")->read_script(c.showwhat));
    ASSERT_TRUE(node->knob("showboth")->read_script(c.showboth));
    src_knob()->hide_flag = !c.src_hidden;
    dst_knob()->hide_flag = !c.dst_hidden;
    const size_t before = steps();
    EXPECT_EQ(node->show_panel(), 1);
    EXPECT_EQ(src_knob()->hide_flag, c.src_hidden);
    EXPECT_EQ(dst_knob()->hide_flag, c.dst_hidden);
    EXPECT_EQ(steps(), before + 2) << "one undo step per curve knob";
  }
}

// Opening the panel opens undo steps that change no text; they must not end
// what could be redone.
TEST_F(KnobCommands, OpeningThePanelKeepsWhatCouldBeRedone) {
  EXPECT_EQ(node->press("src_key"), 1);
  ASSERT_TRUE(node->undo_stack().undo());
  ASSERT_TRUE(src_knob()->keyshapes.empty());
  EXPECT_EQ(node->show_panel(), 1);
  EXPECT_EQ(node->undo_stack().redo_size(), 1u);
  EXPECT_TRUE(node->undo_stack().redo());
  EXPECT_EQ(src_knob()->keyshapes.count(10.0), 1u);
}

TEST_F(KnobCommands, ChangingTheOutputModeUpdatesTheFlags) {
  EXPECT_TRUE(node->set_knob("showwhat", "src"));
  EXPECT_FALSE(src_knob()->hide_flag);
  EXPECT_TRUE(dst_knob()->hide_flag);
  EXPECT_TRUE(node->set_knob("showboth", "true"));
  EXPECT_FALSE(dst_knob()->hide_flag);
}

TEST_F(KnobCommands, AutokeyAloneChangesNothingUntilThePanelOpens) {
  ASSERT_TRUE(node->knob("autokey")->read_script("false"));
  EXPECT_EQ(node->knob_changed(node->knob("autokey")), 0);
  EXPECT_TRUE(src_knob()->autokey_flag);
  EXPECT_TRUE(dst_knob()->autokey_flag);
  node->show_panel();
  EXPECT_FALSE(src_knob()->autokey_flag);
  EXPECT_FALSE(dst_knob()->autokey_flag);
}

TEST_F(KnobCommands, WarpSettingsAreNoneOfTheHandlersConcern) {
  for (const char* name : {"blend", "distortion", "curveres", "renderres", "srcgrid"})
    EXPECT_EQ(node->knob_changed(node->knob(name)), 0) << name;
  EXPECT_EQ(steps(), 0u);
}

TEST_F(PluginHost, BeforeTheCurveKnobsExistEveryChangeIsIgnored) {
  EXPECT_EQ(morvane()->knob_changed(Knob::showPanel), 1);
  EXPECT_EQ(morvane()->src_knob, nullptr);
  EXPECT_EQ(node->undo_stack().size(), 0u);
}

// Each button says what it did, as an info for the window's status line.
TEST_F(KnobCommands, EachButtonSaysWhatItDid) {
  struct Recorder : MessageSink {
    void report(Zy::Image::Severity severity, const std::string& message) override {
      if (severity == Zy::Image::Severity::Info) infos.push_back(message);
    }
    std::vector<std::string> infos;
  } recorder;
  node->set_message_sink(recorder);
  for (const char* button : {"src_key", "dst_clear", "src_clear", "dst_copy", "src_paste"})
    node->press(button);
  node->set_message_sink(standard_error_sink());
  EXPECT_THAT(recorder.infos,
              ::testing::ElementsAre("Set a key of the source curves at frame 10.",
                                     "There is no key of the destination curves to clear at "
                                     "frame 10.",
                                     "Cleared the key of the source curves at frame 10.",
                                     "Copied the destination curves.",
                                     "Pasted the copied curves as a key of the source curves at "
                                     "frame 10."));
}

}  // namespace
