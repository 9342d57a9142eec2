// SPDX-License-Identifier: Apache-2.0
// What the morvane program loads, as the dynamic loader reports it
// (LD_DEBUG=files): a render loads no window or OpenGL library and no
// library of the viewer, and --help, for the program and every command,
// lists every option while loading no library of the host at all.
#include <gmock/gmock.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "loaded_libraries.h"
#include "program_runner.h"

namespace morvane_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The folder everything this build made lies in.
const std::string kBuildTree = fs::path(MORVANE_PROGRAM).parent_path().parent_path().string();

using HeadlessTest = ProgramTest;

TEST_F(HeadlessTest, RenderLoadsNoWindowOrOpenGLLibraryOfItsOwn) {
  write_file("warp.zy",
             "Gradient { name G width 32 height 24 }\n"
             "Morvane { name M inputs {G G} showwhat srcwarp }\n"
             "Write { name W inputs {M} file out.png }\n");
  const RunResult run = morvane("render warp.zy --quiet", "LD_DEBUG=files");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_THAT(files(), ::testing::Contains("out.png"));
  const Loaded loaded = loaded_by(run.err);
  // The loader's report is there: the program library and the plug-in.
  ASSERT_FALSE(matching(loaded, {"libmorvane_program.so"}).empty()) << run.err.substr(0, 2000);
  ASSERT_FALSE(matching(loaded, {"Morvane.so"}).empty());

  EXPECT_THAT(matching(loaded, {"libGL.so", "libEGL", "libOpenGL", "libglfw", "libZyViewer",
                                "libmorvane_viewer_commands", "libmorvane_track_commands",
                                "libopencv_video.so", "libopencv_calib3d"}),
              ::testing::IsEmpty());
  // Debian's OpenImageIO brings the X11 client library and GLX's dispatcher
  // through its own dependencies (OpenCV's core and FFmpeg's libavutil): no
  // object of this build may ask for one, and nothing else may bring one.
  const auto oiio = matching(loaded, {"libOpenImageIO.so"});
  ASSERT_EQ(oiio.size(), 1u);
  const std::set<std::string> image_library = brought_by(loaded, base_name(oiio.front()));
  for (const std::string& file :
       matching(loaded, {"libGLX", "libGLdispatch", "libX11", "libxcb"})) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(image_library.count(base_name(file)));
    for (const std::string& parent : loaded.parents.at(base_name(file))) {
      EXPECT_FALSE(starts_with(fs::absolute(parent).string(), kBuildTree)) << parent;
      EXPECT_TRUE(image_library.count(base_name(parent))) << parent;
    }
  }
}

TEST_F(HeadlessTest, HelpListsEveryCommandAndOptionAndLoadsNoLibraryOfTheHost) {
  const struct {
    std::string args;
    std::vector<std::string> listed;
  } cases[] = {
      {"--help",
       {"render", "script", "farm", "draw", "view", "track", "ZY_PLUGIN_PATH", "--version"}},
      {"render --help",
       {"SCRIPT", "--frames", "--threads", "--proxy", "--set", "--quiet", "--timing"}},
      {"script --help", {"SCRIPT", "--set"}},
      {"farm --help",
       {"SCRIPT", "--frames", "--chunk", "--partition", "--max-running", "--retries", "--threads",
        "--set", "--dry-run"}},
      {"draw --help",
       {"SCRIPT", "--output", "--frame", "--node", "--zoom", "--select", "--events", "--save",
        "--set"}},
      {"view --help", {"SCRIPT", "--node", "--width", "--height", "--zoom", "--timing"}},
      {"track --help",
       {"SCRIPT", "--node", "--knob", "--frames", "--curves", "--backward", "--between", "--motion",
        "--replace", "--quiet", "--save"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult run = morvane(c.args, "LD_DEBUG=files");
    EXPECT_EQ(run.status, 0);
    for (const std::string& word : c.listed) EXPECT_THAT(run.out, HasSubstr(word));
    const Loaded loaded = loaded_by(run.err);
    ASSERT_FALSE(loaded.files.empty()) << run.err;  // the loader reported
    EXPECT_THAT(matching(loaded, {"libZy", "libmorvane", "libOpenImageIO", "libopenblas", "libtbb",
                                  "libGL", "libEGL", "libOpenGL", "libglfw", "libX11"}),
                ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace morvane_test
