// The installed tree is enough to build a plug-in and render with it:
// `cmake --install`, a plug-in built out of tree against the installed SDK
// package, and the installed morvane program loading both plug-ins.
#include <gmock/gmock.h>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;

using InstallTest = ProgramTest;

int run(const std::string& command) {
  return std::system((command + " > /dev/null 2>&1").c_str());
}

TEST_F(InstallTest, OutOfTreePluginRendersWithTheInstalledProgram) {
  const std::string prefix = path("prefix"), plugin = path("plugin");
  ASSERT_EQ(run("'" CMAKE_COMMAND "' --install '" MORVANE_BUILD_DIR "' --prefix '" + prefix + "'"),
            0);
  ASSERT_EQ(run("'" CMAKE_COMMAND "' -S '" OUTOFTREE_PLUGIN_SOURCE "' -B '" + plugin +
                "' -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH='" + prefix + "'"),
            0);
  ASSERT_EQ(run("'" CMAKE_COMMAND "' --build '" + plugin + "'"), 0);

  // The Morvane plug-in comes from the installed tree, Invert from ZY_PLUGIN_PATH.
  write_file("invert.zy",
             "Gradient { name G width 20 height 10 }\n"
             "Morvane { name M inputs {G G} showwhat src }\n"
             "Invert { name I inputs {M} }\n"
             "Write { name W inputs {I} file out.exr datatype float channels rgba }\n");
  const std::string command = "cd '" + path("") + "' && ZY_PLUGIN_PATH='" + plugin + "' '" +
                              prefix + "/bin/morvane' render invert.zy --quiet 2> err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file("err.txt");
  const Zy::Host::ImageFile out = read_image("out.exr");
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const float* p = out.plane.pixel(x, y);
      ASSERT_FLOAT_EQ(p[0], 1.0f - (x + 0.5f) / 20) << x << "," << y;
      ASSERT_FLOAT_EQ(p[1], 1.0f - (y + 0.5f) / 10) << x << "," << y;
      ASSERT_FLOAT_EQ(p[2], 1.0f - (1.0f - (x + 0.5f) / 20)) << x << "," << y;  // inverted twice
      ASSERT_FLOAT_EQ(p[3], 1.0f) << x << "," << y;
    }
  EXPECT_THAT(read_file("prefix/lib/cmake/ZyImage/ZyImageConfig.cmake"),
              HasSubstr("zy_add_plugin"));
}

}  // namespace
}  // namespace morvane_test
