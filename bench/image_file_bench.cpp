// SPDX-License-Identifier: Apache-2.0
// Image files at 4K: what reading converts to linear light costs against
// reading the values as they are, and what encoding a frame costs with each
// colour space and compression. The files are made once in a scratch folder
// that is removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Zy/Host/ImageFile.h"

namespace {

namespace fs = std::filesystem;
using namespace Zy::Host;

// Times reading and encoding of one synthetic 3840 x 2160 RGBA frame, with one benchmark run for
// each row of a case table. The benchmark argument is the row's index, and settings_of turns the
// row into write settings. The frame and the scratch folder are function statics, made on first
// use and shared by the cases. The read benchmark first puts its file in that folder if it is not
// there yet, then times only the reads.
constexpr int kWidth = 3840, kHeight = 2160;

// The scratch folder, removed when the program ends.
class Scratch {
 public:
  Scratch()
      : path_(fs::temp_directory_path() / ("morvane-image-bench-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
  }
  ~Scratch() {
    // With an error code the removal reports failure without throwing, which matters because an
    // exception leaving a destructor ends the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy's destructor would remove the folder while the other object still names it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& folder() {
  static const Scratch scratch;
  return scratch.path();
}

// A frame of linear light with detail in every channel.
const ImagePlane& frame() {
  static const ImagePlane plane = [] {
    ImagePlane p(Box(0, 0, kWidth, kHeight), Mask_RGBA);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        float* v = p.writable_pixel(x, y);
        v[0] = 0.5f + 0.5f * std::sin(x * 0.05f + y * 0.01f);
        v[1] = 0.5f + 0.5f * std::cos(y * 0.07f);
        // Runs from 0 to 96/97 and jumps between neighbours: pixel (1, 1) gives 20/97, about 0.21,
        // while (0, 0) gives 0.
        v[2] = static_cast<float>((x * 7 + y * 13) % 97) / 97.0f;
        v[3] = 1.0f;
      }
    return p;
  }();
  return plane;
}

struct Case {
  const char* file;
  SampleType type;
  const char* compression;
  const char* colour_space;
};

WriteSettings settings_of(const Case& c) {
  WriteSettings s(c.type);
  s.compression = c.compression;
  s.colour_space = c.colour_space;
  return s;
}

// Rows that name the same file share it on disk and differ in the colour space passed to the read.
const Case kReads[] = {
    {"read.png", SampleType::UInt8, "", "raw"},    {"read.png", SampleType::UInt8, "", "default"},
    {"read.tif", SampleType::UInt16, "", "raw"},   {"read.tif", SampleType::UInt16, "", "default"},
    {"read.exr", SampleType::Half, "", "default"}, {"read.exr", SampleType::Half, "", "sRGB"},
};

void BM_Read4K(benchmark::State& state) {
  const Case& c = kReads[state.range(0)];
  state.SetLabel(std::string(c.file) + " as " + c.colour_space);
  const std::string path = (folder() / c.file).string();
  // Whichever row runs first for a file writes it, with that row's settings; later rows find it
  // and go straight to reading. This stays ahead of the loop so that writing is not timed.
  if (!fs::exists(path)) write_image(path, frame(), kWidth, kHeight, settings_of(c));
  for (auto _ : state) {
    const ImageFile image = read_image(path, c.colour_space);
    benchmark::DoNotOptimize(image.plane.pixel(kWidth / 2, kHeight / 2));
  }
}
// Both ends of the range are included, so 0 to 5 covers the six rows; a new row needs a higher
// end.
BENCHMARK(BM_Read4K)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

const Case kEncodes[] = {
    {"a.exr", SampleType::Float, "zip", "default"}, {"a.exr", SampleType::Float, "piz", "default"},
    {"a.exr", SampleType::Half, "zip", "default"},  {"a.png", SampleType::UInt8, "", "raw"},
    {"a.png", SampleType::UInt8, "", "default"},    {"a.tif", SampleType::UInt16, "", "raw"},
    {"a.tif", SampleType::UInt16, "", "default"},
};

void BM_Encode4K(benchmark::State& state) {
  const Case& c = kEncodes[state.range(0)];
  const WriteSettings settings = settings_of(c);
  state.SetLabel(std::string(c.file) + " " + (*c.compression ? c.compression : "default") + " as " +
                 c.colour_space);
  for (auto _ : state) {
    const std::vector<unsigned char> bytes =
        encode_image((folder() / c.file).string(), frame(), kWidth, kHeight, settings);
    benchmark::DoNotOptimize(bytes.data());
  }
}
// Covers the seven rows of kEncodes and must follow the table's size. Wall time is used because
// the calling thread's CPU time would miss work done on other threads.
BENCHMARK(BM_Encode4K)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
