/*
 * Times a success passing through three `WENDLE_TRY` steps that each add one, so `chain(5)` gives
 * 8; inputs cycle through 0 to 1023, so the negative-input failure is never taken.
 */
#include "wendle_shared/result.hpp"

#include <benchmark/benchmark.h>

namespace {

wendle_shared::Result<int> step(int value)
{
    if (value < 0)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, "negative");
    return value + 1;
}

wendle_shared::Result<int> chain(int value)
{
    int a = WENDLE_TRY(step(value));
    int b = WENDLE_TRY(step(a));
    return WENDLE_TRY(step(b));
}

void result_chain_success(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        auto result = chain(value);
        benchmark::DoNotOptimize(result);
        value = (value + 1) & 1023;
    }
}
BENCHMARK(result_chain_success);

} // namespace
