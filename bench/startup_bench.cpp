// SPDX-License-Identifier: Apache-2.0
// The morvane program as a process: how long `morvane --help` takes to
// start and finish, and the system time of a one-frame render of the
// example with OPENBLAS_NUM_THREADS unset and set to 1 from outside (idle
// BLAS threads spinning at start show as system time). The frames go to a
// scratch folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kScratch =
    fs::temp_directory_path() / ("morvane-startup-bench-" + std::to_string(getpid()));

// Runs `command` through the shell; the wall and system seconds it and its
// children took, or a negative wall time when it failed.
struct Cost {
  double wall = -1;
  double system = 0;
};

double system_seconds_of_children() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
}

Cost run(const std::string& command) {
  const double system_before = system_seconds_of_children();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  Cost cost;
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.system = system_seconds_of_children() - system_before;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) cost.wall = -1;
  return cost;
}

void BM_HelpProcess(benchmark::State& state) {
  for (auto _ : state) {
    const Cost cost = run("'" MORVANE_PROGRAM "' --help > /dev/null");
    if (cost.wall < 0) {
      state.SkipWithError("morvane --help failed");
      return;
    }
    state.SetIterationTime(cost.wall);
  }
}
BENCHMARK(BM_HelpProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Arg 0: OPENBLAS_NUM_THREADS unset; arg 1: set to 1 by the caller.
void BM_ExampleFrameSystemTime(benchmark::State& state) {
  const std::string environment =
      state.range(0) ? "env OPENBLAS_NUM_THREADS=1" : "env -u OPENBLAS_NUM_THREADS";
  const std::string command = environment +
                              " '" MORVANE_PROGRAM "' render '" MORVANE_EXAMPLES
                              "/morph.zy' --frames 1 --quiet --set 'Frames.file=" +
                              (kScratch / "morph.####.png").string() + "'";
  double system = 0;
  for (auto _ : state) {
    const Cost cost = run(command);
    if (cost.wall < 0) {
      state.SkipWithError("morvane render failed");
      return;
    }
    state.SetIterationTime(cost.wall);
    system += cost.system;
  }
  state.counters["system_s"] = system / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExampleFrameSystemTime)
    ->ArgName("blas_variable")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fs::create_directories(kScratch);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(kScratch, ec);
  return 0;
}
