// SPDX-License-Identifier: Apache-2.0
// Loading scripts into a graph: many unnamed nodes (each gets an automatic
// name) and a number knob nested deep in braces. Both should grow linearly
// with the script's size; the reported complexity says whether they do.
#include <benchmark/benchmark.h>

#include <string>

#include "Zy/Host/Graph.h"

namespace {

using namespace Zy::Host;

std::string repeated(const std::string& text, int64_t times) {
  std::string result;
  result.reserve(text.size() * static_cast<size_t>(times));
  for (int64_t i = 0; i < times; ++i) result += text;
  return result;
}

void load(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    Graph graph(parse_script(text, "bench.zy"));
    benchmark::DoNotOptimize(graph.nodes().data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadUnnamedNodes(benchmark::State& state) {
  load(state, repeated("Constant {}\n", state.range(0)));
}
BENCHMARK(BM_LoadUnnamedNodes)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LoadNestedNumber(benchmark::State& state) {
  const int64_t depth = state.range(0);
  load(state, "Constant {\n red " + repeated("{", depth) + "0.5" + repeated("}", depth) + "\n}\n");
}
BENCHMARK(BM_LoadNestedNumber)
    ->RangeMultiplier(2)
    ->Range(10000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
