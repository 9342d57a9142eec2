// SPDX-License-Identifier: Apache-2.0
// Sequences through the morvane program as a user runs it: a 12-frame
// 1920 x 1080 RGBA float sequence in mode "srcwarp" with 200
// correspondences, per frame as a whole process (start, reads, fit, rows,
// writes), against the engine's frame time for the same script in-process
// and against ITK's thin-plate spline on the same plates and the same
// correspondences (its fit and its multi-threaded resample of each frame,
// the plates already read); a 4K sequence on 1 to all cores, and on all
// cores with each OpenEXR compression of the Write node. The images are
// made once in a scratch folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <itkImage.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkPointSet.h>
#include <itkResampleImageFilter.h>
#include <itkThinPlateSplineKernelTransform.h>
#include <itkVector.h>

#include "Zy/Host/Graph.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/ReadOp.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Host/Script.h"
#include "Zy/Host/WriteOp.h"
#include "node/morvane_iop.h"

namespace {

namespace fs = std::filesystem;
using namespace Zy::Host;

constexpr int kFrames = 12;

// A smooth image with detail in every channel, a little different per frame.
void write_frame(const std::string& path, int w, int h, int frame) {
  ImagePlane plane(Box(0, 0, w, h), Mask_RGBA);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = plane.writable_pixel(x, y);
      p[0] = 0.5f + 0.5f * std::sin(x * 0.05f + frame * 0.1f);
      p[1] = 0.5f + 0.5f * std::cos(y * 0.07f);
      p[2] = static_cast<float>((x / 16 + y / 16) % 2);
      p[3] = 1.0f;
    }
  write_image(path, plane, w, h, SampleType::Float);
}

// 25 two-point curves over the frame, each destination curve moved by up to
// 20 pixels: 8 correspondences per curve at curve resolution 7 (as in
// render_bench).
std::string curves(int w, int h, bool moved) {
  std::ostringstream text;
  text << "2 2 25 0 { 1 25 0 0\n";
  for (int c = 0; c < 25; ++c) {
    float x = w * (0.1f + 0.8f * (c % 5) / 4.0f), y = h * (0.1f + 0.8f * (c / 5) / 4.0f);
    const float dx = moved ? 20 * std::sin(c * 1.3f) : 0, dy = moved ? 15 * std::cos(c * 0.7f) : 0;
    text << "{ 1 2 0 0\n"
         << x + dx << ' ' << y + dy << " 0 0 30 10 0\n"
         << x + 0.08f * w + dx << ' ' << y + 0.05f * h + dy << " -30 0 0 0 0\n}\n";
  }
  text << "} { 1 0 0 0 0 }";
  return text.str();
}

struct Sequence {
  fs::path folder;
  std::string script;
};

std::string script_text(int w, int h, const std::string& compression);

const Sequence& sequence(int w, int h) {
  static std::vector<std::pair<int, Sequence>> made;
  for (const auto& [width, s] : made)
    if (width == w) return s;
  Sequence s;
  s.folder = fs::temp_directory_path() /
             ("morvane-sequence-bench-" + std::to_string(w) + "-" + std::to_string(getpid()));
  fs::create_directories(s.folder);
  char name[64];
  for (int f = 1; f <= kFrames; ++f) {
    std::snprintf(name, sizeof name, "src.%04d.exr", f);
    write_frame((s.folder / name).string(), w, h, f);
    std::snprintf(name, sizeof name, "dst.%04d.exr", f);
    write_frame((s.folder / name).string(), w, h, f + 50);
  }
  s.script = (s.folder / "seq.zy").string();
  std::ofstream(s.script) << script_text(w, h, "");
  made.emplace_back(w, s);
  return made.back().second;
}

