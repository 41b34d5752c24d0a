// A seek to the last second of the data through the module's decompressor,
// with the host kit's decoder component behind it.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_inputs.h"

namespace qrbbench {

void SeekLastSecond(benchmark::State& state, const BenchInput& input);
// Unloads the module the seeks loaded.
void EndSeekSession();

}  // namespace qrbbench
