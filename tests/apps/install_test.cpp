// SPDX-License-Identifier: Apache-2.0
// The installed tree is enough to build a plug-in and render with it:
// `cmake --install`, a plug-in built out of tree against the installed SDK
// package, and the installed morvane program loading both plug-ins.
#include <gmock/gmock.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using InstallTest = ProgramTest;

// What an out-of-tree configure adds when this build is sanitized.
const std::string kSanitizeFlags = std::string(OUTOFTREE_SANITIZE_FLAGS).empty()
                                       ? std::string()
                                       : " -DCMAKE_CXX_FLAGS='" OUTOFTREE_SANITIZE_FLAGS
                                         "' -DCMAKE_EXE_LINKER_FLAGS='" OUTOFTREE_SANITIZE_FLAGS
                                         "' -DCMAKE_SHARED_LINKER_FLAGS='" OUTOFTREE_SANITIZE_FLAGS
                                         "' -DCMAKE_MODULE_LINKER_FLAGS='" OUTOFTREE_SANITIZE_FLAGS
                                         "'";

int run(const std::string& command) {
  return std::system((command + " > /dev/null 2>&1").c_str());
}

// What a command prints (both streams), and a note when it fails.
std::string output_of(const std::string& command) {
  std::string listing;
  FILE* out = popen((command + " 2>&1").c_str(), "r");
  if (!out) return "cannot run " + command;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) listing.append(buffer, n);
  if (pclose(out) != 0) listing += "(" + command + " failed)";
  return listing;
}

// Installs this build under `prefix`, then configures and builds the project
// at `source` out of tree in `build` against it.
void install_and_build(const char* source, const std::string& build, const std::string& prefix) {
  ASSERT_EQ(run("'" CMAKE_COMMAND "' --install '" MORVANE_BUILD_DIR "' --prefix '" + prefix + "'"),
            0);
  ASSERT_EQ(
      run("'" CMAKE_COMMAND "' -S '" + std::string(source) + "' -B '" + build +
          "' -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH='" + prefix + "'" + kSanitizeFlags),
      0);
  ASSERT_EQ(run("'" CMAKE_COMMAND "' --build '" + build + "'"), 0);
}

std::string exported_symbols(const std::string& file) {
  return output_of("nm -D --defined-only '" + file + "'");
}

TEST_F(InstallTest, OutOfTreePluginRendersWithTheInstalledProgram) {
  const std::string prefix = path("prefix"), plugin = path("plugin");
  ASSERT_NO_FATAL_FAILURE(install_and_build(OUTOFTREE_PLUGIN_SOURCE, plugin, prefix));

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

  // Both plug-ins, the installed one and the one built with the package's
  // helper, export nothing: their records register themselves as they load.
  EXPECT_EQ(exported_symbols(plugin + "/Invert.so"), "");
  EXPECT_EQ(exported_symbols(prefix + "/lib/morvane/plugins/Morvane.so"), "");
  // The plug-in links the API library alone, never the host runtime.
  const std::string needed = output_of("readelf -d '" + plugin + "/Invert.so'");
  EXPECT_THAT(needed, HasSubstr("[libZyImage.so.1]"));
  EXPECT_THAT(needed, Not(HasSubstr("ZyHost")));
}

// Host programs of one's own build against the installed host runtime: one
// on its core finds the installed plug-in's class beside the host's own and
// needs no viewer or OpenGL library; one on its viewer draws a node.
TEST_F(InstallTest, OutOfTreeHostProgramsUseTheInstalledCoreAndViewer) {
  const std::string prefix = path("prefix"), host = path("host");
  ASSERT_NO_FATAL_FAILURE(install_and_build(OUTOFTREE_HOST_SOURCE, host, prefix));
  const std::string classes =
      output_of("'" + host + "/list_classes' '" + prefix + "/lib/morvane/plugins'");
  EXPECT_THAT(classes, HasSubstr("Morvane\n"));
  EXPECT_THAT(classes, HasSubstr("Read\n"));
  EXPECT_THAT(classes, Not(HasSubstr("failed")));
  const std::string needed = output_of("readelf -d '" + host + "/list_classes'");
  EXPECT_THAT(needed, HasSubstr("[libZyHost.so.1]"));
  for (const char* library : {"ZyViewer", "libGL", "libOpenGL", "libEGL"})
    EXPECT_THAT(needed, Not(HasSubstr(library)));

  // The 4 x 2 gradient as drawn: red grows to the right, blue falls, green
  // grows upwards (whatever the view transform, it keeps the order).
  int rgb[2][4][3] = {};
  std::istringstream drawn(output_of("'" + host + "/draw_gradient'"));
  int count = 0;
  for (int x, y, r, g, b; drawn >> x >> y >> r >> g >> b; ++count) {
    ASSERT_TRUE(x >= 0 && x < 4 && y >= 0 && y < 2) << drawn.str();
    rgb[y][x][0] = r, rgb[y][x][1] = g, rgb[y][x][2] = b;
  }
  ASSERT_EQ(count, 8) << drawn.str();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      if (x > 0) {
        EXPECT_GT(rgb[y][x][0], rgb[y][x - 1][0]) << x << "," << y;
        EXPECT_LT(rgb[y][x][2], rgb[y][x - 1][2]) << x << "," << y;
      }
      if (y > 0) {
        EXPECT_GT(rgb[y][x][1], rgb[y - 1][x][1]) << x << "," << y;
      }
    }
}

}  // namespace
}  // namespace morvane_test