// The sequence's script with the Write node's compression knob set (empty: not set).
std::string script_text(int w, int h, const std::string& compression) {
  return "Read { name S file src.####.exr }\n"
         "Read { name D file dst.####.exr }\n"
         "Morvane { name M inputs {S D} showwhat srcwarp curveres 7\n"
         " srcgrid {" +
         curves(w, h, false) + "}\n dstgrid {" + curves(w, h, true) +
         "}\n}\nWrite { name W inputs {M} file out/out.####.exr datatype float" +
         (compression.empty() ? "" : " compression " + compression) + " }\n";
}

void remove_sequences() {
  for (int w : {1920, 3840}) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("morvane-sequence-bench-" + std::to_string(w) + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

double run_program(const std::string& args) {
  const std::string command = "'" MORVANE_PROGRAM "' " + args;
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds;
}

void BM_Sequence1080pProcess(benchmark::State& state) {
  const Sequence& s = sequence(1920, 1080);
  for (auto _ : state) {
    const double seconds = run_program("render '" + s.script + "' --quiet --frames 1-12");
    if (seconds < 0) {
      state.SkipWithError("morvane render failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["s/frame"] = benchmark::Counter(
      static_cast<double>(kFrames),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sequence1080pProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The engine alone on the same script: one frame's validation and rows, its
// files already read.
void BM_Sequence1080pEngineFrame(benchmark::State& state) {
  const Sequence& s = sequence(1920, 1080);
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  Graph graph(read_script_file(s.script));
  WriteOp* write = nullptr;
  for (const auto& node : graph.nodes()) {
    if (auto* w = dynamic_cast<WriteOp*>(node->op())) write = w;
    if (auto* r = dynamic_cast<ReadOp*>(node->op())) r->folder = s.folder.string();
  }
  OutputContext context;
  for (const auto& node : graph.nodes()) node->store_knobs(context);
  render(*write, context, Mask_RGBA, RenderOptions());  // reads the files and fits once
  for (auto _ : state) {
    ImagePlane out = render(*write, context, Mask_RGBA, RenderOptions());
    if (out.box().w() != 1920 || out.box().h() != 1080) {
      state.SkipWithError("the engine rendered no frame");
      return;
    }
    benchmark::DoNotOptimize(out.pixel(960, 540));
  }
}
BENCHMARK(BM_Sequence1080pEngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 12 frames through ITK: for each, the thin-plate kernel transform
// fitted to the warp's correspondences (output position -> input position,
// as the warp maps) and the plate resampled through it with linear
// interpolation on every core. Pixel centres are at x + 0.5 as in the
// warp.
using ItkPixel = itk::Vector<float, 4>;
using ItkImage = itk::Image<ItkPixel, 2>;
using ItkTransform = itk::ThinPlateSplineKernelTransform<double, 2>;

ItkImage::Pointer to_itk(const ImagePlane& plane) {
  const Box& box = plane.box();
  auto image = ItkImage::New();
  ItkImage::RegionType region;
  region.SetSize(
      {{static_cast<itk::SizeValueType>(box.w()), static_cast<itk::SizeValueType>(box.h())}});
  image->SetRegions(region);
  const double origin[2] = {0.5, 0.5};
  image->SetOrigin(origin);
  image->Allocate();
  for (int y = box.y(); y < box.t(); ++y)
    for (int x = box.x(); x < box.r(); ++x) {
      const float* p = plane.pixel(x, y);
      ItkPixel v;
      for (unsigned c = 0; c < 4; ++c) v[c] = p[c];
      image->SetPixel({{x - box.x(), y - box.y()}}, v);
    }
  return image;
}

void BM_Sequence1080pItk(benchmark::State& state) {
  const Sequence& s = sequence(1920, 1080);
  // The warp's own fit points, from one validation of the script.
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  Graph graph(read_script_file(s.script));
  WriteOp* write = nullptr;
  Zarn::Morvane::MorvaneIop* warp = nullptr;
  for (const auto& node : graph.nodes()) {
    if (auto* w = dynamic_cast<WriteOp*>(node->op())) write = w;
    if (auto* r = dynamic_cast<ReadOp*>(node->op())) r->folder = s.folder.string();
    // The plug-in keeps its type information to itself: found by class name.
    if (std::string(node->op()->class_name()) == "Morvane")
      warp = static_cast<Zarn::Morvane::MorvaneIop*>(node->op());
  }
  OutputContext context;
  for (const auto& node : graph.nodes()) node->store_knobs(context);
  render(*write, context, Mask_RGBA, RenderOptions());
  if (!warp) {
    state.SkipWithError("The script has no Morvane node.");
    return;
  }
  const auto& fx = warp->warp_geo.spline_x.points;
  const auto& fy = warp->warp_geo.spline_y.points;
  using Points = ItkTransform::PointSetType;
  auto output_positions = Points::New(), input_positions = Points::New();
  for (size_t i = 0; i < fx.size(); ++i) {
    const auto id = static_cast<Points::PointIdentifier>(i);
    output_positions->SetPoint(id,
                               Points::PointType(std::array<double, 2>{fx[i].x, fx[i].y}.data()));
    input_positions->SetPoint(
        id, Points::PointType(std::array<double, 2>{fx[i].x + fx[i].z, fy[i].y + fy[i].z}.data()));
  }
  std::vector<ItkImage::Pointer> plates;
  char name[64];
  for (int f = 1; f <= kFrames; ++f) {
    std::snprintf(name, sizeof name, "src.%04d.exr", f);
    plates.push_back(to_itk(read_image((s.folder / name).string()).plane));
  }
  for (auto _ : state) {
    for (const ItkImage::Pointer& plate : plates) {
      auto transform = ItkTransform::New();
      transform->SetSourceLandmarks(output_positions);
      transform->SetTargetLandmarks(input_positions);
      transform->ComputeWMatrix();
      auto resample = itk::ResampleImageFilter<ItkImage, ItkImage, double>::New();
      resample->SetInput(plate);
      resample->SetTransform(transform);
      resample->SetInterpolator(itk::LinearInterpolateImageFunction<ItkImage, double>::New());
      resample->SetOutputParametersFromImage(plate);
      resample->Update();
      benchmark::DoNotOptimize(resample->GetOutput()->GetBufferPointer());
    }
  }
  state.counters["correspondences"] = static_cast<double>(fx.size());
  state.counters["s/frame"] = benchmark::Counter(
      static_cast<double>(kFrames),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sequence1080pItk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Times `morvane render SCRIPT --quiet --frames 1-3` and more `args`, per frame.
void time_three_frames(benchmark::State& state, const std::string& script,
                       const std::string& args) {
  for (auto _ : state) {
    const double seconds = run_program("render '" + script + "' --quiet --frames 1-3" + args);
    if (seconds < 0) {
      state.SkipWithError("morvane render failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["s/frame"] = benchmark::Counter(
      3.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Three 4K frames through the program on 1 to all cores.
void BM_Sequence4KProcess(benchmark::State& state) {
  time_three_frames(state, sequence(3840, 2160).script,
                    " --threads " + std::to_string(state.range(0)));
}
BENCHMARK(BM_Sequence4KProcess)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Three 4K frames through the program on all cores, written with each
// OpenEXR compression: how much the output format holds the render back.
void BM_Sequence4KCompression(benchmark::State& state) {
  static const char* const kNames[] = {"none", "rle", "zip", "zips", "piz", "dwaa", "dwab"};
  const std::string compression = kNames[state.range(0)];
  state.SetLabel(compression);
  const Sequence& s = sequence(3840, 2160);
  const std::string script = (s.folder / ("seq-" + compression + ".zy")).string();
  std::ofstream(script) << script_text(3840, 2160, compression);
  time_three_frames(state, script, "");
}
BENCHMARK(BM_Sequence4KCompression)
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_sequences();
  return 0;
}
