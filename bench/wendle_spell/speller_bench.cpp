// The speller's two costs in a frame: the verdicts of every visible word
// (2,000 already decided words must take at most 100 µs in all and
// allocate nothing) and one settled batch of 400 words against the installed
// en_US dictionary (at most 3 ms).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../goal.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_spell/speller.hpp"
#include "wendle_spell/system_linux.hpp"

namespace {

std::vector<std::string> words(std::size_t count)
{
    // Real words and misspelt ones, as a note holds them.
    constexpr std::string_view SAMPLES[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "recieve",
        "wrold", "notes", "folder", "window", "Thsi", "markdown", "editor" };
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(std::string(SAMPLES[i % std::size(SAMPLES)]) + (i < std::size(SAMPLES) ? "" : std::to_string(i)));
    return out;
}

std::unique_ptr<wendle_spell::Speller> english()
{
    auto made = wendle_spell::system::make_from({ "/usr/share/hunspell" }, "en_US", std::nullopt);
    auto* dictionary = std::get_if<std::unique_ptr<wendle_spell::Dictionary>>(&made);
    if (!dictionary)
        return nullptr;
    return wendle_spell::Speller::with(wendle_spell::Source { wendle_spell::Source::Ready { std::move(*dictionary) } });
}

void BM_VerdictsOfDecidedWords(benchmark::State& state)
{
    auto speller = english();
    if (!speller) {
        state.SkipWithError("the en_US dictionary isn't installed (hunspell-en-us)");
        return;
    }
    // The user's own words are asked first, as in every real run.
    speller->own_words({ "wendle", "markdown", "backlinks" });
    std::vector<std::string> const list = words(2000);
    for (std::string const& word : list)
        (void)speller->verdict(word);
    while (speller->queued() > 0)
        (void)speller->settle();
    std::uint64_t allocations = 0;
    std::uint64_t rounds = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        std::uint64_t const before = wendle_perf::ALLOCATED.count;
        fastest.time([&] {
            for (std::string const& word : list)
                benchmark::DoNotOptimize(speller->verdict(word));
        });
        allocations += wendle_perf::ALLOCATED.count - before;
        ++rounds;
    }
    state.counters["allocs_per_2000"] = static_cast<double>(allocations) / static_cast<double>(rounds);
    if (bench_goal::at_most(state, "2,000 verdicts took", fastest.us(), 100.0, " us"))
        bench_goal::at_most(state, "2,000 verdicts allocated", static_cast<double>(allocations), 0.0, " times");
}
BENCHMARK(BM_VerdictsOfDecidedWords)->Unit(benchmark::kMicrosecond);

void BM_SettleOneBatch(benchmark::State& state)
{
    auto speller = english();
    if (!speller) {
        state.SkipWithError("the en_US dictionary isn't installed (hunspell-en-us)");
        return;
    }
    // The dictionary's own words, one in ten with two letters swapped as a
    // typing slip would: new words every round, so each batch goes to the
    // dictionary.
    std::vector<std::string> listed;
    {
        std::ifstream in("/usr/share/hunspell/en_US.dic");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::string word = line.substr(0, line.find('/'));
            if (word.size() < 3)
                continue;
            if (listed.size() % 10 == 0)
                std::swap(word[1], word[2]);
            listed.push_back(std::move(word));
        }
    }
    std::size_t next = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 400; ++i)
            (void)speller->verdict(listed[next++ % listed.size()]);
        state.ResumeTiming();
        fastest.time([&] { benchmark::DoNotOptimize(speller->settle()); });
    }
    bench_goal::at_most(state, "a batch of 400 words took", fastest.ms(), 3.0, " ms");
}
// Each round takes new words of the list, which the rounds never run through.
BENCHMARK(BM_SettleOneBatch)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
