// The vault-wide search over a 10,000-note vault of generated prose (about
// 50 MB, on disk): single words found in about 1 % of the notes, in every
// note and in none, each against ripgrep spawned over the same files in the
// same run ("vs_rg" is ripgrep's best time over the search's best, each over
// several runs; argument 1 searches on one thread, 0 on every processor); a
// two-word query; a query that narrows the last answer; the first full
// change batch in bytes per second; and a batch over the unchanged vault.
// Goal: each search against ripgrep at least as fast as ripgrep.
#include "wendle_core/search/search.hpp"
#include "wendle_fs/disk.hpp"

#include <benchmark/benchmark.h>

#include "../goal.hpp"
#include "ripgrep.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace wendle_core::search;
using Clock = std::chrono::steady_clock;

constexpr int NOTES = 10'000;
constexpr int FOLDERS = 50;
constexpr size_t NOTE_BYTES = 5'000;
constexpr size_t MOST = 6;
/// In one note in a hundred, in every note, and in none.
constexpr char const* RARE = "quokka";
constexpr char const* EVERYWHERE = "meadow";
constexpr char const* NOWHERE = "zyzzyva";

/// Pseudo-words from syllables, so that the notes hold as many different
/// three-byte windows as prose does.
std::vector<std::string> vocabulary(std::mt19937& random)
{
    char const* const syllables[] = { "ka", "ter", "mon", "si", "lo", "ran", "de", "vel", "tu", "pa", "ri", "an", "co",
        "ble", "mis", "ne", "ga", "tor", "hu", "el", "bi", "sta", "or", "fen", "li", "qua", "dro", "pe", "us", "wa",
        "in", "to", "re", "es", "en", "th", "ing", "ly", "al", "ce" };
    std::vector<std::string> words = { "the", "of", "and", "a", "to", "in", "is", "that", "it", "was", "for", "on",
        "with", "as", "he", "she", "they", "be", "at", "by", "this", "had", "not", "but", "from", "or", "have" };
    while (words.size() < 4000) {
        std::string word;
        for (auto parts = 1 + random() % 4; parts > 0; --parts)
            word += syllables[random() % std::size(syllables)];
        words.push_back(std::move(word));
    }
    return words;
}

std::string note_text(int number, std::vector<std::string> const& words, std::mt19937& random)
{
    // Zipf-like: the first words come far more often than the last ones.
    std::uniform_real_distribution<double> unit(0, 1);
    auto const pick = [&]() -> std::string const& {
        auto index = static_cast<size_t>(std::pow(unit(random), 3) * static_cast<double>(words.size()));
        return words[std::min(index, words.size() - 1)];
    };
    std::string text = "# " + pick() + " " + pick() + "\n\n";
    size_t line = 0;
    while (text.size() < NOTE_BYTES) {
        auto const& word = pick();
        text += line == 0 ? std::string(1, static_cast<char>(std::toupper(word[0]))) + word.substr(1) : word;
        line += word.size() + 1;
        if (line > 300 && random() % 8 == 0) {
            text += ".\n\n";
            line = 0;
        } else {
            text += random() % 12 == 0 ? ", " : " ";
        }
    }
    text.insert(random() % text.size() / 2, std::string(" ") + EVERYWHERE + " ");
    if (number % 100 == 37)
        text += std::string("\nA ") + RARE + " was seen.\n";
    return text;
}

struct Vault {
    fs::path root;
    std::unique_ptr<wendle_fs::disk::DiskFs> disk;
    std::vector<fs::path> paths;
    size_t bytes = 0;
};

/// The vault's folder; never freed, so the removal at exit can still read it
/// after other statics are gone.
fs::path const* vault_root = nullptr;

Vault const& vault()
{
    static Vault const made = [] {
        char pattern[] = "/tmp/wendle-search-bench-XXXXXX";
        vault_root = new fs::path(::mkdtemp(pattern));
        std::atexit([] { fs::remove_all(*vault_root); });
        Vault out;
        out.root = *vault_root;
        std::mt19937 random(20240611);
        auto const words = vocabulary(random);
        for (int number = 0; number < NOTES; ++number) {
            auto const path = out.root / ("folder-" + std::to_string(number % FOLDERS))
                / ("note " + std::to_string(number) + ".md");
            fs::create_directories(path.parent_path());
            auto const text = note_text(number, words, random);
            std::ofstream(path, std::ios::binary) << text;
            out.bytes += text.size();
        }
        out.disk = std::make_unique<wendle_fs::disk::DiskFs>(out.root);
        auto const walk = wendle_core::vault::scan_in(*out.disk);
        for (auto const* node : wendle_core::vault::notes(walk.tree))
            out.paths.push_back(node->path);
        return out;
    }();
    return made;
}

