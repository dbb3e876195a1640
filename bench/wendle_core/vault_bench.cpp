// The note index's refresh of a 10,000-note vault, in memory and on disk, on
// one thread against all readers, and the two paired in one run against the
// goal of eight readers refreshing at least six times as fast as one, with
// what eight busy threads cost on this machine beside it; a second refresh of the unchanged vault and a background
// rescan of it, each on one thread against all readers; taking the index back from its saved bytes; and link resolution
// over the same vault's tree.
#include "../goal.hpp"
#include "vault_sample.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/rescan.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_idx/container.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wendle_core::vault;

using wendle_bench::vault::contents;
using wendle_bench::vault::FOLDERS;
using wendle_bench::vault::mem_vault;
using wendle_bench::vault::NOTES;

/// The disk vault's folder; never freed, so the removal at exit can still
/// read it after other statics are gone.
fs::path const* disk_root = nullptr;

std::shared_ptr<wendle_fs::Fs> const& disk_vault()
{
    static std::shared_ptr<wendle_fs::Fs> const vault = [] {
        char pattern[] = "/tmp/wendle-vault-bench-XXXXXX";
        disk_root = new fs::path(::mkdtemp(pattern));
        std::atexit([] { fs::remove_all(*disk_root); });
        for (auto const& [path, text] : contents().files) {
            fs::create_directories((*disk_root / path).parent_path());
            std::ofstream(*disk_root / path, std::ios::binary) << text;
        }
        return std::make_shared<wendle_fs::disk::DiskFs>(*disk_root);
    }();
    return vault;
}

Workers workers_for(benchmark::State const& state)
{
    // Argument 0 stands for every processor online.
    if (state.range(0) == 0)
        return {};
    return Workers { static_cast<unsigned>(state.range(0)), nullptr };
}

