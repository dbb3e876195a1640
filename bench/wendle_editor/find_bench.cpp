// Find and replace over whole notes: replace all across a vault's worth of
// text, and the match list the find bar recomputes after every keystroke in
// the note while it is open.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "wendle_core/document/document.hpp"
#include "wendle_editor/find.hpp"
#include "wendle_editor/find_bar.hpp"

namespace {

using namespace wendle_editor::find;

/// Notes' worth of prose: headings, lists, links and some non-ASCII, the
/// searched word on roughly one line in five.
std::string notes(std::size_t bytes)
{
    static char const* const LINES[] = {
        "# Weekly review of the garden beds\n",
        "- Tomatoes along the south fence need staking before the wind picks up.\n",
        "Notes from the spring planting, with [[Seed list|links]] and `inline` bits.\n",
        "> Deep and rare beats shallow and often, said the old gardener.\n",
        "Résumé of the café meeting: naïve plans, élan, and a few Über ideas.\n",
        "1. Water in the morning; mulch after rain; check the compost heap.\n",
        "Привет — a line in another script, then plain ASCII to finish it off.\n",
    };
    std::string out;
    out.reserve(bytes + 128);
    std::uint32_t state = 6401;
    while (out.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        out += LINES[(state >> 16) % std::size(LINES)];
    }
    return out;
}

void replace_all(benchmark::State& state, char const* find, char const* replace, bool match_case, bool regex)
{
    std::string const text = notes(10u << 20);
    std::size_t replaced = 0;
    for (auto _ : state) {
        auto out = replaced_all(text, find, replace, match_case, regex);
        if (!out)
            state.SkipWithError(out.error().message().c_str());
        else
            replaced = out->second;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["replaced"] = static_cast<double>(replaced);
}

void BM_ReplacedAllLiteralMatchCase(benchmark::State& state)
{
    replace_all(state, "garden", "yard", true, false);
}
BENCHMARK(BM_ReplacedAllLiteralMatchCase)->Unit(benchmark::kMillisecond);

void BM_ReplacedAllCaseInsensitive(benchmark::State& state)
{
    replace_all(state, "garden", "yard", false, false);
}
BENCHMARK(BM_ReplacedAllCaseInsensitive)->Unit(benchmark::kMillisecond);

// Case ignored through the pattern itself, as any query that is not a
// plain ASCII literal is searched.
void BM_ReplacedAllCaseInsensitivePattern(benchmark::State& state)
{
    replace_all(state, "garde?n", "yard", false, true);
}
BENCHMARK(BM_ReplacedAllCaseInsensitivePattern)->Unit(benchmark::kMillisecond);

// Every word replaced with group expansion: the most matches a pattern gives.
void BM_ReplacedAllRegexGroups(benchmark::State& state)
{
    replace_all(state, "(\\w+) (the)", "$2 $1", false, true);
}
BENCHMARK(BM_ReplacedAllRegexGroups)->Unit(benchmark::kMillisecond);

/// The find bar's match computation on a note of state.range(0) lines, as
/// after a keystroke in the note: the text changed, the pattern did not.
void find_matches(benchmark::State& state, char const* query, bool match_case)
{
    std::string text;
    std::string const prose = notes(1u << 20);
    std::size_t lines = 0;
    for (std::size_t at = 0; lines < static_cast<std::size_t>(state.range(0)); ++lines) {
        std::size_t const end = prose.find('\n', at);
        text.append(prose, at, end + 1 - at);
        at = end + 1 == prose.size() ? 0 : end + 1;
    }
    wendle_core::document::Document document(text);
    Find find;
    find.query = query;
    find.match_case = match_case;
    (void)refresh(find, document);
    for (auto _ : state) {
        find.searched.reset();
        benchmark::DoNotOptimize(refresh(find, document));
    }
    state.counters["matches"] = static_cast<double>(find.matches.size());
    state.counters["compiled"] = static_cast<double>(find.compilations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_FindBarMatchesCommonWord(benchmark::State& state)
{
    find_matches(state, "the", false);
}
BENCHMARK(BM_FindBarMatchesCommonWord)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindBarMatchesRareWord(benchmark::State& state)
{
    find_matches(state, "compost", false);
}
BENCHMARK(BM_FindBarMatchesRareWord)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindBarMatchesMatchCase(benchmark::State& state)
{
    find_matches(state, "the", true);
}
BENCHMARK(BM_FindBarMatchesMatchCase)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
