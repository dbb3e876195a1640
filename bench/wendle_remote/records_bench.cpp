// An open remote vault with many node records, as the window and the sync
// threads meet it:
// - what the window asks each frame (`state`, `kept`, `taken_in` and one
//   `coming` that finds nothing): at most 2 ms together on 50,000 records,
//   and 100,000 at most 2.2 times that;
// - a push pass that finds 10 records waiting among 20,000: at most 5 ms
//   (the server is unreachable, so the pass ends at its first send: the
//   time is the choosing under the lock and one refused connection);
// - saving with 10 pages changed among 20,000 records: at most 20 ms of it
//   under the lock, and four times the records at most five times that
//   (the whole save, and the part made under the lock alone);
// - a synced write of a 200 KB note with one line changed, at most 3 times
//   a plain disk write of the same bytes;
// - removing a folder of 10,000 of 20,000 records: at most 20 ms.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <fmt/format.h>

#include "../goal.hpp"
#include "bench_vault.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_remote/page.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_remote::remote;
namespace proto = wendle_remote::proto;
using wendle_fs::path::VPath;

// A vault whose records are made in memory: `folders` folders of notes and
// pictures on the server, none waiting. The threads are there but don't
// loop; the benchmarks run the steps themselves.
struct Records {
    fs::path dir;
    std::unique_ptr<RemoteFs> vault;

    explicit Records(size_t count, size_t folders = 100)
    {
        std::random_device seed;
        dir = fs::temp_directory_path() / fmt::format("wendle-records-bench-{:x}", seed());
        fs::create_directories(dir / "vault");
        vault = bench_vault::open_at(dir, bench_vault::still());
        Inner& inner = *vault->inner();
        std::lock_guard held(inner.state_lock);
        State& st = inner.state;
        for (size_t f = 0; f < folders; ++f) {
            Local folder;
            folder.name = fmt::format("folder {}", f);
            folder.on_server = true;
            st.nodes[fmt::format("f{:06}", f)] = folder;
        }
        for (size_t i = 0; st.nodes.size() < count; ++i) {
            Local item;
            item.parent = fmt::format("f{:06}", i % folders);
            item.on_server = true;
            if (i % 5 == 4) {
                item.name = fmt::format("picture {}.png", i);
                item.kind = proto::Kind::File;
                item.hash = fmt::format("{:064x}", i);
                item.size = std::pair<uint32_t, uint32_t> { 640, 480 };
            } else {
                item.name = fmt::format("note {}.md", i);
                item.kind = proto::Kind::Page;
                item.pushed = "v";
            }
            st.nodes[fmt::format("n{:08}", i)] = std::move(item);
        }
        Inner::reindex(st);
        st.dirty = false;
    }
    ~Records()
    {
        vault.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Inner& inner() { return *vault->inner(); }
};

/// The calling thread's processor time in seconds.
double thread_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Each run's fastest round by its name, for the goals that compare two.
std::map<std::string, double> fastest_of;

/// The goal of a larger run at most `most` times the smaller one's, when
/// the smaller one ran.
void against(benchmark::State& state, std::string const& larger, std::string const& smaller, double most)
{
    auto const small = fastest_of.find(smaller);
    if (small == fastest_of.end() || !fastest_of.contains(larger))
        return;
    double const times = fastest_of[larger] / small->second;
    state.counters["x_smaller"] = times;
    bench_goal::at_most(state, larger + " against " + smaller + ":", times, most, "x");
}

void frame_status(benchmark::State& state)
{
    Records records(static_cast<size_t>(state.range(0)));
    wendle_fs::Synced& synced = *records.vault->as_synced();
    auto const ask = [&] {
        benchmark::DoNotOptimize(synced.state());
        benchmark::DoNotOptimize(synced.kept());
        benchmark::DoNotOptimize(synced.taken_in());
        benchmark::DoNotOptimize(synced.coming("./attachments/not here.png"));
    };
    // The first frame after the records changed works the answers out once;
    // the frames after it, timed here, ask what was worked out. Asked once
    // first, so that a short run's only round isn't that first one.
    ask();
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time(ask);
    fastest_of["frame " + std::to_string(state.range(0))] = fastest.seconds();
    if (state.range(0) == 50'000)
        bench_goal::at_most(state, "a frame's questions on 50,000 records took", fastest.ms(), 2.0, " ms");
    else
        against(state, "frame 100000", "frame 50000", 2.2);
}
BENCHMARK(frame_status)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void push_pass_choosing(benchmark::State& state)
{
    Records records(20'000);
    Inner& inner = records.inner();
    {
        std::lock_guard held(inner.state_lock);
        size_t marked = 0;
        for (auto& [id, record] : inner.state.nodes) {
            if (record.kind == proto::Kind::Page && ++marked % 1000 == 0)
                record.edited = true;
        }
    }
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(inner.push_once()); });
    bench_goal::at_most(state, "a push pass took", fastest.ms(), 5.0, " ms");
}
BENCHMARK(push_pass_choosing)->Unit(benchmark::kMillisecond);

void persist_ten_pages(benchmark::State& state)
{
    Records records(static_cast<size_t>(state.range(0)));
    Inner& inner = records.inner();
    std::vector<std::string> pages;
    {
        std::lock_guard held(inner.state_lock);
        for (auto const& [id, record] : inner.state.nodes)
            if (record.kind == proto::Kind::Page && pages.size() < 10)
                pages.push_back(id);
    }
    size_t round = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard held(inner.state_lock);
            for (std::string const& id : pages)
                (void)inner.loaded(inner.state, id).set_text(fmt::format("round {}\n", round));
            inner.state.dirty = true;
        }
        ++round;
        state.ResumeTiming();
        fastest.time([&] { inner.persist(false); });
    }
    fastest_of["save " + std::to_string(state.range(0))] = fastest.seconds();
    if (state.range(0) == 80'000)
        against(state, "save 80000", "save 20000", 5.0);
}
BENCHMARK(persist_ten_pages)->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

