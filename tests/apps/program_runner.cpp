// SPDX-License-Identifier: Apache-2.0
// Running the morvane program in a scratch folder.
#include "program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace morvane_test {

namespace fs = std::filesystem;
using namespace Zy::Host;

// Gives each test its own folder, runs the program there through the shell and returns its exit
// status and captured output. SetUp must come first, because the other methods resolve names
// against folder_. Both ways of starting the program end in run_morvane and differ in the shell
// words put before the command. The free functions at the end write curve text, compare images and
// cut one knob out of a saved script.
void ProgramTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = fs::temp_directory_path() / ("morvane-" + std::string(info->test_suite_name()) + "-" +
                                         info->name() + "-" + std::to_string(getpid()));
  // A failed test leaves its folder behind, and a later process may get the same id.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
}

void ProgramTest::TearDown() {
  if (!HasFailure()) fs::remove_all(folder_);
}

void ProgramTest::write_file(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(folder_ / name, std::ios::binary) << text;
}

std::string ProgramTest::read_file(const std::string& name) const {
  // A file that cannot be opened reads as empty text.
  std::ifstream in(folder_ / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ProgramTest::files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder_))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder_).string());
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult ProgramTest::morvane(const std::string& args, const std::string& environment,
                               int timeout_seconds) const {
  return run_morvane(environment, args, timeout_seconds);
}

RunResult ProgramTest::morvane_with_data_limit(const std::string& args, long kilobytes) const {
  // The limit is set in the shell that then starts the program, which inherits it.
  return run_morvane("ulimit -d " + std::to_string(kilobytes) + " &&", args, 0);
}

RunResult ProgramTest::run_morvane(const std::string& before, const std::string& args,
                                   int timeout_seconds) const {
  const std::string limit =
      timeout_seconds > 0 ? "timeout -s KILL " + std::to_string(timeout_seconds) + " " : "";
  // Variable assignments stand before timeout, which hands its environment on to the program.
  const std::string command = "cd '" + folder_.string() + "' && " + before + " " + limit + "'" +
                              MORVANE_PROGRAM "' " + args + " > .stdout 2> .stderr";
  RunResult run;
  const int status = std::system(command.c_str());
  // The status is -1 when the shell itself did not exit normally.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file(".stdout");
  run.err = read_file(".stderr");
  // Removed so that files() does not list them.
  fs::remove(folder_ / ".stdout");
  fs::remove(folder_ / ".stderr");
  return run;
}

void ProgramTest::write_coded_image(const std::string& name, int width, int height,
                                    float salt) const {
  ImagePlane plane(Box(0, 0, width, height), Mask_RGBA);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = plane.writable_pixel(x, y);
      p[0] = (static_cast<float>(x) + 0.5f) / 1000.0f;
      p[1] = (static_cast<float>(y) + 0.5f) / 1000.0f;
      // Pixel (3, 2) gives (21 + 26) % 64 = 47, so blue is 0.734375 before salt.
      p[2] = static_cast<float>((x * 7 + y * 13) % 64) / 64.0f + salt;
      p[3] = 1.0f;
    }
  write_image(path(name), plane, width, height, SampleType::Float);
}

ImageFile ProgramTest::read_image(const std::string& name, const std::string& colour_space) const {
  return Zy::Host::read_image(path(name), colour_space);
}

std::string curve_text(const std::vector<std::pair<double, double>>& points) {
  std::ostringstream text;
  // The point count appears twice and must match the lines that follow.
  text << "2 " << points.size() << " 1 0 { 1 1 0 0 { 1 " << points.size() << " 1 0\n";
  for (const auto& [x, y] : points) text << x << ' ' << y << " 0 0 0 0 0\n";
  text << "} } { 1 0 0 0 0 }";
  return text.str();
}

float largest_difference(const ImagePlane& a, const ImagePlane& b, const Box& area) {
  float largest = 0;
  for (int y = area.y(); y < area.t(); ++y)
    for (int x = area.x(); x < area.r(); ++x)
      for (Channel z : Mask_RGBA)
        largest = std::max(largest, std::fabs(a.at(x, y, z) - b.at(x, y, z)));
  return largest;
}

std::string saved_knob_text(const std::string& saved, const std::string& knob) {
  // The blanks on both sides make the whole name match, so "src" does not find "srcgrid".
  const size_t from = saved.find("\n " + knob + " ");
  if (from == std::string::npos) return {};
  size_t end = from + 1;
  // Moves end from newline to newline until the next line starts with fewer than two blanks.
  while ((end = saved.find('\n', end + 1)) != std::string::npos)
    if (saved.compare(end + 1, 2, "  ") != 0) break;
  return saved.substr(from + 1, end == std::string::npos ? end : end - from - 1);
}

}  // namespace morvane_test
