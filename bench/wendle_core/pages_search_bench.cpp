// The vault-wide search over the 38,430-page sample (or the folder that
// WENDLE_BENCH_VAULT names): a rare word, a common one and a pattern
// ("/\\bzst/", against ripgrep's "\\bzst"), on one thread
// (argument 1) and on every processor (0), each against ripgrep over the
// same files in the same run ("vs_rg" is ripgrep's best time over the
// search's best).

#include "pages_sample.hpp"
#include "wendle_core/search/search.hpp"
#include "wendle_fs/disk.hpp"

#include <benchmark/benchmark.h>

#include "ripgrep.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace wendle_core::search;
using Clock = std::chrono::steady_clock;

constexpr size_t MOST = 6;

struct Vault {
    fs::path root;
    std::unique_ptr<wendle_fs::disk::DiskFs> disk;
    std::vector<fs::path> paths;
};

/// The sample's folder, when one was made; never freed, so the removal at
/// exit can still read it after other statics are gone.
fs::path const* made_root = nullptr;

Vault const& vault()
{
    static Vault const made = [] {
        Vault out;
        if (auto given = wendle_bench::pages::given_vault()) {
            out.root = *given;
        } else {
            char pattern[] = "/tmp/wendle-pages-bench-XXXXXX";
            made_root = new fs::path(::mkdtemp(pattern));
            std::atexit([] { fs::remove_all(*made_root); });
            wendle_bench::pages::write_pages(*made_root);
            out.root = *made_root;
        }
        out.disk = std::make_unique<wendle_fs::disk::DiskFs>(out.root);
        auto const walk = wendle_core::vault::scan_in(*out.disk);
        for (auto const* node : wendle_core::vault::notes(walk.tree))
            out.paths.push_back(node->path);
        return out;
    }();
    return made;
}

Corpus& corpus()
{
    static Corpus filled = [] {
        Corpus corpus;
        corpus.apply(changes_in(*vault().disk, vault().paths, corpus.known()));
        return corpus;
    }();
    return filled;
}

wendle_core::vault::Workers workers_for(benchmark::State const& state)
{
    if (state.range(0) == 0)
        return {};
    return wendle_core::vault::Workers { static_cast<unsigned>(state.range(0)), nullptr };
}

/// Searches for `query` against ripgrep's search for `against`, taken as
/// `taken`.
void search(benchmark::State& state, std::string const& query, std::string const& against,
    wendle_bench::Taken taken = wendle_bench::Taken::Fixed)
{
    auto& filled = corpus();
    double best = 1e9;
    for (auto _ : state) {
        auto const start = Clock::now();
        // A fresh search each time, not a narrowing of the last one.
        filled.pointed_at_by({});
        benchmark::DoNotOptimize(filled.search_with(vault().root, query, MOST, workers_for(state)));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    double const rg = wendle_bench::ripgrep_best(against, vault().root, taken);
    state.counters["notes"] = static_cast<double>(filled.docs().size());
    state.counters["hits"] = static_cast<double>(filled.last() ? filled.last()->paths.size() : 0);
    state.counters["best_ms"] = best * 1000;
    state.counters["rg_ms"] = rg * 1000;
    state.counters["vs_rg"] = rg / best;
}

void pages_search_rare(benchmark::State& state)
{
    search(state, wendle_bench::pages::RARE, wendle_bench::pages::RARE);
}

void pages_search_common(benchmark::State& state)
{
    search(state, wendle_bench::pages::COMMON, wendle_bench::pages::COMMON);
}

/// A pattern holds no word to sieve on, only the literal it requires.
void pages_search_pattern(benchmark::State& state)
{
    std::string const pattern = std::string("\\b") + std::string(wendle_bench::pages::RARE).substr(0, 3);
    search(state, "/" + pattern + "/", pattern, wendle_bench::Taken::Pattern);
}

} // namespace

BENCHMARK(pages_search_rare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pages_search_common)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pages_search_pattern)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
