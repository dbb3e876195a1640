// `live_sync` as the application calls it every frame for each open note of
// a remote vault: with nothing new it only looks the note up (at most
// 10 µs on a 100 KB note); with one character someone else typed it imports
// and diffs (at most 1 ms on 100 KB, and a note four times as long at most
// 4.5 times that: the diff skips the common start and end).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "../goal.hpp"
#include "bench_vault.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_remote/page.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_remote::remote;
namespace proto = wendle_remote::proto;
using wendle_fs::path::VPath;

// An open vault holding one note of `size` bytes, open live.
struct LiveNote {
    fs::path dir;
    std::unique_ptr<RemoteFs> vault;
    std::string text;

    explicit LiveNote(size_t size)
    {
        std::random_device seed;
        dir = fs::temp_directory_path() / fmt::format("wendle-live-bench-{:x}", seed());
        fs::create_directories(dir / "vault");
        std::mt19937 random(7);
        while (text.size() < size) {
            text += "word";
            text += static_cast<char>('a' + random() % 26);
            text += random() % 12 == 0 ? '\n' : ' ';
        }
        std::ofstream(dir / "vault" / "plan.md", std::ios::binary) << text;
        vault = bench_vault::open_at(dir, bench_vault::still());
        Inner& inner = *vault->inner();
        {
            std::lock_guard held(inner.state_lock);
            Local note;
            note.name = "plan.md";
            note.kind = proto::Kind::Page;
            note.on_server = true;
            inner.state.nodes["p1"] = note;
            inner.loaded(inner.state, "p1").set_text(text);
            Inner::reindex(inner.state);
        }
        vault->live_open(*VPath::parse("plan.md"));
    }
    ~LiveNote()
    {
        vault.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void live_sync_nothing_new(benchmark::State& state)
{
    LiveNote note(static_cast<size_t>(state.range(0)));
    VPath const path = *VPath::parse("plan.md");
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(note.vault->live_sync(path, std::nullopt)); });
    bench_goal::at_most(state, "a look with nothing new took", fastest.us(), 10.0, " us");
}

/// The fastest import on 100 KB, for the longer note's goal.
double received_100k = 0.0;
BENCHMARK(live_sync_nothing_new)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void live_sync_one_received(benchmark::State& state)
{
    LiveNote note(static_cast<size_t>(state.range(0)));
    VPath const path = *VPath::parse("plan.md");
    Inner& inner = *note.vault->inner();
    std::string snapshot;
    {
        std::lock_guard held(inner.state_lock);
        snapshot = inner.loaded(inner.state, "p1").snapshot().value();
    }
    auto other = wendle_remote::page::Page::from_bytes(snapshot).value();
    // One character typed by someone else in the middle, each round anew.
    std::vector<std::string> updates;
    for (int i = 0; i < 4096; ++i) {
        std::string const before = other.version();
        std::string text = other.text();
        text.insert(text.size() / 2, 1, static_cast<char>('a' + i % 26));
        other.set_text(text);
        updates.push_back(other.since(before));
    }
    size_t next = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        if (next == updates.size()) {
            state.SkipWithError("ran out of prepared updates");
            break;
        }
        {
            std::lock_guard held(inner.state_lock);
            inner.state.live.at("p1").received.push_back(updates[next++]);
        }
        bool one = false;
        fastest.time([&] {
            auto synced = note.vault->live_sync(path, std::nullopt);
            one = synced && synced->edits.size() == 1;
        });
        if (!one) {
            state.SkipWithError("one character gave other than one edit");
            break;
        }
    }
    if (state.range(0) == 100'000) {
        received_100k = fastest.seconds();
        bench_goal::at_most(state, "one character on 100 KB took", fastest.ms(), 1.0, " ms");
    } else if (received_100k > 0.0) {
        state.counters["x_100k"] = fastest.seconds() / received_100k;
        bench_goal::at_most(state, "400 KB against 100 KB:", fastest.seconds() / received_100k, 4.5, "x");
    }
}
BENCHMARK(live_sync_one_received)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