void refresh_from_empty(benchmark::State& state, wendle_fs::Fs const& vault)
{
    auto tree = scan_in(vault).tree;
    auto workers = workers_for(state);
    for (auto _ : state) {
        NoteIndex index;
        benchmark::DoNotOptimize(index.refresh_in(vault, tree, workers));
        // Taking 10,000 notes down is no part of a refresh: the index is
        // moved out and freed with the clock stopped.
        state.PauseTiming();
        {
            auto done = std::move(index);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void refresh_mem(benchmark::State& state)
{
    refresh_from_empty(state, *mem_vault());
}

void refresh_disk(benchmark::State& state)
{
    refresh_from_empty(state, *disk_vault());
}

/// The process's processor time so far, every thread's, in seconds.
double process_seconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// What reading one note's facts again and again costs on `threads`
/// threads at once, as often as one thread alone times the threads, each
/// taking the next read as the refresh's readers do: the same small work in
/// every thread's own cache, sharing nothing, so what eight such threads
/// lose against one is the machine's (its clock slowing with more cores
/// busy, cores taken by other work), not the index's.
struct SameNote {
    double wall_ms = 0;
    double cpu_ms = 0;
};

SameNote same_note(unsigned threads)
{
    constexpr size_t REPEATS = 1000;
    auto const text = wendle_bench::vault::note_text(1);
    std::vector<double> spent(threads);
    std::atomic<size_t> next { 0 };
    size_t const reads = REPEATS * threads;
    auto const body = [&](unsigned thread) {
        timespec start {};
        timespec end {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        while (next.fetch_add(1, std::memory_order_relaxed) < reads)
            benchmark::DoNotOptimize(NoteMeta::from_text_with(text, std::nullopt));
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        spent[thread] = static_cast<double>(end.tv_sec - start.tv_sec) * 1e3
            + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-6;
    };
    auto const start = std::chrono::steady_clock::now();
    std::vector<std::thread> others;
    for (unsigned thread = 1; thread < threads; ++thread)
        others.emplace_back(body, thread);
    body(0);
    for (auto& other : others)
        other.join();
    SameNote same;
    same.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (double each : spent)
        same.cpu_ms += each;
    return same;
}

/// A first refresh on one reader and on eight, taken in turn so that both
/// meet the same load on the machine: the medians' ratio is held against the
/// goal of six, and the processor time every thread spent, against one
/// reader's, shows what the threads cost beyond the reading itself. Beside
/// them, taken in the same turns, what the machine allows: the same note
/// read over and over on eight threads against one.
void refresh_threads_goal(benchmark::State& state, wendle_fs::Fs const& vault)
{
    // With the walk's facts of each note, as the application's first
    // refresh has them.
    auto const walk = scan_in(vault);
    auto const& tree = walk.tree;
    Workers const one { 1, nullptr };
    Workers const eight { MAX_READERS, nullptr };
    std::vector<double> wall_one;
    std::vector<double> wall_eight;
    std::vector<double> cpu_one;
    std::vector<double> cpu_eight;
    std::vector<double> machine_speedup;
    std::vector<double> machine_inflation;
    auto const timed = [&](Workers const& workers, std::vector<double>& wall, std::vector<double>& cpu) {
        NoteIndex index;
        double const cpu_start = process_seconds();
        auto const start = std::chrono::steady_clock::now();
        auto const stored = index.refresh_in(vault, tree, workers, walk.note_facts);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back((process_seconds() - cpu_start) * 1e3);
        if (!stored || *stored != static_cast<size_t>(NOTES))
            state.SkipWithError("the refresh didn't read every note");
    };
    for (auto _ : state) {
        timed(one, wall_one, cpu_one);
        timed(eight, wall_eight, cpu_eight);
        auto const alone = same_note(1);
        auto const together = same_note(MAX_READERS);
        machine_speedup.push_back(MAX_READERS * alone.wall_ms / together.wall_ms);
        machine_inflation.push_back(together.cpu_ms / (alone.cpu_ms * MAX_READERS));
    }
    double const one_ms = median(wall_one);
    double const eight_ms = median(wall_eight);
    double const inflation = median(cpu_eight) / median(cpu_one);
    state.counters["one_ms"] = one_ms;
    state.counters["eight_ms"] = eight_ms;
    state.counters["ratio"] = one_ms / eight_ms;
    state.counters["cpu_one_ms"] = median(cpu_one);
    state.counters["cpu_eight_ms"] = median(cpu_eight);
    state.counters["cpu_inflation"] = inflation;
    double const ceiling = median(machine_speedup);
    state.counters["machine_speedup"] = ceiling;
    state.counters["machine_inflation"] = median(machine_inflation);
    bench_goal::at_least(state,
        "a first refresh on eight readers (" + bench_goal::shown(eight_ms) + " ms, processor time "
            + bench_goal::shown(inflation) + "x one reader's; eight threads of one note's reading go "
            + bench_goal::shown(ceiling) + "x as fast as one on this machine now), times as fast as on one ("
            + bench_goal::shown(one_ms) + " ms):",
        one_ms / eight_ms, 6.0, "x");
}

void refresh_threads_goal_mem(benchmark::State& state)
{
    refresh_threads_goal(state, *mem_vault());
}

void refresh_threads_goal_disk(benchmark::State& state)
{
    refresh_threads_goal(state, *disk_vault());
}

void refresh_unchanged(benchmark::State& state, wendle_fs::Fs const& vault)
{
    auto tree = scan_in(vault).tree;
    auto workers = workers_for(state);
    NoteIndex index;
    (void)index.refresh_in(vault, tree, workers);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.refresh_in(vault, tree, workers));
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void refresh_unchanged_mem(benchmark::State& state)
{
    refresh_unchanged(state, *mem_vault());
}

void refresh_unchanged_disk(benchmark::State& state)
{
    refresh_unchanged(state, *disk_vault());
}

/// The background rescan a window runs when the vault changed outside it,
/// over the unchanged vault: the walk, every note's stamp against the
/// index's, and nothing to read. On one thread and on every processor.
void rescan_unchanged(benchmark::State& state, wendle_fs::Fs const& vault)
{
    auto workers = workers_for(state);
    NoteIndex index;
    (void)index.refresh_in(vault, scan_in(vault).tree, Workers { 1, nullptr });
    auto const known = index.stamps();
    for (auto _ : state) {
        auto rescan = Rescan::run_in(vault, known, workers);
        if (!rescan || !rescan->metas.empty())
            state.SkipWithError("the unchanged vault read notes again");
        benchmark::DoNotOptimize(rescan);
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void rescan_unchanged_mem(benchmark::State& state)
{
    rescan_unchanged(state, *mem_vault());
}

void rescan_unchanged_disk(benchmark::State& state)
{
    rescan_unchanged(state, *disk_vault());
}

/// The notes of a saved index read back, as every start with one does
/// before the walk is compared against it.
void take_saved(benchmark::State& state)
{
    auto const& vault = *mem_vault();
    NoteIndex saved;
    (void)saved.refresh_in(vault, scan_in(vault).tree, Workers {});
    wendle_idx::Container container;
    container.key = "bench";
    container.sections.push_back(saved.notes_section());
    auto const file = std::move(container).finish().file;
    auto const reading = wendle_idx::Reading::open({ file.data(), file.size() }, "bench");
    if (!reading) {
        state.SkipWithError("the saved index doesn't open");
        return;
    }
    for (auto _ : state) {
        NoteIndex index;
        index.take_from(*reading);
        benchmark::DoNotOptimize(index);
        state.PauseTiming();
        {
            auto done = std::move(index);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void resolve(benchmark::State& state)
{
    auto const& vault = *mem_vault();
    Resolver resolver(vault.root(), scan_in(vault).tree);
    std::mt19937 random(7);
    std::vector<std::pair<fs::path, std::string>> links;
    for (int index = 0; index < 1024; ++index) {
        int number = static_cast<int>(random() % NOTES);
        auto folder = vault.root() / ("folder-" + std::to_string(random() % FOLDERS));
        switch (index % 4) {
        case 0: // beside the note or by name
            links.emplace_back(folder, "note-" + std::to_string(number));
            break;
        case 1: // by vault path, other letter case
            links.emplace_back(
                folder, "FOLDER-" + std::to_string(number % FOLDERS) + "/Note-" + std::to_string(number));
            break;
        case 2: // with alias and heading
            links.emplace_back(folder, "note-" + std::to_string(number) + ".md#Part|shown");
            break;
        default: // missing
            links.emplace_back(folder, "no such note " + std::to_string(number));
        }
    }
    size_t next = 0;
    for (auto _ : state) {
        auto const& [folder, link] = links[next++ & 1023];
        benchmark::DoNotOptimize(resolver.resolve_in(folder, link));
    }
    state.SetItemsProcessed(state.iterations());
}

/// A vault that is one chain of folders "d/d/d/…" with a note at the
/// bottom, listed without storing the chain: the walk alone is timed.
class ChainFs final : public wendle_fs::Fs {
public:
    explicit ChainFs(size_t depth)
        : m_depth(depth)
    {
    }

    fs::path const& root() const override { return m_root; }
    bool shared() const override { return false; }
    std::optional<wendle_fs::Watched> watched() const override { return std::nullopt; }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const&) const override
    {
        return refused();
    }
    wendle_shared::Result<std::string> read(wendle_fs::VPath const&) const override { return refused(); }
    wendle_shared::Result<void> write(wendle_fs::VPath const&, std::string_view) override { return refused(); }
    wendle_shared::Result<void> create_new(wendle_fs::VPath const&, std::string_view) override { return refused(); }
    wendle_shared::Result<void> append(wendle_fs::VPath const&, std::string_view) override { return refused(); }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        size_t const depth = folder ? std::ranges::count(folder->text(), '/') + 1 : 0;
        if (depth < m_depth)
            return std::vector<wendle_fs::DirEntry> { { "d", true, false } };
        return std::vector<wendle_fs::DirEntry> { { "n.md", false, false } };
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const&) const override { return refused(); }
    wendle_shared::Result<void> create_dir(wendle_fs::VPath const&) override { return refused(); }
    wendle_shared::Result<void> create_dir_all(wendle_fs::VPath const&) override { return refused(); }
    wendle_shared::Result<void> rename(wendle_fs::VPath const&, wendle_fs::VPath const&) override { return refused(); }
    wendle_shared::Result<void> remove(wendle_fs::VPath const&) override { return refused(); }
    std::optional<fs::path> real_path(wendle_fs::VPath const&) const override { return std::nullopt; }

private:
    static tl::unexpected<wendle_shared::Error> refused()
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported, "not in the benchmark");
    }

    size_t m_depth;
    fs::path m_root = "/chain";
};

/// The sidebar's walk of a vault holding one note very deep: the argument is
/// the depth of the chain of folders above it.
void scan_deep_chain(benchmark::State& state)
{
    ChainFs const chain(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scan_in(chain));
}

} // namespace

BENCHMARK(scan_deep_chain)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_mem)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refresh_disk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refresh_threads_goal_mem)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refresh_threads_goal_disk)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refresh_unchanged_mem)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refresh_unchanged_disk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rescan_unchanged_mem)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rescan_unchanged_disk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(take_saved)->Unit(benchmark::kMillisecond);
BENCHMARK(resolve);

BENCHMARK_MAIN();
