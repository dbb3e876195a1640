// The road every script function takes: a `clipboard::paste` asked of a
// thread that drains the script's messages and answers as the application
// would (`RoundTrip`, 50 µs or less a paste); a million calls of a function
// of no arguments through the typed call adapter against the same function
// registered bare (`x_bare` at most 1.5); and 100,000 `log::info` lines,
// whose wakes ask for a frame only while none is pending, as the
// application's wake does (`wakes` a handful, not one a line).
#include "../goal.hpp"
#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace wendle_script;
using wendle_plugin::permission::Permission;

constexpr char const* SCRIPT = R"(
use wendle::{clipboard, log};
pub fn paste() { clipboard::paste() }
pub fn typed() { for i in 0..1000000 { bench::typed(); } }
pub fn bare() { for i in 0..1000000 { bench::bare(); } }
pub fn lines() { for i in 0..100000 { log::info("a line"); } }
)";

double cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

rune::Status bare_unit(rune::NativeCall& cx, rune::StackAddr, std::size_t argc, rune::Output out)
{
    if (argc != 0)
        return rune::fail(rune::err::argument_count(argc, 0));
    return out.put(cx, rune::Value::unit());
}

rune::Module bench_module()
{
    rune::Module bench({ "bench" });
    bool const made = bench.function("typed", [](rune::NativeCall&) -> rune::Result<void, std::string> { return {}; })
        && bench.function("bare", &bare_unit);
    if (!made)
        std::abort();
    return bench;
}

Setup setup()
{
    auto manifest = wendle_plugin::manifest::Manifest::parse("id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\n"
                                                             "author = \"A\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n");
    if (!manifest)
        std::abort();
    return Setup { .manifest = std::move(*manifest),
        .root = "/plugins/a.b",
        .gate = wendle_plugin::grants::Gate("a.b", "A", {}, {}, {}, {}),
        .store = "/plugin-data/a.b/store.toml",
        .vault = std::nullopt,
        .sockets = std::nullopt,
        .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>() };
}

/// The script compiled against the module tree, its Host installed on this
/// thread, and the application's ends of its channels.
struct Here {
    wendle_shared::channel::Receiver<FromScript> from { nullptr };
    wendle_shared::channel::Sender<Answered> answers { nullptr };
    std::unique_ptr<rune::Vm> vm;
    /// Set by a wake, cleared when the "frame" drains: the application's
    /// repaint request, which asks for a frame only while none is pending.
    std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);

    Here()
    {
        rune::Context context = rune::Context::with_std();
        auto modules = host::modules({ Permission::ClipboardRead });
        if (!modules)
            std::abort();
        for (rune::Module const& module : *modules) {
            if (!context.install(module))
                std::abort();
        }
        if (!context.install(bench_module()))
            std::abort();
        rune::Sources sources;
        sources.insert({ "bench.rn", SCRIPT, {} });
        rune::Diagnostics diagnostics;
        auto unit = rune::build(sources, context, diagnostics, nullptr);
        if (!unit) {
            std::string out;
            rune::emit_plain(diagnostics, sources, out);
            std::fprintf(stderr, "the benchmark script does not compile:\n%s\n", out.c_str());
            std::abort();
        }
        auto [outbox, from_script] = wendle_shared::channel::make<FromScript>();
        auto [answer_sender, answer_receiver] = wendle_shared::channel::make<Answered>();
        auto [inbox, to_script] = wendle_shared::channel::make<ToScript>();
        (void)to_script;
        from = std::move(from_script);
        answers = std::move(answer_sender);
        auto wake = [pending = pending, wakes = wakes] {
            if (!pending->exchange(true))
                ++*wakes;
        };
        host::install(host::Host(host::Ends { std::move(outbox), wake, std::move(answer_receiver), std::move(inbox),
                                     std::make_shared<SharedTime>() },
            setup()));
        vm = std::make_unique<rune::Vm>(*context.runtime(), *unit);
    }
    ~Here()
    {
        host::clear();
        vm.reset();
    }

    rune::Result<rune::Value, rune::VmError> call(char const* name)
    {
        rune::budget::Scope const steps(std::uint64_t { 1 } << 40);
        rune::memory::Scope const allowance(std::size_t { 1 } << 30);
        return vm->call(*vm->lookup_function(name), {});
    }
};

void RoundTrip(benchmark::State& state)
{
    Here here;
    // The application's side: each question answered with the clipboard's
    // text, as the clipboard row does once the frame has read it.
    std::jthread app([&here](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::optional<FromScript> got = here.from.receive_for(std::chrono::milliseconds(50));
            if (!got)
                continue;
            here.pending->store(false);
            if (auto* ask = std::get_if<from_script::Ask>(&*got))
                (void)here.answers.send({ ask->id, Answer::value("pasted text") });
        }
    });
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        bool answered = false;
        fastest.time([&] {
            auto pasted = here.call("paste");
            answered = pasted && pasted->inner();
        });
        if (!answered)
            state.SkipWithError("the paste wasn't answered");
    }
    app.request_stop();
    bench_goal::at_most(state, "a paste took", fastest.us(), 50.0, " us");
}
BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void AdapterAgainstBare(benchmark::State& state)
{
    Here here;
    double typed = 1e30;
    double bare = 1e30;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            double start = cpu_seconds();
            if (!here.call("typed"))
                state.SkipWithError("the typed loop failed");
            typed = std::min(typed, cpu_seconds() - start);
            start = cpu_seconds();
            if (!here.call("bare"))
                state.SkipWithError("the bare loop failed");
            bare = std::min(bare, cpu_seconds() - start);
        }
    }
    state.counters["typed_s"] = typed;
    state.counters["bare_s"] = bare;
    state.counters["x_bare"] = typed / bare;
    bench_goal::at_most(state, "x_bare", typed / bare, 1.5);
}
BENCHMARK(AdapterAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(2);

void LogLinesWakeTheApplicationAFewTimes(benchmark::State& state)
{
    Here here;
    int wakes = 0;
    for (auto _ : state) {
        here.wakes->store(0);
        here.pending->store(false);
        if (!here.call("lines"))
            state.SkipWithError("the lines loop failed");
        wakes = here.wakes->load();
        // The frame that drains them.
        while (here.from.try_receive()) { }
    }
    state.counters["wakes"] = wakes;
    // A handful: one while none is pending, not one a line.
    bench_goal::at_most(state, "100,000 lines woke the application", wakes, 10.0, " times");
}
BENCHMARK(LogLinesWakeTheApplicationAFewTimes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
