// SPDX-License-Identifier: Apache-2.0
// The launcher refuses, naming the file, a command library it cannot find,
// one that is no command library and one of another build, and then runs
// no command.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "program_runner.h"

namespace morvane_test {
namespace {

namespace fs = std::filesystem;

using LauncherTest = ProgramTest;

TEST_F(LauncherTest, RefusesMissingOrForeignCommandLibraries) {
  fs::create_directories(path("tree/bin"));
  fs::create_directories(path("tree/lib"));
  fs::copy_file(MORVANE_PROGRAM, path("tree/bin/morvane"));
  write_file("s.zy", "Constant { name C }\n");
  const std::string library =
      fs::weakly_canonical(path("tree/lib")).string() + "/libmorvane_program.so";
  const auto run_script = [&] {
    const std::string command =
        "cd '" + path("") + "' && tree/bin/morvane script s.zy > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    RunResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file("out.txt");
    run.err = read_file("err.txt");
    return run;
  };
  const struct {
    const char* what;
    const char* library;  // copied in as the program library; none: no library
    std::string message;
  } cases[] = {
      {"no library", nullptr,
       "morvane: cannot find libmorvane_program.so in " + fs::path(library).parent_path().string() +
           ": the installation is incomplete.\n"},
      {"no command library", LIBRARY_WITHOUT_RECORDS,
       "morvane: " + library +
           " has no command table morvane_program_commands: it is not a morvane command "
           "library.\n"},
      {"another build", COMMAND_LIBRARY_OF_ANOTHER_BUILD,
       "morvane: libmorvane_program.so is of morvane 0.0.0, the program of morvane " MORVANE_VERSION
       ": install them together.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.library) fs::copy_file(c.library, library, fs::copy_options::overwrite_existing);
    const RunResult run = run_script();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
}  // namespace morvane_test
