// SPDX-License-Identifier: Apache-2.0
// Suggested curve pairs on two 1920 x 1080 photographs (a mosaic of the test
// photographs and its copy under a smooth thin-plate warp): `morvane new
// --suggest` as a whole process, as a user runs it (start, plug-ins, both
// images read, features, matches, filters, curves, the script written), and
// suggest_curves alone in-process. The images are made once in a scratch
// folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "apps/morvane/serial_blas.h"
#include "suggest/suggest.h"
#include "tests/suggest/known_warps.h"

namespace {

namespace fs = std::filesystem;
using namespace morvane_test;

struct Pair {
  cv::Mat a, b;
};

// The program's BLAS configuration, as morvane new runs the suggestion.
const bool kSerialBlas = (morvane::use_serial_blas(), true);

const Pair& photographs() {
  static const Pair pair = [] {
    Pair p;
    p.a = photograph_1080p(MORVANE_TEST_DATA);
    p.b = warped(p.a, thin_plate_field(p.a.cols, p.a.rows));
    return p;
  }();
  return pair;
}

void BM_MorvaneNewSuggest(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("suggest-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  save_picture(photographs().a, (folder / "a.png").string());
  save_picture(photographs().b, (folder / "b.png").string());
  const std::string command = "cd '" + folder.string() +
                              "' && ZY_PLUGIN_PATH='" MORVANE_PLUGIN_DIR "' '" MORVANE_PROGRAM
                              "' new a.png b.png -o m.zy --suggest --force > out.txt 2>&1";
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("morvane new failed");
      break;
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_MorvaneNewSuggest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SuggestCurves(benchmark::State& state) {
  const Zy::Image::ImagePlane a = plane_of(photographs().a), b = plane_of(photographs().b);
  size_t pairs = 0;
  for (auto _ : state) {
    const Zarn::Morvane::Suggestion s =
        Zarn::Morvane::suggest_curves({a, 1920, 1080}, {b, 1920, 1080});
    pairs = s.source.curves.size();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_SuggestCurves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
