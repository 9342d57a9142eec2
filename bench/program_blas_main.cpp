// SPDX-License-Identifier: Apache-2.0
// main() of the benchmarks whose figures are for the morvane program's BLAS
// configuration: the library runs each call on the calling thread.
#include <benchmark/benchmark.h>

#include "apps/morvane/serial_blas.h"

int main(int argc, char** argv) {
  morvane::use_serial_blas();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
