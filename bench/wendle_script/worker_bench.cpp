// A plugin's script thread: starting one up to its `load` having run
// (should stay at 5 ms or less), "note.saved" events reaching a handler that
// does nothing (50,000 a second or more, `items_per_second`), and what the
// loop's accounting adds to a call on the script's own thread (`Handle`
// against `DeliverAlone`, the same message delivered without being timed or
// counted: 25 % at most; `CallAlone` is the bare call), a 3-key table
// emitted on the script's own channel and delivered (50,000 a second or
// more, and at most 1.5 times `Handle`), and a view of 1,000 rows of three
// texts rendered and answered (500 a second or more).
#include "../goal.hpp"
#include "rune/vm.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/script.hpp"
#include "wendle_script/values.hpp"
#include "wendle_script/worker.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace ev = wendle_plugin::events;
using namespace wendle_script;

constexpr char const* SCRIPT = R"(
use wendle::events;
pub fn load() {
    events::on("note.saved", |e| ());
    events::channel("c").on(|v| ());
    events::on("theme.changed", |e| Err("done"));
    Err("loaded")
}
pub fn emit() { events::channel("c").emit(#{ a: 1, b: "two", c: true }); }
pub fn rows(note) {
    let out = [];
    for i in 0..1000 { out.push(["a", "b", "c"]); }
    out
}
)";

/// A plugin folder that lives as long as the program.
struct Folder {
    fs::path dir;
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "wendle-worker-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fs::create_directories(dir / "plugin");
        std::ofstream(dir / "plugin" / "main.rn") << SCRIPT;
    }
    ~Folder() { fs::remove_all(dir); }

    Setup setup() const
    {
        auto manifest
            = wendle_plugin::manifest::Manifest::parse("id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\n"
                                                       "author = \"A\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n");
        if (!manifest)
            std::abort();
        // The benchmarks end their batches with a failure: no number of
        // them stops the script.
        Setup setup { .manifest = std::move(*manifest),
            .root = dir / "plugin",
            .gate = wendle_plugin::grants::Gate("a.b", "A", {}, {}, {}, {}),
            .store = dir / "plugin-data" / "store.toml",
            .vault = "/v",
            .sockets = std::nullopt,
            .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>() };
        setup.per_minute = std::numeric_limits<std::uint64_t>::max();
        return setup;
    }
};

Folder const& folder()
{
    static Folder const made;
    return made;
}

ToScript loaded()
{
    return to_script::Event { ev::Lifecycle { ev::Lifecycle::Loaded {} } };
}

/// Waits for the failure `text`, passing over everything else.
void until_failed(Script& script, std::string_view text)
{
    while (auto got = script.from_script().receive()) {
        if (auto const* failed = std::get_if<from_script::Failed>(&*got); failed && failed->text == text)
            return;
    }
    std::abort();
}

