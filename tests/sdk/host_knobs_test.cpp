// SPDX-License-Identifier: Apache-2.0
// The host's knob machinery through a node: knobs made from declarations
// with their members' defaults, script text with animation, storing and
// hashing per output context, value requests, undo, buttons and the panel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/Node.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/Knob_Closure.h"

namespace Zy::Host {
namespace {

using ::testing::ElementsAre;

// An operator with one knob of every kind the host makes. Member defaults
// differ from each other so that a wrong binding shows.
class KnobTestOp : public Op {
 public:
  explicit KnobTestOp(Image::Node* node) : Op(node) {}
  const char* class_name() const override { return "KnobTest"; }

  // Runs once to make the knobs and again on storing, when each declaration must match the knob
  // made at the same position. The order and the kinds therefore have to stay the same between
  // runs, except where a test breaks this on purpose through declare_more.
  void knobs(Knob_Closure& f) override {
    f.knob(Text_Knob, Custom, nullptr, nullptr, "@b;Heading", "text");
    f.knob(Int_Knob, IntPtr, &count, "count", "count", nullptr);
    Tooltip(f, "How many.");
    f.knob(Enumeration_Knob, IntPtr, &mode, "mode", "mode", kModes);
    f.knob(Bool_Knob, BoolPtr, &on, "on", "on", nullptr);
    SetFlags(f, Knob::STARTLINE);
    f.knob(Float_Knob, FloatPtr, &gain, "gain", "gain", nullptr);
    // The default of 2 lies above the range given below. Without FORCE_RANGE that is allowed,
    // unlike for the next knob.
    f.knob(Double2_Knob, DoublePtr, pair, "pair", nullptr, nullptr);
    SetRange(f, 0.0, 1.0);
    f.knob(Double2_Knob, DoublePtr, limited, "limited", nullptr, nullptr);
    SetRange(f, 0.0, 1.0);
    SetFlags(f, Knob::FORCE_RANGE);
    f.knob(File_Knob, StringPtr, &path, "path", "file", nullptr);
    f.knob(Button_Knob, Custom, nullptr, "go", "go", " ");
    f.knob(Named_Knob, Custom, nullptr, "style", nullptr, nullptr);
    // An eleventh declaration, off while the knobs are made, so that a later run can disagree with
    // the first.
    if (declare_more) f.knob(Int_Knob, IntPtr, &count, "late", nullptr, nullptr);
  }

  // Records who was announced, in order. The panel is recognised by the address of
  // Knob::showPanel, not by a name. Only "go" returns 7, so a test can tell that the result
  // travels back to whoever pressed the button.
  int knob_changed(Knob* k) override {
    heard.push_back(k == Knob::showPanel ? "<panel>" : k->name());
    return k->name() == "go" ? 7 : 0;
  }

  // The null pointer ends the list of items; an item's position is the value stored in the member,
  // so "one" is 1.
  static constexpr const char* kModes[] = {"zero", "one", "two", nullptr};
  int32_t count = 5;
  int32_t mode = 1;
  bool on = true;
  float gain = 0.25f;
  double pair[2] = {0.5, 2.0};
  double limited[2] = {0.5, 0.5};
  std::string path = "a.png";
  bool declare_more = false;
  std::vector<std::string> heard;
};

Op* make_knob_test(Image::Node* node) {
  return new KnobTestOp(node);
}
// Constructed before the tests run; it ties the class name to the function that makes the
// operator, so that a Node can be created from the name "KnobTest" alone.
const Op::Description knob_test_record("KnobTest", make_knob_test, "test");

OutputContext at_frame(double frame) {
  OutputContext context;
  context.setFrame(frame);
  return context;
}

class HostKnobs : public ::testing::Test {
 protected:
  // The cast is valid because the fixture's node is created with the class that make_knob_test
  // makes.
  KnobTestOp& op() { return *static_cast<KnobTestOp*>(node.op()); }
  std::string text(const char* name) { return knob_script_text(*node.knob(name)); }

