// SPDX-License-Identifier: Apache-2.0
// The curve knob as the host sees it: construction, viewer handle
// visibility, store and hash per frame, key frames and script text.
#include "curves/grid_knob.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "Zy/Image/Hash.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/ViewerContext.h"
#include "curve_builders.h"

namespace Zarn::Morvane {
namespace {

using testing::same_curves;
using testing::tagged_set;
using Zy::Image::Hash;
using Zy::Image::OutputContext;

// A closure for knobs made outside any node.
struct TestClosure : Zy::Image::Knob_Closure {
  TestClosure() : Knob_Closure(nullptr, true) {}
  // The tests construct each Grid_Knob directly and only pass it this closure, so there is no knob
  // to return.
  Zy::Image::Knob* knob(int, int, void*, const char*, const char*, const void*) override {
    return nullptr;
  }
};

OutputContext at_frame(double frame) {
  OutputContext context;
  context.setFrame(frame);
  return context;
}

// Starts from a fresh Hash, so two results can be compared directly. With a context the knob is
// first evaluated at that frame, which replaces its current curves; with null the current curves
// are hashed as they stand.
uint64_t hash_of(Grid_Knob& knob, const OutputContext* context) {
  Hash hash;
  knob.append_hash(hash, context);
  return hash.value();
}

// One curve with one point at x; keys at 10 (x = 0) and 20 (x = 100).
StrokeSet point_at(float x) {
  StrokeSet set;
  resize_curves(set, 1);
  set.curves[0].points.push_back({x, 0, 0, 0, 0, 0, 0});
  return set;
}

// Members are initialised in the order declared, so closure and bound must stay above knob, which
// is built from their addresses.
struct KeyedKnob : ::testing::Test {
  void SetUp() override {
    // The keys go straight into the table without changed(). That works here because a new knob
    // has no cached frame, so the first store evaluates anyway.
    set_keyshape(knob.keyshapes, 10.0, point_at(0.0f));
    set_keyshape(knob.keyshapes, 20.0, point_at(100.0f));
  }
  // Needs at least one curve with one point; it does not check.
  float x() const { return knob.current_curves.curves[0].points[0].x; }
  TestClosure closure;
  // The x of -1 lies outside the 0 to 100 the keys span, so reading it back proves that no
  // evaluation has happened.
  StrokeSet bound = point_at(-1.0f);
  Grid_Knob knob{&closure, &bound, "srcgrid"};
};

TEST(GridKnob, WithoutBoundSetShowsTheDefaultGrid) {
  TestClosure closure;
  Grid_Knob knob(&closure, nullptr, "dstgrid");
  EXPECT_STREQ(knob.class_name(), "Grid_Knob");
  EXPECT_EQ(knob.name(), "dstgrid");
  EXPECT_EQ(knob.label(), "");
  EXPECT_EQ(knob.current_curves.colour, kDefaultColour);
  ASSERT_EQ(knob.current_curves.curves.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Stroke& curve = knob.current_curves.curves[i];
    EXPECT_EQ(curve.flags, 0);
    ASSERT_EQ(curve.points.size(), 3u);
    for (size_t j = 0; j < 3; ++j) {
      SCOPED_TRACE(::testing::Message() << "curve " << i << " point " << j);
      const ControlPoint& p = curve.points[j];
      // Points advance along x and curves along y, 50 apart from 100: point 1 of curve 2 is at
      // (150, 200).
      EXPECT_EQ(p.x, 100.0f + 50.0f * static_cast<float>(j));
      EXPECT_EQ(p.y, 100.0f + 50.0f * static_cast<float>(i));
      // Each tangent reaches a third of the way to the neighbouring point, 50 / 3 or about 16.67,
      // also at the curve's two ends.
      EXPECT_FLOAT_EQ(p.in_dx, -50.0f / 3.0f);
      EXPECT_FLOAT_EQ(p.out_dx, 50.0f / 3.0f);
      EXPECT_EQ(p.in_dy, 0.0f);
      EXPECT_EQ(p.out_dy, 0.0f);
      EXPECT_EQ(p.flags, 0);
    }
  }
  EXPECT_EQ(knob.cached_frame, kNoCachedFrame);
  EXPECT_TRUE(knob.keyshapes.empty());
  EXPECT_TRUE(knob.jack_snapshot.curves.empty());
  EXPECT_TRUE(knob.autokey_flag);
  EXPECT_FALSE(knob.hide_flag);
  EXPECT_EQ(knob.mask_mode, 0);
  EXPECT_EQ(knob.partner_knob, nullptr);
  EXPECT_EQ(knob.pixel_aspect, 1.0);
  EXPECT_EQ(knob.jack_point_count, 0);
  EXPECT_TRUE(knob.fixed_true_query());
}

TEST(GridKnob, TakesCurvesAndColourOfTheBoundSet) {
  TestClosure closure;
  StrokeSet empty_source;
  empty_source.colour = kSourceColour;
  Grid_Knob src(&closure, &empty_source, "srcgrid");
  // A bound set without curves is not the same as no bound set: the default grid must not appear.
  EXPECT_TRUE(src.current_curves.curves.empty());
  EXPECT_EQ(src.current_curves.colour, kSourceColour);

  StrokeSet destination = tagged_set(0.0f, 2, 3);
  destination.colour = kDestinationColour;
  Grid_Knob dst(&closure, &destination, "dstgrid");
  EXPECT_TRUE(same_curves(dst.current_curves, destination));
  // Needs its own check because same_curves leaves the colour out.
  EXPECT_EQ(dst.current_curves.colour, kDestinationColour);
}

TEST(GridKnob, HandlesHiddenByViewerModeDisabledFlagOrHideFlag) {
  TestClosure closure;
  Grid_Knob knob(&closure, nullptr, "srcgrid");
  Zy::Image::ViewerContext viewer;
  EXPECT_TRUE(knob.handles_visible(&viewer));
  viewer.set_viewer_mode(1);
  EXPECT_FALSE(knob.handles_visible(&viewer));
  // Each cause is undone before the next is tried, so every false result comes from one cause
  // alone.
  viewer.set_viewer_mode(0);
  knob.set_flag(Zy::Image::Knob::DISABLED);
  EXPECT_FALSE(knob.handles_visible(&viewer));
  knob.clear_flag(Zy::Image::Knob::DISABLED);
  // STARTLINE is a flag unrelated to visibility; it shows that DISABLED is tested by itself and
  // not as any flag being set.
  knob.set_flag(Zy::Image::Knob::STARTLINE);
  EXPECT_TRUE(knob.handles_visible(&viewer));
  knob.hide_flag = true;
  EXPECT_FALSE(knob.handles_visible(&viewer));
}

TEST_F(KeyedKnob, StoreEvaluatesCopiesAndHashesTheFrame) {
  StrokeSet dest;
  dest.colour = kDestinationColour;
  Hash stored;
  knob.store_curves(Zy::Image::Custom, &dest, stored, at_frame(15.0));
  EXPECT_EQ(knob.cached_frame, 15.0);
  // Frame 15 is halfway between the keys at 10 and 20, so x is halfway from 0 to 100.
  EXPECT_FLOAT_EQ(x(), 50.0f);
  EXPECT_TRUE(same_curves(dest, knob.current_curves));
  // The copy takes over curves but no colour, so the receiving set keeps the one given above.
  EXPECT_EQ(dest.colour, kDestinationColour);
  // Storing appends the evaluated curves just as append_hash does. The null context matters: it
  // hashes what the store left in the knob without evaluating again.
  EXPECT_EQ(stored.value(), hash_of(knob, nullptr));

  // Appending adds to what a Hash already holds, so a second frame needs a fresh one to be
  // comparable.
  Hash other;
  knob.store_curves(Zy::Image::Custom, &dest, other, at_frame(20.0));
  EXPECT_NE(other, stored);
  EXPECT_FLOAT_EQ(dest.curves[0].points[0].x, 100.0f);
}

TEST_F(KeyedKnob, SecondStoreAtTheSameFrameEvaluatesOnlyAfterChanged) {
  StrokeSet dest;
  Hash hash;
  const OutputContext frame15 = at_frame(15.0);
  knob.store_curves(Zy::Image::Custom, &dest, hash, frame15);
  // Replacing a key behind the knob's back leaves the cached frame at 15, so the next store at 15
  // still delivers the old 50. Code that edits keyshapes has to call changed() afterwards.
  set_keyshape(knob.keyshapes, 20.0, point_at(300.0f));
  knob.store_curves(Zy::Image::Custom, &dest, hash, frame15);
  EXPECT_FLOAT_EQ(dest.curves[0].points[0].x, 50.0f);

  knob.changed();
  EXPECT_EQ(knob.cached_frame, kNoCachedFrame);
  knob.store_curves(Zy::Image::Custom, &dest, hash, frame15);
  // Now halfway from 0 to the new 300.
  EXPECT_FLOAT_EQ(dest.curves[0].points[0].x, 150.0f);
}

TEST_F(KeyedKnob, HashWithoutContextDoesNotEvaluate) {
  const uint64_t as_bound = hash_of(knob, nullptr);
  EXPECT_EQ(knob.cached_frame, kNoCachedFrame);
  EXPECT_EQ(x(), -1.0f);
  const OutputContext frame25 = at_frame(25.0);
  const uint64_t at_25 = hash_of(knob, &frame25);
  // Frame 25 is past the last key, whose value holds from there on.
  EXPECT_FLOAT_EQ(x(), 100.0f);
  EXPECT_NE(at_25, as_bound);
  // The evaluation at 25 stays in the current curves, so hashing without a context now gives that
  // frame's value and no longer the bound one.
  EXPECT_EQ(hash_of(knob, nullptr), at_25);
}

TEST(GridKnob, HashCoversCurveFlagsAndRawPointsButNothingElse) {
  TestClosure closure;
  Grid_Knob knob(&closure, nullptr, "srcgrid");
  const uint64_t base = hash_of(knob, nullptr);

  knob.current_curves.curves[1].points[2].flags = 5;
  const uint64_t point_flags = hash_of(knob, nullptr);
  EXPECT_NE(point_flags, base);
  // Put back so that the next difference can only come from the curve's flags; the check against
  // base below confirms that both were restored.
  knob.current_curves.curves[1].points[2].flags = 0;

  knob.current_curves.curves[2].flags = kStrokeClosed;
  EXPECT_NE(hash_of(knob, nullptr), base);
  knob.current_curves.curves[2].flags = 0;
  EXPECT_EQ(hash_of(knob, nullptr), base);

  // Keyshapes, mask mode and colour are not part of the value hashed.
  set_keyshape(knob.keyshapes, 3.0, tagged_set(0.0f, 1, 1));
  knob.mask_mode = 2;
  knob.current_curves.colour = kMaskColour;
  EXPECT_EQ(hash_of(knob, nullptr), base);
}

TEST(GridKnob, HashOfEmptyCurvesAppendsFlagsOnly) {
  TestClosure closure;
  StrokeSet none;
  Grid_Knob knob(&closure, &none, "srcgrid");
  // No curve count is appended, so a knob without curves leaves the hash at its initial value.
  EXPECT_EQ(hash_of(knob, nullptr), Hash().value());

  // A curve without points still adds its flags word.
  resize_curves(knob.current_curves, 1);
  Hash expected;
  expected.append(0);
  EXPECT_EQ(hash_of(knob, nullptr), expected.value());

  // Starts with two curves, so the store must remove what the destination held and not just copy
  // over it.
  StrokeSet dest = tagged_set(0.0f, 2, 2);
  resize_curves(knob.current_curves, 0);
  Hash stored;
  knob.store_curves(Zy::Image::Custom, &dest, stored, at_frame(1.0));
  EXPECT_TRUE(dest.curves.empty());
  // Frame 1 was stored, yet nothing was appended: the frame number itself is not part of the hash.
  EXPECT_EQ(stored.value(), Hash().value());
}

TEST(GridKnob, KeyFramesAreRoundedAndCountedPerKey) {
  TestClosure closure;
  Grid_Knob knob(&closure, nullptr, "srcgrid");
  std::set<int> frames;
  EXPECT_EQ(knob.collect_key_frames(frames), 0);
  EXPECT_TRUE(frames.empty());

  set_keyshape(knob.keyshapes, 1.2, StrokeSet());
  set_keyshape(knob.keyshapes, 1.4, StrokeSet());
  // The result counts keys while the set holds distinct frames: 1.2 and 1.4 both round to 1,
  // giving 2 and {1}.
  EXPECT_EQ(knob.collect_key_frames(frames), 2);
  EXPECT_EQ(frames, std::set<int>({1}));

  knob.keyshapes.clear();
  frames.clear();
  // Halves round upwards: 12.5 gives 13, but -0.5 gives 0, where std::round would give -1. Frames
  // outside the range of int are held at its limits, so the two at 1e300 need a clamp before the
  // conversion, which would otherwise be undefined.
  for (double t : {12.5, 12.49, -0.5, -2.6, 1e300, -1e300}) set_keyshape(knob.keyshapes, t, {});
  EXPECT_EQ(knob.collect_key_frames(frames), 6);
  EXPECT_EQ(frames, std::set<int>({INT_MIN, -3, 0, 12, 13, INT_MAX}));
}

TEST(GridKnob, ReadScriptAnnouncesTheChangeOnlyOnSuccess) {
  TestClosure closure;
  Grid_Knob knob(&closure, nullptr, "srcgrid");
  // A marker value: changed() would reset it, so it tells whether a read announced itself.
  knob.cached_frame = 4.0;
  ::testing::internal::CaptureStderr();
  // The curve block has version 2, which is read and then refused. A refused read can therefore
  // leave its mark: the default grid is gone and the mask mode is 1, although no change was
  // announced.
  EXPECT_FALSE(knob.read_script("2 0 0 1 { 2 0 0 0 }"));
  EXPECT_FALSE(knob.read_script(nullptr));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unsupported Grid data set. Attempting to read anyway.\n"
            "Unsupported Grid data set.\n");
  EXPECT_EQ(knob.cached_frame, 4.0);
  EXPECT_TRUE(knob.current_curves.curves.empty());
  EXPECT_EQ(knob.mask_mode, 1);