void StartUntilLoaded(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            Script script = Script::start(folder().setup(), [] {});
            script.send(loaded());
            until_failed(script, "load: loaded");
        });
    }
    bench_goal::at_most(state, "starting up to load took", fastest.ms(), 5.0, " ms");
}
BENCHMARK(StartUntilLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

void EventsToAHandlerThatDoesNothing(benchmark::State& state)
{
    Script script = Script::start(folder().setup(), [] {});
    script.send(loaded());
    until_failed(script, "load: loaded");
    constexpr int BATCH = 10'000;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            for (int i = 0; i < BATCH; ++i)
                script.send(to_script::Event { ev::NoteSaved { "/v/Projects/Plan.md" } });
            script.send(to_script::Event { ev::ThemeChanged { "t", false } });
            until_failed(script, "theme.changed: done");
        });
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
    bench_goal::at_least(state, "events at", BATCH / fastest.seconds(), 50'000.0, " a second");
}
BENCHMARK(EventsToAHandlerThatDoesNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The script compiled and its Host installed on this thread, with a
/// Runner over it.
struct Here {
    Setup setup = folder().setup();
    std::shared_ptr<SharedTime> time = std::make_shared<SharedTime>();
    wendle_shared::channel::Sender<FromScript> outbox { nullptr };
    wendle_shared::channel::Receiver<FromScript> from { nullptr };
    wendle_shared::channel::Receiver<ToScript> own { nullptr };
    std::unique_ptr<rune::Vm> vm;
    std::unique_ptr<worker::Runner> runner;
    rune::Value handler;

    Here()
    {
        auto compiled = compile(setup.root, setup.manifest, {});
        if (!compiled)
            std::abort();
        auto [sender, receiver] = wendle_shared::channel::make<FromScript>();
        outbox = std::move(sender);
        from = std::move(receiver);
        auto [answer_sender, answers] = wendle_shared::channel::make<Answered>();
        auto [inbox, to_script] = wendle_shared::channel::make<ToScript>();
        own = std::move(to_script);
        host::install(
            host::Host(host::Ends { outbox.clone(), [] {}, std::move(answers), std::move(inbox), time }, setup));
        vm = std::make_unique<rune::Vm>(compiled->context, compiled->unit);
        runner = std::make_unique<worker::Runner>(
            setup, *vm, outbox, [] {}, time, [] { return std::chrono::steady_clock::now(); });
        (void)runner->lifecycle(ev::Lifecycle { ev::Lifecycle::Loaded {} });
        handler = host::handlers_for("note.saved").at(0);
    }
    ~Here()
    {
        runner.reset();
        host::clear();
        vm.reset();
    }
};

void CallAlone(benchmark::State& state)
{
    Here here;
    ev::Event const event = ev::NoteSaved { "/v/Projects/Plan.md" };
    for (auto _ : state) {
        auto outcome = here.runner->call_with(
            here.handler, CALL_BUDGET, [&]() -> rune::Result<std::vector<rune::Value>, std::string> {
                auto value = values::event(event, here.runner->vault);
                if (!value)
                    return rune::fail(std::move(value).error());
                std::vector<rune::Value> out;
                out.push_back(std::move(*value));
                return out;
            });
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(CallAlone);

/// One "note.saved" made, then delivered as the loop does it, counted and
/// timed: the delivery alone goes into `into`.
void handle_one(Here& here, bench_goal::Fastest& into)
{
    ToScript message = to_script::Event { ev::NoteSaved { "/v/Projects/Plan.md" } };
    into.time([&] { benchmark::DoNotOptimize(here.runner->handle(std::move(message))); });
}

// The goals that compare two ways time a round of each in turn, so that
// both meet the machine as it is: runs made one after the other would
// compare the machine's moments as much as the ways.

void DeliverAlone(benchmark::State& state)
{
    Here here;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        ToScript message = to_script::Event { ev::NoteSaved { "/v/Projects/Plan.md" } };
        fastest.time(
            [&] { benchmark::DoNotOptimize(here.runner->deliver(std::get<to_script::Event>(message).event)); });
    }
}
BENCHMARK(DeliverAlone);

void Handle(benchmark::State& state)
{
    Here here;
    bench_goal::Fastest alone;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        handle_one(here, fastest);
        state.PauseTiming();
        ToScript message = to_script::Event { ev::NoteSaved { "/v/Projects/Plan.md" } };
        alone.time([&] { benchmark::DoNotOptimize(here.runner->deliver(std::get<to_script::Event>(message).event)); });
        state.ResumeTiming();
    }
    state.counters["x_deliver"] = fastest.seconds() / alone.seconds();
    bench_goal::at_most(
        state, "the accounting's share:", fastest.seconds() / alone.seconds(), 1.25, "x the bare delivery");
}
BENCHMARK(Handle);

/// One 3-key table emitted on the script's own channel and delivered to a
/// handler that does nothing: at most 1.5 times `Handle`.
void ChannelEmitAndDelivery(benchmark::State& state)
{
    Here here;
    rune::Value const emit = *here.vm->lookup_function("emit");
    bench_goal::Fastest handled;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            benchmark::DoNotOptimize(here.runner->call(emit, {}, CALL_BUDGET));
            std::optional<ToScript> message = here.own.try_receive();
            if (!message)
                std::abort();
            benchmark::DoNotOptimize(here.runner->handle(std::move(*message)));
        });
        state.PauseTiming();
        handle_one(here, handled);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    if (bench_goal::at_least(state, "tables at", 1.0 / fastest.seconds(), 50'000.0, " a second")) {
        state.counters["x_handle"] = fastest.seconds() / handled.seconds();
        bench_goal::at_most(state, "a table against Handle:", fastest.seconds() / handled.seconds(), 1.5, "x");
    }
}
BENCHMARK(ChannelEmitAndDelivery);

void RenderAThousandRows(benchmark::State& state)
{
    Here here;
    host::put(&host::Host::renderers, "panel/rows", *here.vm->lookup_function("rows"));
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            benchmark::DoNotOptimize(here.runner->render({ 1, "panel/rows", std::nullopt }));
            benchmark::DoNotOptimize(here.from.try_receive());
        });
    }
    state.SetItemsProcessed(state.iterations());
    bench_goal::at_least(state, "views at", 1.0 / fastest.seconds(), 500.0, " a second");
}
BENCHMARK(RenderAThousandRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
