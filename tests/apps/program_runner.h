// SPDX-License-Identifier: Apache-2.0
// Test fixture: runs the built morvane program in a fresh folder, as a user
// would, and reads back the images it writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Zy/Host/ImageFile.h"

namespace morvane_test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the test folder.
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  void write_file(const std::string& name, const std::string& text) const;
  std::string read_file(const std::string& name) const;
  // The files of the test folder and below, relative, sorted.
  std::vector<std::string> files() const;

  // Runs `morvane ARGS` in the test folder, with `environment`
  // ("NAME=VALUE ...", shell words) added to the program's environment. With
  // a timeout, the program is killed after that many seconds (status 137),
  // so a program that would wait for ever fails the test instead of hanging it.
  RunResult morvane(const std::string& args, const std::string& environment = "",
                    int timeout_seconds = 0) const;
  // Runs `morvane ARGS` under a data size limit of `kilobytes` (ulimit -d),
  // as a shared machine or a batch system may set one.
  RunResult morvane_with_data_limit(const std::string& args, long kilobytes) const;

  // Writes a position-coded float image: red (X + 0.5) / 1000, green
  // (Y + 0.5) / 1000, blue (X * 7 + Y * 13) % 64 / 64, alpha 1; `salt`
  // is added to blue so two images differ everywhere.
  void write_coded_image(const std::string& name, int width, int height, float salt = 0) const;
  // Reads an image of the test folder in scene linear, or with another
  // colorspace knob value ("raw": the file's values).
  Zy::Host::ImageFile read_image(const std::string& name,
                                 const std::string& colour_space = "default") const;

 private:
  // Runs `morvane ARGS` after the shell words `before` in the test folder.
  RunResult run_morvane(const std::string& before, const std::string& args,
                        int timeout_seconds) const;

  std::filesystem::path folder_;
};

// Text of a curve knob with one closed curve through `points` (x, y pairs,
// no tangents) and no keyshapes, as the knob's reader takes it.
std::string curve_text(const std::vector<std::pair<double, double>>& points);

// The largest difference between two images' red, green, blue and alpha over
// `area`, which both must cover.
float largest_difference(const Zy::Image::ImagePlane& a, const Zy::Image::ImagePlane& b,
                         const Zy::Image::Box& area);

// The text of one knob in saved script text: its line and the lines after
// it that are further in (two blanks or more); empty when it is not there.
std::string saved_knob_text(const std::string& saved, const std::string& knob);

}  // namespace morvane_test