  EXPECT_TRUE(knob.read_script("2 0 0 2"));
  EXPECT_EQ(knob.cached_frame, kNoCachedFrame);
  EXPECT_EQ(knob.mask_mode, 2);
}

// A flags word of 5 read from text survives a save and changes the hash,
// and nothing else: the curves evaluate and draw the same.
TEST(GridKnob, PointFlagsWordRoundTripsAndChangesOnlyTheHash) {
  // The two texts differ only in the last number of the point, its flags word, which follows the
  // six coordinates.
  const char* plain = "2 1 1 0 { 1 1 0 0 { 1 1 0 0 10 20 -1 -2 1 2 0 } }";
  const char* flagged = "2 1 1 0 { 1 1 0 0 { 1 1 0 0 10 20 -1 -2 1 2 5 } }";
  TestClosure closure;
  Grid_Knob a(&closure, nullptr, "srcgrid");
  Grid_Knob b(&closure, nullptr, "srcgrid");
  ASSERT_TRUE(a.read_script(plain));
  ASSERT_TRUE(b.read_script(flagged));
  // Neither text holds keyshapes, so evaluating at this frame leaves the curves as they were read.
  const OutputContext frame1 = at_frame(1.0);
  EXPECT_NE(hash_of(a, &frame1), hash_of(b, &frame1));

  ControlPoint pa = a.current_curves.curves[0].points[0];
  const ControlPoint pb = b.current_curves.curves[0].points[0];
  EXPECT_EQ(pb.flags, 5);
  // same_point compares flags as well, so setting them equal on the copy lets it prove that the
  // coordinates agree.
  pa.flags = 5;
  EXPECT_TRUE(testing::same_point(pa, pb));

  std::ostringstream text_a, text_b;
  // Passing false leaves out the outer braces, the same form read_script is given above.
  a.write_script(text_a, nullptr, false);
  b.write_script(text_b, nullptr, false);
  EXPECT_EQ(text_b.str(),
            "    2 1 1 0  {\n      1 1 0 0 {\n        1 1 0 0\n"
            "        10 20 -1 -2 1 2 5\n      } \n    }  {\n      1 0 0 0 0 \n    } ");
  std::string expected_a = text_b.str();
  // The flags word is the only 5 at the end of a line, so the first match is the right one, and
  // the remaining text must agree byte for byte.
  expected_a.replace(expected_a.find(" 5\n"), 3, " 0\n");
  EXPECT_EQ(text_a.str(), expected_a);
}

}  // namespace
}  // namespace Zarn::Morvane