// The part of a save made under the lock: the ten changed pages' snapshots
// and the records' JSON (the files are written after it is let go).
void persist_under_the_lock(benchmark::State& state)
{
    Records records(static_cast<size_t>(state.range(0)));
    Inner& inner = records.inner();
    std::lock_guard held(inner.state_lock);
    std::vector<std::string> pages;
    for (auto const& [id, record] : inner.state.nodes)
        if (record.kind == proto::Kind::Page && pages.size() < 10)
            pages.push_back(id);
    for (std::string const& id : pages)
        (void)inner.loaded(inner.state, id).set_text("changed\n");
    auto const save = [&] {
        for (std::string const& id : pages)
            benchmark::DoNotOptimize(inner.loaded(inner.state, id).snapshot());
        benchmark::DoNotOptimize(Saved::write(inner.state.seq, inner.state.role, inner.state.nodes));
    };
    // The first save after the records were made maps its text's pages
    // afresh and meets the allocator's leftovers of making the records, at a
    // cost that grows faster than their number: a short run's only round
    // would be that one. A session's saves, timed here, come after it.
    save();
    // On the thread's processor clock: the goal is about the save's work,
    // not about the moments a busy machine gives the thread to others.
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        double const start = thread_seconds();
        save();
        fastest.add(thread_seconds() - start);
    }
    fastest_of["lock " + std::to_string(state.range(0))] = fastest.seconds();
    if (state.range(0) == 20'000)
        bench_goal::at_most(state, "the save under the lock took", fastest.ms(), 20.0, " ms");
    else
        against(state, "lock 80000", "lock 20000", 5.0);
}
BENCHMARK(persist_under_the_lock)->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

std::string note_text(size_t size)
{
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size) {
        text += "word";
        text += static_cast<char>('a' + random() % 26);
        text += random() % 12 == 0 ? '\n' : ' ';
    }
    return text;
}

// Two versions of a note that differ in one line, written in turn.
void write_one_line_changed(benchmark::State& state, bool synced)
{
    Records records(10);
    std::string const text = note_text(200'000);
    std::string changed = text;
    changed.replace(changed.size() / 2, 4, "WORD");
    VPath const path = *VPath::parse("plan.md");
    fs::create_directories(records.dir / "plain");
    wendle_fs::disk::DiskFs disk(records.dir / "plain");
    wendle_fs::Fs& into = synced ? static_cast<wendle_fs::Fs&>(*records.vault) : disk;
    if (!into.write(path, text)) {
        state.SkipWithError("the first write failed");
        return;
    }
    bool flip = false;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        flip = !flip;
        bool wrote = false;
        fastest.time([&] { wrote = static_cast<bool>(into.write(path, flip ? changed : text)); });
        if (!wrote) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    // The synced write runs first; the plain disk write of the same bytes
    // after it carries the goal.
    fastest_of[synced ? "synced write" : "disk write"] = fastest.seconds();
    if (!synced)
        against(state, "synced write", "disk write", 3.0);
}
BENCHMARK_CAPTURE(write_one_line_changed, synced, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(write_one_line_changed, disk, false)->Unit(benchmark::kMicrosecond);

void remove_half(benchmark::State& state)
{
    // Two folders: the first holds half the records.
    Records records(20'000, 2);
    Inner& inner = records.inner();
    std::map<std::string, Local> const before = [&] {
        std::lock_guard held(inner.state_lock);
        return inner.state.nodes;
    }();
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard held(inner.state_lock);
            inner.state.nodes = before;
            Inner::reindex(inner.state);
        }
        state.ResumeTiming();
        fastest.time([&] {
            std::lock_guard held(inner.state_lock);
            inner.record_remove_id(inner.state, "f000000");
        });
    }
    bench_goal::at_most(state, "removing 10,000 records took", fastest.ms(), 20.0, " ms");
}
BENCHMARK(remove_half)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