  // A new node is made for each test, so edits and undo steps do not carry over.
  Node node{"KnobTest", "KnobTest1"};
};

// The first name is empty because the heading is declared with a null name. The values come from
// the operator's members as they stood when the knobs were made, which is why each knob also
// reports being at its default.
TEST_F(HostKnobs, MakingKeepsTheDeclarationsInOrderWithTheMembersAsDefaults) {
  std::vector<std::string> names;
  for (Knob* k : node.knobs()) names.push_back(k->name());
  EXPECT_THAT(names, ElementsAre("", "count", "mode", "on", "gain", "pair", "limited", "path", "go",
                                 "style"));
  EXPECT_EQ(text("count"), "5");
  EXPECT_EQ(text("mode"), "one");
  EXPECT_EQ(text("on"), "true");
  EXPECT_EQ(text("gain"), "0.25");
  EXPECT_EQ(text("pair"), "0.5 2");
  EXPECT_EQ(text("path"), "a.png");
  for (Knob* k : node.knobs()) {
    // The node hands out the public Knob type, while at_default() belongs to the host's own class,
    // hence the cast.
    const auto* h = dynamic_cast<HostKnob*>(k);
    ASSERT_NE(h, nullptr) << k->name();
    EXPECT_TRUE(h->at_default()) << k->name();
    EXPECT_EQ(k->node(), &node);
  }

  // Decorations go to the knob declared just before them.
  EXPECT_EQ(node.knob("count")->tooltip(), "How many.");
  EXPECT_EQ(node.knob("mode")->tooltip(), "");
  EXPECT_EQ(node.knob("on")->flags(), Knob::STARTLINE);
  EXPECT_EQ(node.knob("gain")->flags(), 0);
  EXPECT_EQ(node.knob("pair")->range_max(), 1.0);
  EXPECT_EQ(node.knob("limited")->flags(), Knob::FORCE_RANGE);

  const auto* heading = dynamic_cast<PanelKnob*>(node.knobs()[0]);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->kind(), Text_Knob);
  EXPECT_EQ(heading->label(), "@b;Heading");
  EXPECT_EQ(heading->text(), "text");
  EXPECT_FALSE(heading->holds_value());
  EXPECT_STREQ(node.knob("go")->class_name(), "Button_Knob");
  EXPECT_STREQ(node.knob("pair")->class_name(), "Double2_Knob");
}

// What the storing pass writes into the members, and what the knob writes.
TEST_F(HostKnobs, ScriptTextIsReadStoredAndWrittenBack) {
  struct Case {
    const char* knob;
    const char* text;
    const char* written;
  };
  // The cases run in order on one node without a reset, so the last text for each knob is what
  // gets stored below: count ends at 1000, gain at -3.5 and pair at 3 3. One number given to a
  // pair fills both values, an enumeration takes an item or its index, and 1e3 counts as a whole
  // number.
  const Case cases[] = {
      {"count", "7", "7"},          {"count", "{-12}", "-12"}, {"count", "1e3", "1000"},
      {"mode", "two", "two"},       {"mode", "0", "zero"},     {"mode", "{one}", "one"},
      {"on", "false", "false"},     {"on", "1", "true"},       {"on", "0", "false"},
      {"gain", "0.1", "0.1"},       {"gain", "-3.5", "-3.5"},  {"pair", "{0.25 4}", "0.25 4"},
      {"pair", "0.25 4", "0.25 4"}, {"pair", "3", "3 3"},      {"path", "b c.exr", "b c.exr"},
      {"limited", "-1 4", "-1 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.knob) + " <- " + c.text);
    ASSERT_TRUE(node.knob(c.knob)->read_script(c.text));
    EXPECT_EQ(text(c.knob), c.written);
  }
  // Reading text changes the knobs only; the operator's members are written here, in one pass.
  node.store_knobs(at_frame(1));
  EXPECT_EQ(op().count, 1000);
  EXPECT_EQ(op().mode, 1);
  EXPECT_FALSE(op().on);
  EXPECT_EQ(op().gain, -3.5f);
  EXPECT_EQ(op().pair[0], 3.0);
  EXPECT_EQ(op().pair[1], 3.0);
  EXPECT_EQ(op().path, "b c.exr");
  // FORCE_RANGE clamps what is stored, not what is kept.
  EXPECT_EQ(op().limited[0], 0.0);
  EXPECT_EQ(op().limited[1], 1.0);

  // With the last argument true a value of several words is wrapped in braces, so it stays one
  // word inside a script.
  std::ostringstream braced;
  node.knob("pair")->write_script(braced, nullptr, true);
  EXPECT_EQ(braced.str(), "{3 3}");
}

// A rejected text must leave the knob exactly as it was. The message names the knob, the node, the
// text and the reason, and it is both reported and kept in error().
TEST_F(HostKnobs, BadTextIsRejectedWithAMessageAndChangesNothing) {
  struct Case {
    const char* knob;
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"count", "2.5", "\"2.5\" is not a whole number from -2147483648 to 2147483647"},
      {"count", "abc", "\"abc\" is not a whole number from -2147483648 to 2147483647"},
      {"count", "3000000000",
       "\"3000000000\" is not a whole number from -2147483648 to 2147483647"},
      {"count", "", "it holds no value"},
      {"count", "1 2", "expected one value or a key list, found 2 words"},
      {"count", "{1", "a '{' is not closed"},
      {"count", "1}", "a '}' closes nothing"},
      {"mode", "three",
       "\"three\" is neither one of the items zero, one, two nor an index from 0 to 2"},
      {"mode", "3", "\"3\" is neither one of the items zero, one, two nor an index from 0 to 2"},
      {"on", "yes", "\"yes\" is not true, false, 1 or 0"},
      {"gain", "nan", "\"nan\" is not a finite number"},
      {"gain", "1e39", "\"1e39\" is beyond the range of a float"},
      {"pair", "1 2 3", "expected one value or 2, found 3"},
      {"gain", "keys 1", "a key list needs pairs of a frame and a value after \"keys\""},
      {"gain", "keys 1 0 5", "a key list needs pairs of a frame and a value after \"keys\""},
      {"gain", "keys 1 0 1 2", "it has two keys at frame 1"},
      {"gain", "keys x 0", "the frame \"x\" is not a finite number"},
      {"gain", "keys 1 {0}", "a key list holds plain numbers only, found a brace group"},
      {"style", "1", "it holds no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.knob) + " <- " + c.text);
    // Taken anew for each case, because it is compared with the knob's text after the attempt.
    const std::string before = text(c.knob);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(node.knob(c.knob)->read_script(c.text));
    const std::string message = std::string("Knob \"") + c.knob + "\" of node \"KnobTest1\" " +
                                "cannot read \"" + c.text + "\": " + c.why + ".";
    // No sink has been set on this node, so the report goes to the standard error stream, as
    // exactly one line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), message + "\n");
    EXPECT_EQ(dynamic_cast<HostKnob*>(node.knob(c.knob))->error(), message);
    EXPECT_EQ(text(c.knob), before);
  }
}

TEST_F(HostKnobs, AnimatedNumbersAreLinearBetweenKeysAndHeldOutside) {
  // The keys are given as 24 then 1, and are written back sorted by frame.
  ASSERT_TRUE(node.knob("gain")->read_script("{keys 24 1 1 0}"));  // keys in any order
  // Each half of the pair can have a key list of its own, in its own braces.
  ASSERT_TRUE(node.knob("pair")->read_script("{{keys 1 0 24 1} {keys 1 10 24 20}}"));
  ASSERT_TRUE(node.knob("count")->read_script("keys 0 0 10 5"));
  EXPECT_EQ(text("gain"), "keys 1 0 24 1");
  EXPECT_EQ(text("pair"), "{keys 1 0 24 1} {keys 1 10 24 20}");

  struct Case {
    double frame;
    float gain;
    double first, second;
    int32_t count;
  };
  // Gain runs from 0 to 1 over 23 frames, so at frame 5 it is (5 - 1) / 23, and the second half of
  // pair is 10 + 10 * 4 / 23. Count gains 0.5 a frame and is rounded: 0.5 becomes 1 at frame 1. It
  // holds 5 after frame 10.
  const Case cases[] = {
      {-5, 0.0f, 0.0, 10.0, 0},
      {1, 0.0f, 0.0, 10.0, 1},
      {5, 4.0f / 23, 4.0 / 23, 10 + 40.0 / 23, 3},
      {12.5, 0.5f, 0.5, 15.0, 5},
      {24, 1.0f, 1.0, 20.0, 5},
      {100, 1.0f, 1.0, 20.0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    node.store_knobs(at_frame(c.frame));
    EXPECT_FLOAT_EQ(op().gain, c.gain);
    EXPECT_DOUBLE_EQ(op().pair[0], c.first);
    EXPECT_DOUBLE_EQ(op().pair[1], c.second);
    EXPECT_EQ(op().count, c.count);  // 2.5 at frame 5 rounds up
  }

  std::set<int> frames;
  // The result counts the keys of both halves, 2 + 2 = 4, while the set keeps each frame once.
  EXPECT_EQ(node.knob("pair")->collect_key_frames(frames), 4);
  EXPECT_THAT(frames, ElementsAre(1, 24));
  // A key list read back from what was written is the same value.
  ASSERT_TRUE(node.knob("pair")->read_script(text("pair").c_str()));
  EXPECT_EQ(text("pair"), "{keys 1 0 24 1} {keys 1 10 24 20}");
  // A single key list for a pair is used for both halves, just as a single number is.
  ASSERT_TRUE(node.knob("pair")->read_script("{keys 1 0 24 1}"));
  EXPECT_EQ(text("pair"), "{keys 1 0 24 1} {keys 1 0 24 1}");
}

// The hash stands for the values at a frame: storing returns it, stored_hash() repeats it and
// knob_hash() gives the same for that frame. Storing an equal hash leaves the operator valid, and
// a different one makes it invalid.
TEST_F(HostKnobs, StoringHashesTheValuesAndInvalidatesOnlyOnAChange) {
  const Hash first = node.store_knobs(at_frame(3));
  EXPECT_EQ(op().outputContext().frame(), 3.0);
  EXPECT_EQ(node.stored_hash(), first);
  EXPECT_EQ(node.knob_hash(at_frame(3)), first);
  op().validate(true);
  EXPECT_EQ(node.store_knobs(at_frame(3)), first);
  EXPECT_TRUE(op().valid()) << "the same values need no recomputation";

  ASSERT_TRUE(node.knob("gain")->read_script("0.5"));
  EXPECT_NE(node.store_knobs(at_frame(3)), first);
  EXPECT_FALSE(op().valid());
  // Going back to the old value gives the old hash, so the hash depends on the values and not on
  // how often they were edited.
  ASSERT_TRUE(node.knob("gain")->read_script("0.25"));
  EXPECT_EQ(node.store_knobs(at_frame(3)), first);

  // An animated value hashes by its value at the frame.
  ASSERT_TRUE(node.knob("gain")->read_script("keys 1 0.25 10 0.25 20 1"));
  EXPECT_EQ(node.knob_hash(at_frame(5)), first);
  EXPECT_NE(node.knob_hash(at_frame(15)), first);
}

TEST_F(HostKnobs, ValueRequestsAnswerAtTheUserInterfaceFrame) {
  // The first half rises from 0 to 1 over ten frames and the second is the constant 7, so at frame
  // 5 the answers are 0.5 and 7.
  ASSERT_TRUE(node.knob("pair")->read_script("{keys 0 0 10 1} 7"));
  node.set_ui_frame(5);
  ValueStuffArgs args;
  args.index = 0;
  ASSERT_TRUE(node.knob("pair")->value_stuff(ValueStuff_GetDouble, args));
  EXPECT_EQ(args.value, 0.5);
  args.index = 1;
  ASSERT_TRUE(node.knob("pair")->value_stuff(ValueStuff_GetDouble, args));
  EXPECT_EQ(args.value, 7.0);
  // A pair has only indices 0 and 1. A request beyond them, an unknown request code and a knob
  // without a value are answered with false, not with an exception.
  args.index = 2;
  EXPECT_FALSE(node.knob("pair")->value_stuff(ValueStuff_GetDouble, args));
  args.index = 0;
  EXPECT_FALSE(node.knob("pair")->value_stuff(ValueStuff_GetDouble + 1, args));
  EXPECT_FALSE(node.knob("go")->value_stuff(ValueStuff_GetDouble, args));
  // A true/false knob answers a request for a double with 1 or 0.
  ASSERT_TRUE(node.knob("on")->value_stuff(ValueStuff_GetDouble, args));
  EXPECT_EQ(args.value, 1.0);
}

TEST_F(HostKnobs, EditsAreUndoneAndRedoneThroughTheirScriptText) {
  UndoStack& undo = node.undo_stack();
  EXPECT_FALSE(undo.undo()) << "nothing to undo yet";

  ::testing::internal::CaptureStderr();
  // The complaint this causes is captured just to keep it out of the test output; its wording is
  // tested elsewhere.
  EXPECT_FALSE(node.set_knob("count", "x"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(undo.size(), 0u) << "a rejected edit changes nothing and records nothing";

  // An edit through set_knob does everything at once: it opens a step labelled with the knob's
  // name, changes the text, stores the members and then announces the knob.
  EXPECT_TRUE(node.set_knob("count", "9"));
  EXPECT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo.last_label(), "count");
  EXPECT_THAT(op().heard, ElementsAre("count"));
  EXPECT_EQ(op().count, 9) << "the change is stored before knob_changed";

  // Undo sets the text back and also stores and announces it, so the operator hears "count" a
  // second time.
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "5");
  EXPECT_EQ(op().count, 5);
  EXPECT_THAT(op().heard, ElementsAre("count", "count"));
  EXPECT_TRUE(undo.redo());
  EXPECT_EQ(text("count"), "9");
  EXPECT_FALSE(undo.redo());

  // One step over two knobs; the step that changed nothing is passed over.
  node.knob("gain")->new_undo("both");
  node.knob("path")->extra_undo();
  node.knob("gain")->extra_undo();
  node.knob("gain")->read_script("{keys 1 0 2 1}");
  node.knob("path")->read_script("b.png");
  // Opens a third step in which nothing is ever edited. The next undo skips it and takes back the
  // step over gain and path.
  node.knob("on")->new_undo(nullptr);
  EXPECT_EQ(undo.size(), 3u);
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("gain"), "0.25");
  EXPECT_EQ(text("path"), "a.png");
  EXPECT_EQ(text("count"), "9");
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "5");
  EXPECT_FALSE(undo.undo());
  // A new step ends what could be redone.
  EXPECT_EQ(undo.redo_size(), 2u);
  node.set_knob("on", "false");
  EXPECT_EQ(undo.redo_size(), 0u);
}

// A step that changes nothing (the panel opening opens such steps) is no
// step: it neither ends what could be redone nor stays to be undone.
TEST_F(HostKnobs, AStepThatChangesNothingKeepsWhatCouldBeRedone) {
  UndoStack& undo = node.undo_stack();
  node.set_knob("count", "9");
  node.set_knob("count", "10");
  // Takes count from 10 back to 9, leaving one step to redo.
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(undo.redo_size(), 1u);
  // These steps save texts but no edit follows, so the redo above them has to survive.
  node.knob("gain")->new_undo(nullptr);
  node.knob("path")->new_undo("nothing");
  node.knob("path")->extra_undo();
  EXPECT_EQ(undo.redo_size(), 1u) << "no text changed";
  EXPECT_TRUE(undo.redo());
  EXPECT_EQ(text("count"), "10");
  // Goes from 10 to 9, and the next undo from 9 to 5, without stopping at the empty steps in
  // between.
  EXPECT_TRUE(undo.undo());
  EXPECT_TRUE(undo.undo()) << "the empty steps are passed over";
  EXPECT_EQ(text("count"), "5");

  // A step whose change has happened ends the redo history, even before the
  // next step opens.
  node.knob("gain")->new_undo(nullptr);
  // The two undone edits of count can no longer be redone, because the step over gain now holds a
  // real change.
  node.knob("gain")->read_script("0.75");
  EXPECT_EQ(undo.redo_size(), 0u);
  EXPECT_FALSE(undo.redo());
  EXPECT_EQ(text("gain"), "0.75");
}

// One action (a viewer gesture) is one step, however many steps its edits
// open over however many knobs; each knob comes back to its text from
// before the action.
TEST_F(HostKnobs, StepsOpenedDuringOneActionAreUndoneAtOnce) {
  UndoStack& undo = node.undo_stack();
  {
    // The action lasts as long as this object, so the enclosing block decides where the step ends.
    const UndoStack::Action action(undo);
    node.knob("count")->new_undo(nullptr);
    node.knob("gain")->extra_undo();
    // Steps over count are opened more than once, but the text that counts is the first one saved,
    // 5. Saving again at the last opening would make undo stop at 6.
    node.knob("count")->new_undo(nullptr);
    node.knob("count")->read_script("6");
    {
      const UndoStack::Action nested(undo);  // still the same action
      node.knob("gain")->new_undo(nullptr);
      node.knob("gain")->read_script("0.5");
    }
    node.knob("count")->new_undo(nullptr);
    node.knob("count")->read_script("7");
  }
  // The step just closed must not absorb this one, so the two undos give 7 and then 5.
  node.knob("count")->new_undo(nullptr);  // after the action: a step of its own
  node.knob("count")->read_script("8");
  EXPECT_EQ(undo.size(), 2u);
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "7");
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "5");
  EXPECT_EQ(text("gain"), "0.25");
  EXPECT_FALSE(undo.undo());
}