/// The corpus of the vault, filled once.
Corpus& corpus()
{
    static Corpus filled = [] {
        Corpus corpus;
        corpus.apply(changes_in(*vault().disk, vault().paths, corpus.known()));
        return corpus;
    }();
    return filled;
}

void ripgrep(std::string const& word)
{
    wendle_bench::ripgrep(word, vault().root);
}

wendle_core::vault::Workers workers_for(benchmark::State const& state)
{
    // Argument 0 stands for every processor online.
    if (state.range(0) == 0)
        return {};
    return wendle_core::vault::Workers { static_cast<unsigned>(state.range(0)), nullptr };
}

void search(benchmark::State& state, std::string const& query, std::optional<std::string> const& against)
{
    auto& filled = corpus();
    size_t hits = 0;
    double best = 1e9;
    // The goal waits for a run long enough to tell (see goal.hpp).
    bench_goal::Fastest rounds;
    for (auto _ : state) {
        auto const start = Clock::now();
        // A fresh search each time, not a narrowing of the last one.
        filled.pointed_at_by({});
        auto found = filled.search_with(vault().root, query, MOST, workers_for(state));
        hits = found.size();
        benchmark::DoNotOptimize(found);
        double const took = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, took);
        rounds.add(took);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["remembered"] = static_cast<double>(filled.last() ? filled.last()->paths.size() : 0);
    if (against) {
        // Best against best: on a shared, busy machine the slowest runs say
        // more about the neighbours than about either program.
        auto const rg = wendle_bench::ripgrep_best(*against, vault().root);
        state.counters["best_ms"] = best * 1000;
        state.counters["rg_ms"] = rg * 1000;
        state.counters["vs_rg"] = rg / best;
        bench_goal::at_least(state, "ripgrep's time against the search's", rg / best, 1.0, "x");
    }
}

void search_rare(benchmark::State& state)
{
    search(state, RARE, RARE);
}

void search_everywhere(benchmark::State& state)
{
    search(state, EVERYWHERE, EVERYWHERE);
}

void search_nowhere(benchmark::State& state)
{
    search(state, NOWHERE, NOWHERE);
}

void search_two_words(benchmark::State& state)
{
    search(state, std::string(EVERYWHERE) + " " + RARE, std::nullopt);
}

void ripgrep_rare(benchmark::State& state)
{
    for (auto _ : state)
        ripgrep(RARE);
}

/// A query typed one letter further: the search looks only at the hits of
/// the shorter one, which is run untimed before each iteration.
void search_narrowed(benchmark::State& state, std::string const& before, std::string const& after)
{
    auto& filled = corpus();
    for (auto _ : state) {
        state.PauseTiming();
        filled.pointed_at_by({});
        (void)filled.search_with(vault().root, before, MOST);
        state.ResumeTiming();
        benchmark::DoNotOptimize(filled.search_with(vault().root, after, MOST));
    }
    state.counters["candidates"] = static_cast<double>(filled.last() ? filled.last()->paths.size() : 0);
}

void search_narrowed_everywhere(benchmark::State& state)
{
    search_narrowed(state, "meado", EVERYWHERE);
}

void search_narrowed_rare(benchmark::State& state)
{
    search_narrowed(state, "quokk", RARE);
}

void first_batch(benchmark::State& state)
{
    auto const& made = vault();
    for (auto _ : state) {
        Corpus fresh;
        benchmark::DoNotOptimize(fresh.apply(changes_in(*made.disk, made.paths, fresh.known())));
        // Freeing 50 MB of notes is no part of a batch.
        state.PauseTiming();
        {
            auto done = std::move(fresh);
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * made.bytes));
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void unchanged_batch(benchmark::State& state)
{
    auto const& made = vault();
    auto& filled = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(filled.apply(changes_in(*made.disk, made.paths, filled.known())));
    state.SetItemsProcessed(state.iterations() * NOTES);
}

} // namespace

BENCHMARK(search_rare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search_everywhere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search_nowhere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search_two_words)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ripgrep_rare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search_narrowed_everywhere)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search_narrowed_rare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(first_batch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unchanged_batch)->Unit(benchmark::kMillisecond)->UseRealTime();
