// SPDX-License-Identifier: Apache-2.0
// The bundled examples: saved exactly as the host saves them, and the morph's
// first and last frames are its two photographs untouched.
#include <gmock/gmock.h>

#include <sstream>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ExampleTest = ProgramTest;

const std::string kExample = MORVANE_EXAMPLES "/morph.zy";

TEST_F(ExampleTest, ScriptsAreAsTheHostSavesThem) {
  // The morph, and the moving plate and the morph onto it of the tracking walkthrough.
  for (const char* name : {"morph.zy", "cat-plate.zy", "follow.zy"}) {
    SCOPED_TRACE(name);
    const std::string script = MORVANE_EXAMPLES "/" + std::string(name);
    const RunResult run = morvane("script '" + script + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The committed text, without its leading comment, is what `morvane script` prints.
    std::istringstream file(read_file(script));
    std::string without_comments;
    for (std::string line; std::getline(file, line);)
      if (line.rfind('#', 0) != 0) without_comments += line + "\n";
    EXPECT_EQ(run.out, without_comments);
  }
}

TEST_F(ExampleTest, FirstAndLastFramesAreThePhotographs) {
  const RunResult run =
      morvane("render '" + kExample +
              "' --frames 1-24 --quiet --set 'Frames.file=" + path("morph.##.png") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files().size(), 24u);
  const Zy::Image::Box frame(0, 0, 300, 200);
  const auto astronaut = Zy::Host::read_image(MORVANE_EXAMPLES "/images/astronaut.png");
  const auto cat = Zy::Host::read_image(MORVANE_EXAMPLES "/images/chelsea.png");
  EXPECT_EQ(largest_difference(read_image("morph.01.png").plane, astronaut.plane, frame), 0.0f);
  EXPECT_EQ(largest_difference(read_image("morph.24.png").plane, cat.plane, frame), 0.0f);
  // Halfway, the frame is neither.
  EXPECT_GT(largest_difference(read_image("morph.12.png").plane, astronaut.plane, frame), 0.2f);
  EXPECT_GT(largest_difference(read_image("morph.12.png").plane, cat.plane, frame), 0.2f);
}

}  // namespace
}  // namespace morvane_test