// A user's edits through set_knob inside one action (a panel command that
// sets two knobs, say) are one step too, whichever way the action starts.
TEST_F(HostKnobs, SetKnobEditsDuringOneActionAreUndoneAtOnce) {
  UndoStack& undo = node.undo_stack();
  {
    // This action starts with a set_knob edit and the next one with new_undo, and both have to
    // gather everything that follows. Undoing the second action brings gain back to 0.5, the value
    // left by the first, not to 0.25.
    const UndoStack::Action action(undo);
    node.set_knob("count", "6");
    node.set_knob("gain", "0.5");
    node.set_knob("count", "7");
  }
  {
    const UndoStack::Action action(undo);
    node.knob("path")->new_undo(nullptr);
    node.knob("path")->read_script("b.png");
    node.set_knob("gain", "0.75");
  }
  EXPECT_EQ(undo.size(), 2u);
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("path"), "a.png");
  EXPECT_EQ(text("gain"), "0.5");
  EXPECT_EQ(text("count"), "7");
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "5");
  EXPECT_EQ(text("gain"), "0.25");
  EXPECT_FALSE(undo.undo());
  // Redo brings back the whole first action: count goes straight to 7, and gain changes with it.
  EXPECT_TRUE(undo.redo());
  EXPECT_EQ(text("count"), "7");
  EXPECT_EQ(text("gain"), "0.5");
}

