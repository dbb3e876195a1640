// A later launch handing its arguments to the running wendle: the lock found
// taken, the "instance" file read, a loopback connection, the message, the
// server's checks and "ok", and the launch arriving on the primary's channel.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <variant>

#include "wendle_app/instance.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_app::instance;

void BM_HandOverRoundTrip(benchmark::State& state)
{
    char pattern[] = "/tmp/wendle-bench-XXXXXX";
    fs::path const config = ::mkdtemp(pattern);
    auto claimed = claim(config, Launched {});
    if (!std::holds_alternative<Primary>(claimed)) {
        state.SkipWithError("this process couldn't become the running wendle");
        return;
    }
    auto launched = Primary::serve(std::get<Primary>(std::move(claimed)), std::make_shared<gui::RepaintSignal>());
    Launched const later { { "notes/today.md", "--new-tab" }, config };
    for (auto _ : state) {
        auto handed = claim(config, later);
        if (!std::holds_alternative<HandedOver>(handed)) {
            state.SkipWithError("the running wendle didn't take the launch");
            break;
        }
        benchmark::DoNotOptimize(launched.receive());
    }
    std::error_code error;
    fs::remove_all(config, error);
}
BENCHMARK(BM_HandOverRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
