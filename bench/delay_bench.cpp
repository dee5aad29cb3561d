// Cost of the Delay per frame: a three-row line with feedback, as in the
// embedded song, and a five-frame line.
#include "bench/module_bench.h"
#include "modules/effects/delay.h"

static void BM_Delay(benchmark::State& state) {
    const uint8_t lengthByte = static_cast<uint8_t>(state.range(0));
    kel::bench::BenchModule delay(kel::kDelayKind, {0, lengthByte, 114, 0});
    delay.run(state);
}
BENCHMARK(BM_Delay)->ArgName("lengthByte")->Arg(2)->Arg(20);
