// Cost of the Filter per frame (the same for every kind and index: one table
// entry per call, five products per frame).
#include "bench/module_bench.h"
#include "modules/effects/filter.h"

static void BM_Filter(benchmark::State& state) {
    kel::bench::BenchModule filter(kel::kFilterKind, {0, 100, 60});
    filter.run(state);
}
BENCHMARK(BM_Filter);