// Steps opened under one undo key merge while nothing else comes between,
// so a run of nudges is undone at once; another key or a plain step ends the run.
TEST_F(HostKnobs, UndoStepsUnderOneKeyMerge) {
  // Only the address serves as a key, so the value is never read.
  static const int other_key = 0;
  UndoStack& undo = node.undo_stack();
  // The step is opened before the edit so that it saves the text from before the nudge.
  auto nudge = [&](const char* knob, const void* key, const char* value) {
    node.knob(knob)->new_undo(key);
    node.knob(knob)->read_script(value);
  };
  nudge("count", &Knob::nudgeController, "6");
  nudge("count", &Knob::nudgeController, "7");
  // Merging goes by the key and not by the knob, so a nudge of gain joins the run over count and
  // the stack still holds one step.
  nudge("gain", &Knob::nudgeController, "0.5");
  EXPECT_EQ(undo.size(), 1u);
  nudge("count", &other_key, "8");
  // The same key as the first run, but another step lies between them, so a third step is opened.
  // Undo then gives 8, 7 and finally 5, with gain back at 0.25.
  nudge("count", &Knob::nudgeController, "9");
  EXPECT_EQ(undo.size(), 3u);

  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "8");
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "7");
  EXPECT_TRUE(undo.undo());
  EXPECT_EQ(text("count"), "5");
  EXPECT_EQ(text("gain"), "0.25");
}

