// The highlighter's UI-thread side, which runs every frame: re-making the code
// blocks of a long note after a keystroke, asking for cached colourings,
// polling with nothing to take in; and colouring with a plugin lexicon, which
// the worker does per job.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/highlighter.hpp"

namespace {

namespace hl = wendle_editor::highlight;
namespace md = wendle_core::markdown;

// Builds a highlighter whose grammar does no parsing: it answers each text with one string span
// from its first byte to its last. The benchmarks that use it thus time the highlighter's own
// bookkeeping and not a grammar.
hl::Highlighter make()
{
    auto grammar = [](hl::Lang, std::string_view text) -> std::optional<std::vector<hl::Span>> {
        return std::vector<hl::Span> { { 0, text.size(), hl::Token::String } };
    };
    return std::move(*hl::Highlighter::create(std::shared_ptr<gui::RepaintSignal>(), grammar));
}

// 10,000 lines: 200 fenced blocks of 20 code lines in four languages, prose
// between them.
std::string note_text()
{
    static char const* const LANGS[] = { "rust", "python", "ts", "go" };
    std::string text;
    size_t lines = 0;
    for (int block = 0; block < 200; ++block) {
        for (int prose = 0; prose < 27; ++prose, ++lines)
            text += "Some prose with **bold** words and a [[link]] between the code blocks.\n";
        text += std::string("```") + LANGS[block % 4] + "\n";
        // The block's number is part of its code lines, so no two blocks hold the same text.
        for (int line = 0; line < 20; ++line)
            text += "    let value_" + std::to_string(line) + " = compute(" + std::to_string(block) + ", \"text\");\n";
        text += "```\n";
        // Two fences and 20 code lines. With the 27 of prose, counted in their own loop, a block
        // takes 49 lines, and all 200 take 9,800.
        lines += 22;
    }
    // Goes from 9,800 to 9,999, adding 199 lines. The empty line after the last newline is the
    // 10,000th.
    while (lines++ < 9999)
        text += "Closing prose.\n";
    return text;
}

// Compares the edited rope with blocks made before the edit. `previous` is never replaced by the
// result, so each iteration meets the same single changed block and not an unchanged note.
void code_blocks_after_keystroke(benchmark::State& state)
{
    std::string text = note_text();
    rope::Rope rope(text);
    auto lines = md::parse::parse_with(text, md::syntax::SyntaxRegistry {});
    hl::Highlighter h = make();
    // Has to be made before the insert below, or there would be no difference left to find.
    auto previous = hl::code_blocks(lines, rope, {}, h);
    // One character typed into a code line of the hundredth block; the line
    // records stay the same for an edit inside a code line.
    size_t line = previous[100].first_line + 5;
    // Inserted before the line's newline and without one of its own, so the line count holds and
    // `lines` still fits the rope.
    rope.insert(rope.line_end(line), "x");
    for (auto _ : state) {
        auto blocks = hl::code_blocks(lines, rope, previous, h);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.counters["blocks"] = static_cast<double>(previous.size());
    state.counters["lines"] = static_cast<double>(rope.len_lines());
}
BENCHMARK(code_blocks_after_keystroke)->Unit(benchmark::kMicrosecond);

// 256 finished slots, asked for again and again.
std::vector<uint64_t> filled(hl::Highlighter& h)
{
    // Multiplying by an odd constant modulo 2^64 maps different numbers to different results, so
    // the 256 keys are distinct while spread over the whole 64-bit range. They are not computed
    // from the text, which lets one text fill all the slots.
    std::vector<uint64_t> keys;
    for (uint64_t key = 1; key <= 256; ++key)
        keys.push_back(key * 0x9E3779B97F4A7C15ull);
    auto text = std::make_shared<std::string const>("fn main() {}");
    // Gives up after 100,000 rounds, at least ten seconds of sleeping, and returns the keys even
    // if some slots are still unfinished.
    for (int frame = 0; frame < 100000; ++frame) {
        bool all = true;
        for (uint64_t key : keys)
            all = h.get(key, hl::Lang::Rust, text) && all;
        if (all)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        h.poll();
    }
    return keys;
}

// Walks through the finished slots in turn, so the figure is not that of one key looked up over
// and over.
void get_cached(benchmark::State& state)
{
    hl::Highlighter h = make();
    auto keys = filled(h);
    auto text = std::make_shared<std::string const>("fn main() {}");
    size_t at = 0;
    for (auto _ : state) {
        auto lines = h.get(keys[at], hl::Lang::Rust, text);
        benchmark::DoNotOptimize(lines.get());
        // The mask wraps 256 to 0, which works because the number of keys is a power of two. It
        // has to change with the count in `filled`.
        at = (at + 1) & 255;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(get_cached);

// `filled` has already waited for the jobs, so these polls find no new colours and show what a
// frame pays with 256 slots held.
void poll_idle(benchmark::State& state)
{
    hl::Highlighter h = make();
    auto keys = filled(h);
    for (auto _ : state)
        h.poll();
    state.counters["slots"] = static_cast<double>(h.slot_count());
}
BENCHMARK(poll_idle)->Unit(benchmark::kMicrosecond);

void lexicon_highlighting(benchmark::State& state)
{
    hl::Lexicon lexicon;
    lexicon.names = { "sample" };
    lexicon.keywords = { "let", "fn", "if", "else", "return", "while", "for", "in" };
    lexicon.types = { "Int", "Text", "List" };
    lexicon.constants = { "true", "false", "nil" };
    lexicon.line_comments = { "//", "#" };
    lexicon.strings = { "\"", "'" };
    lexicon.block_comment = std::pair<std::string, std::string> { "/*", "*/" };
    lexicon.calls = true;
    // The benchmark's argument, 0 or 1, picks whether case counts. It must be set before the lexer
    // is built from the lexicon.
    lexicon.ignore_case = state.range(0) != 0;
    // Built once outside the loop, so only the lexing itself is timed.
    hl::Lexer lexer(lexicon);
    std::string text;
    while (text.size() < (1 << 20)) {
        // Puts the harder cases side by side: escaped quotes inside both kinds of string, a block
        // comment with code after it on the same line, numbers with a prefix, exponent or
        // separator, and characters of several bytes in a comment.
        text += "fn compute(value: Int, name: Text) -> List { // sums the parts\n"
                "    let total = 0x1F + 1.5e3 * value; /* a note */ if total > 1_000 { return nil }\n"
                "    print(\"name: \\\"\" + name + '\\'', true); # done \u00e9t\u00e9 \u4e2d\u6587\n}\n";
    }
    for (auto _ : state) {
        auto spans = hl::lex(lexer, text);
        benchmark::DoNotOptimize(spans.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(lexicon_highlighting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
