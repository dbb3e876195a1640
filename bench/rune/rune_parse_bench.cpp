// Lexing and parsing speed over generated scripts, in bytes per second:
// a plugin-like mix of functions, nested blocks, templates and matches, and
// hostile shapes (long operator chains, nesting near the limit, a string
// left open at the very end) at 1x, 4x and 16x their base size, whose time
// should grow in proportion.
#include "rune/diagnostics.hpp"
#include "rune/syntax/parser.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Whole functions are appended until the text reaches the asked size, so the result runs past it
// by up to one function instead of stopping inside one. The running number keeps the function
// names distinct.
std::string plugin_like(std::size_t bytes)
{
    std::string out = "use wendle::{events, log, Event};\n\n";
    for (std::size_t n = 0; out.size() < bytes; ++n) {
        std::string const i = std::to_string(n);
        out += "/// Handles event number " + i + ".\n";
        out += "pub fn handler_" + i + "(event, options) {\n";
        out += "    let count = options.get(\"count\").unwrap_or(" + i + ");\n";
        out += "    let names = [\"a\", \"b\", \"c\"];\n";
        out += "    for (index, name) in names.iter() {\n";
        out += "        if index % 2 == 0 && count > 3 {\n";
        out += "            log::info(`saved ${event.path} as ${name} (${index + 1} of ${count})`);\n";
        out += "        } else if let Some(x) = event.extra {\n";
        out += "            x.push(#{ index, name, \"two words\": -1.5e3 });\n";
        out += "        }\n";
        out += "    }\n";
        out += "    let total = match event.kind {\n";
        out += "        Event::NoteSaved => count * 2,\n";
        out += "        Event::Renamed { from, .. } if from.len() > 0 => { from.len() as i64 }\n";
        out += "        Some([first, ..]) => first,\n";
        out += "        _ => 0,\n";
        out += "    };\n";
        out += "    let add = |a, b| a + b * total - (a << 2);\n";
        out += "    'outer: loop { while total > 0 { break 'outer add(1, 2)?; } }\n";
        out += "}\n\n";
    }
    return out;
}

std::string long_chains(std::size_t bytes)
{
    std::string out;
    for (std::size_t n = 0; out.size() < bytes; ++n) {
        out += "fn chain_" + std::to_string(n) + "() {\n    x";
        // Even steps add a field access and odd ones an addition with a method call, so a body
        // begins x.f + y.m(1).f + y.m(1) and holds 60 additions. A larger size gives more such
        // functions, not longer chains.
        for (int i = 0; i < 120; ++i)
            out += i % 2 ? " + y.m(1)" : ".f";
        out += "\n}\n";
    }
    return out;
}

std::string deep_nesting(std::size_t bytes)
{
    std::string out;
    for (std::size_t n = 0; out.size() < bytes; ++n) {
        out += "fn deep_" + std::to_string(n) + "() { ";
        for (int i = 0; i < 100; ++i)
            out += i % 3 == 0 ? "[" : i % 3 == 1 ? "(" : "`${";
        out += "1";
        // Counting back from 99 to 0 closes each level with the partner of the opener written for
        // the same i, so the outermost three read [(`${ ... }`,)]. The comma in ",)" makes a tuple
        // of one instead of plain parentheses.
        for (int i = 99; i >= 0; --i)
            out += i % 3 == 0 ? "]" : i % 3 == 1 ? ",)" : "}`";
        out += " }\n";
    }
    return out;
}

/// Plugin-like text that ends in an unclosed string, so the whole input is
/// read before the error.
std::string unclosed_at_end(std::size_t bytes)
{
    return plugin_like(bytes) + "fn tail() { \"never closed ";
}

// The result of the parse isn't checked here, because the unclosed input is meant to fail. A
// caller whose text must parse has to check that itself first.
void run(benchmark::State& state, std::string const& text)
{
    for (auto _ : state) {
        // A new one for each round, so messages from a failing parse don't pile up over the
        // rounds.
        rune::Diagnostics diagnostics;
        auto tree = rune::syntax::parse(text, rune::SourceId {}, diagnostics);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_parse_plugin_like_1MiB(benchmark::State& state)
{
    // The library may call this function several times while it settles the number of iterations;
    // being static, the text is built only once.
    static std::string const text = plugin_like(1 << 20);
    rune::Diagnostics check;
    if (!rune::syntax::parse(text, rune::SourceId {}, check))
        state.SkipWithError("the generated script does not parse");
    run(state, text);
}
BENCHMARK(BM_parse_plugin_like_1MiB)->Unit(benchmark::kMillisecond);

template<std::string (*Make)(std::size_t)> void BM_hostile(benchmark::State& state)
{
    // Arguments 1, 4 and 16 give 64 KiB, 256 KiB and 1 MiB. Time in proportion to size shows as
    // the same bytes per second for all three.
    std::string const text = Make(static_cast<std::size_t>(state.range(0)) * 64 * 1024);
    run(state, text);
}
BENCHMARK(BM_hostile<long_chains>)->Name("BM_parse_long_chains/64KiB")->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_hostile<deep_nesting>)->Name("BM_parse_deep_nesting/64KiB")->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_hostile<unclosed_at_end>)->Name("BM_parse_unclosed_at_end/64KiB")->Arg(1)->Arg(4)->Arg(16);

} // namespace
