/*
 * Times parsing template text, filling a parsed template, and reading the date out of a daily
 * note's path. The parse benchmarks differ only in their input: each repeats a short piece of text
 * as often as its argument says and hands the result to one shared loop, which reports bytes per
 * second. Filling parses its template once beforehand, so its time holds no parsing.
 */
#include "wendle_core/daily.hpp"
#include "wendle_core/templates/template.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace templates = wendle_core::templates;

namespace {

// A meeting-notes template: front matter, fields, questions, dates and a caret.
std::string const TYPICAL = "---\ntags: meeting\n---\n# {{title}}\n\nDate: <% tp.date.now('dddd, D MMMM YYYY') %>\n"
                            "Project: <% tp.system.suggester(['Alpha', 'Beta'], ['alpha', 'beta']) %>\n"
                            "Owner: <% tp.system.prompt('Owner', 'me') %>\n\n## Notes\n<% tp.file.cursor() %>\n\n"
                            "Next: <% tp.date.weekday('YYYY-MM-DD', 8) %> ({{date:ddd}})\n";

std::string repeated(std::string const& piece, int64_t times)
{
    std::string out;
    // The final length is known, so appending never has to grow the string.
    out.reserve(piece.size() * static_cast<size_t>(times));
    for (int64_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

void run_parse(benchmark::State& state, std::string const& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(templates::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void parse_typical(benchmark::State& state)
{
    run_parse(state, repeated(TYPICAL, state.range(0)));
}

// Hostile inputs: every "<%" fails to be a call, each for another reason,
// and each would cost a scan to the end of the text if searched afresh.
void parse_unclosed_calls(benchmark::State& state)
{
    // No call is ever closed: argument 16 gives 8,192 openings and not one "%>".
    run_parse(state, repeated("<% tp.a(", state.range(0) * 512));
}

void parse_calls_closed_at_the_end(benchmark::State& state)
{
    // The only "%>" stands at the very end, behind all the openings.
    run_parse(state, repeated("<% tp.a(1, ", state.range(0) * 512) + "%>");
}

void parse_quoted_calls_closed_at_the_end(benchmark::State& state)
{
    // A piece holds two openings, hence 256 here for the same 512. The quotes interleave: a string
    // opened by the single quote runs on to the single quote of the next piece, across the opening
    // and the double quote between them.
    run_parse(state, repeated("<% tp.a('x<% tp.a(\"y", state.range(0) * 256) + "%>");
}

void parse_unclosed_fields(benchmark::State& state)
{
    run_parse(state, repeated("{{ x ", state.range(0) * 1024));
}

void parse_deep_lists(benchmark::State& state)
{
    // Each call has its own "%>", but its 200 brackets stay open; argument 16 gives 256 calls and
    // 51,200 brackets.
    run_parse(state, repeated("<% tp.a(" + std::string(200, '[') + " %>", state.range(0) * 16));
}

// The arguments are 1, 4 and 16. A parser in linear time keeps about the same bytes per second
// across them, while a quadratic one would lose about three quarters at each step.
BENCHMARK(parse_typical)->RangeMultiplier(4)->Range(1, 16);
BENCHMARK(parse_unclosed_calls)->RangeMultiplier(4)->Range(1, 16);
BENCHMARK(parse_calls_closed_at_the_end)->RangeMultiplier(4)->Range(1, 16);
BENCHMARK(parse_quoted_calls_closed_at_the_end)->RangeMultiplier(4)->Range(1, 16);
BENCHMARK(parse_unclosed_fields)->RangeMultiplier(4)->Range(1, 16);
BENCHMARK(parse_deep_lists)->RangeMultiplier(4)->Range(1, 16);

void fill_typical(benchmark::State& state)
{
    auto const parsed = templates::parse(TYPICAL);
    templates::Context const context { "Weekly sync", "Projects/Alpha", "Projects/Alpha/Weekly sync.md", "", "",
        wendle_core::daily::Date { std::chrono::year { 2024 }, std::chrono::March, std::chrono::day { 7 } } };
    // The answers stand in the order in which the template asks: the suggester first, then the
    // prompt.
    templates::Answers const answers { { "alpha", "Kim" }, {} };
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed.fill(context, answers, 1709807415));
}
BENCHMARK(fill_typical);

// Stepping between daily notes reads the date of every note of the folder.
void date_of_daily_note(benchmark::State& state)
{
    for (auto _ : state) {
        // One path that fits the pattern and one that doesn't, so that both cases are timed; this
        // is why an iteration counts as two items.
        benchmark::DoNotOptimize(
            wendle_core::daily::date_of("Daily/2024/03/2024-03-07.md", "Daily", "YYYY/MM/YYYY-MM-DD"));
        benchmark::DoNotOptimize(wendle_core::daily::date_of("Daily/meeting notes.md", "Daily", "YYYY/MM/YYYY-MM-DD"));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(date_of_daily_note);

} // namespace