// What a node's sink receives, in order.
struct RecordingSink : MessageSink {
  // Puts the severity in front of the text, so that one list shows the order, the kind and the
  // wording of the messages.
  void report(Severity severity, const std::string& message) override {
    lines.push_back((severity == Severity::Warning ? "warning: " : "error: ") + message);
  }
  std::vector<std::string> lines;
};

// Knob rejections and operator warnings reach the node's one sink, nothing
// reaches the standard error stream, and a repeated warning is shown once.
TEST_F(HostKnobs, MessagesGoToTheNodesSinkAndEachWarningOnce) {
  RecordingSink sink;
  // From here on messages go to the sink, and the captured standard error stream must stay empty.
  node.set_message_sink(sink);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(node.knob("on")->read_script("yes"));
  op().warning("the knob gain is too loud");
  // The same text as the call before, so it is dropped; the next warning differs and is shown.
  // Five calls therefore leave four lines.
  op().warning("the knob gain is too loud");
  op().warning("the knob count is too high");
  EXPECT_FALSE(node.set_knob("on", "maybe"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(sink.lines,
              ElementsAre("error: Knob \"on\" of node \"KnobTest1\" cannot read \"yes\": \"yes\" "
                          "is not true, false, 1 or 0.",
                          "warning: Node KnobTest1: the knob gain is too loud",
                          "warning: Node KnobTest1: the knob count is too high",
                          "error: Knob \"on\" of node \"KnobTest1\" cannot read \"maybe\": "
                          "\"maybe\" is not true, false, 1 or 0."));

  // A child operator made without a node speaks for its parent's.
  KnobTestOp child(nullptr);
  child.parent(&op());
  child.warning("a child's warning");
  EXPECT_EQ(sink.lines.back(), "warning: Node KnobTest1: a child's warning");
}

// A knob made outside any node: no undo, no announcement, no crash.
struct LooseClosure : Knob_Closure {
  LooseClosure() : Knob_Closure(nullptr, true) {}
  // Returns nothing because these tests call make_host_knob themselves; the closure is needed only
  // as an argument.
  Knob* knob(int, int, void*, const char*, const char*, const void*) override { return nullptr; }
};

TEST(HostKnobsLoose, KnobsWithoutANodeWorkWithoutUndo) {
  LooseClosure f;
  float member = 2.0f;
  auto k = make_host_knob(f, Float_Knob, FloatPtr, &member, "loose", nullptr, nullptr);
  // There is no undo stack to record in, so these two calls must simply do nothing.
  k->new_undo(nullptr);
  k->extra_undo();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(k->read_script("x"));
  // The part "of node" is left out of the message, as there is no node to name.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Knob \"loose\" cannot read \"x\": \"x\" is not a finite number.\n");
  EXPECT_TRUE(k->read_script("4"));
  k->changed();
  Hash hash;
  // The member receives its value here, not when the text is read.
  k->store_curves(FloatPtr, &member, hash, at_frame(1));
  EXPECT_EQ(member, 4.0f);
}

// The refusals cover an unknown kind, a kind the host does not make, a missing member and an
// enumeration without items. They come when the knob is made, so no knob exists with a binding it
// could not store to.
TEST(HostKnobsLoose, DeclarationsTheHostCannotMakeAreRefused) {
  LooseClosure f;
  int32_t member = 0;
  const char* const no_items[] = {nullptr};
  EXPECT_THROW(make_host_knob(f, 99, IntPtr, &member, "odd", nullptr, nullptr), Error);
  EXPECT_THROW(make_host_knob(f, Custom_Knob, Custom, &member, "custom", nullptr, nullptr), Error);
  EXPECT_THROW(make_host_knob(f, Int_Knob, IntPtr, nullptr, "unbound", nullptr, nullptr), Error);
  EXPECT_THROW(make_host_knob(f, Enumeration_Knob, IntPtr, &member, "empty", nullptr, no_items),
               Error);
  try {
    make_host_knob(f, Int_Knob, FloatPtr, &member, "int", nullptr, nullptr);
    FAIL() << "a float member was accepted for an int knob";
  } catch (const Error& e) {
    // The first 3 is the kind of knob and the last 3 the data-type code it needs: the two
    // numberings are separate and happen to meet here. The code 1 belongs to FloatPtr.
    EXPECT_STREQ(e.what(), "Knob \"int\" of kind 3 has the data-type code 1; that kind needs 3.");
  }
}

// press() passes on what knob_changed returned, 7 for this button, and the panel gets 0. Pressing
// a knob that is not a button, or pressing or setting a name that does not exist, throws, whereas
// looking up a missing name gives null.
TEST_F(HostKnobs, ButtonsAndThePanelReachKnobChanged) {
  EXPECT_EQ(node.press("go"), 7);
  EXPECT_EQ(node.show_panel(), 0);
  EXPECT_THAT(op().heard, ElementsAre("go", "<panel>"));
  EXPECT_THROW(node.press("count"), Error);
  EXPECT_THROW(node.press("none"), Error);
  EXPECT_THROW(node.set_knob("none", "1"), Error);
  EXPECT_EQ(node.knob("none"), nullptr);
}

TEST_F(HostKnobs, DeclaringOtherKnobsThanWereMadeIsAnError) {
  // The ten knobs exist before the switch is set, so the extra declaration is met by the storing
  // pass.
  node.knobs();
  op().declare_more = true;
  try {
    node.store_knobs(at_frame(1));
    FAIL() << "an extra declaration was accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Node \"KnobTest1\" declares a knob of kind 3 named \"late\" after the 10 knobs "
                 "it made when it was created.");
  }
}

// An operator whose second run declares another kind where it made an int.
class ShiftingOp : public Op {
 public:
  explicit ShiftingOp(Image::Node* node) : Op(node) {}
  const char* class_name() const override { return "Shifting"; }
  void knobs(Knob_Closure& f) override {
    // The closure tells the making run from the later ones. Both runs use the same name, so a
    // check by name alone would not notice the change.
    if (f.makeKnobs())
      f.knob(Int_Knob, IntPtr, &value, "value", nullptr, nullptr);
    else
      f.knob(Bool_Knob, BoolPtr, &flag, "value", nullptr, nullptr);
  }
  int32_t value = 0;
  bool flag = false;
};

Op* make_shifting(Image::Node* node) {
  return new ShiftingOp(node);
}
// Registers this class too, so the test below can create its node by name.
const Op::Description shifting_record("Shifting", make_shifting, "test");

// The check compares kinds as well as the number of declarations. Without it the int knob would be
// handed the address of a bool member and could write a four-byte value there.
TEST(HostKnobsShifting, ADeclarationOfAnotherKindIsAnError) {
  Node node("Shifting", "Shifting1");
  try {
    node.store_knobs(at_frame(1));
    FAIL() << "a changed declaration was accepted";
  } catch (const Error& e) {
    // The message counts knobs from 1, so the first declaration is "knob 1"; kind 6 is Bool_Knob
    // and kind 3 is Int_Knob.
    EXPECT_STREQ(e.what(),
                 "Node \"Shifting1\" declares a knob of kind 6 named \"value\" as knob 1, where it "
                 "made a knob of kind 3 named \"value\".");
  }
}

}  // namespace
}  // namespace Zy::Host
