// Reading a secret the shared keychain already remembers: what every plugin
// call and server request pays after the first read of its account.

#include <benchmark/benchmark.h>

#include "wendle_app/keychain.hpp"

namespace {

using wendle_app::keychain::Lazy;
using wendle_app::keychain::Opened;

Lazy& shared()
{
    // One keychain for every benchmark thread, as the application shares it.
    static Lazy lazy([] {
        return Opened { std::make_shared<wendle_plugin::secrets::MemoryKeychain>(), std::nullopt };
    });
    static bool const filled = [] {
        (void)lazy.set("server/example.org", R"({"refresh":"r","access":"a"})");
        for (int i = 0; i < 200; ++i)
            (void)lazy.set("dev.plugin" + std::to_string(i) + "/token", "t");
        return true;
    }();
    (void)filled;
    return lazy;
}

void BM_LazyRememberedGet(benchmark::State& state)
{
    Lazy& lazy = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(lazy.get("server/example.org"));
}
BENCHMARK(BM_LazyRememberedGet)->Threads(1)->Threads(4);

} // namespace
