// One keystroke inside a paragraph of a 10,000-line note: finding the edited
// lines and re-parsing around them, over a string and over the editor's
// rope, against parsing the whole note.
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/partial.hpp"

#include "rope/rope.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace wendle_core::markdown;

constexpr size_t LINES = 10'000;

std::string long_note()
{
    static char const* const section = "## Section heading with a #tag\n"
                                       "\n"
                                       "A paragraph with **strong** and *emphasis*, `code` and a [[Wiki Note|link]],\n"
                                       "an address https://example.org/path, ==highlight== and $x^2$ math,\n"
                                       "then a third line that runs on for a while with ordinary words in it\n"
                                       "and a fourth one ending the paragraph.\n"
                                       "\n"
                                       "- an item\n"
                                       "- [x] a done task\n"
                                       "\n"
                                       "| a | b |\n"
                                       "|---|--:|\n"
                                       "| 1 | 2 |\n"
                                       "\n";
    std::string text;
    size_t lines = 0;
    while (lines < LINES) {
        text += section;
        lines += 14;
    }
    return text;
}

struct Keystroke {
    std::string before;
    std::string after;
};

// A letter typed in the middle of a paragraph halfway down the note.
Keystroke keystroke()
{
    Keystroke k;
    k.before = long_note();
    size_t const at = k.before.find("ordinary words", k.before.size() / 2);
    k.after = k.before;
    k.after.insert(at + 8, "x");
    return k;
}

void whole_parse(benchmark::State& state)
{
    std::string const text = keystroke().after;
    syntax::SyntaxRegistry const registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(parse::parse_with(text, registry));
}
BENCHMARK(whole_parse)->Unit(benchmark::kMillisecond);

// Each iteration is one keystroke: typing the letter, then deleting it. The
// line access to each text is made once, as an editor keeps it with its text
// (the string adapter indexes the line starts of its whole text).
template<typename Adapter, typename Held>
void run_keystrokes(benchmark::State& state, Held const& before, Held const& after, std::string const& before_text)
{
    syntax::SyntaxRegistry const registry;
    if (!partial::reparses_in_part(before_text)) {
        state.SkipWithError("the note does not allow a partial re-parse");
        return;
    }
    LineRecords lines = parse::parse_with(before_text, registry);
    Adapter const before_lines(before);
    Adapter const after_lines(after);
    bool forward = true;
    for (auto _ : state) {
        partial::Text const& old_text = forward ? before_lines : after_lines;
        partial::Text const& new_text = forward ? after_lines : before_lines;
        benchmark::DoNotOptimize(partial::edited_lines(old_text, new_text));
        if (!partial::reparse(old_text, lines, new_text, registry)) {
            state.SkipWithError("the keystroke was not re-parsed in part");
            return;
        }
        forward = !forward;
    }
}

void keystroke_string(benchmark::State& state)
{
    Keystroke const k = keystroke();
    run_keystrokes<partial::StringText>(state, k.before, k.after, k.before);
}
BENCHMARK(keystroke_string)->Unit(benchmark::kMicrosecond);

void keystroke_rope(benchmark::State& state)
{
    Keystroke const k = keystroke();
    rope::Rope const before(k.before);
    rope::Rope const after(k.after);
    run_keystrokes<partial::RopeText>(state, before, after, k.before);
}
BENCHMARK(keystroke_rope)->Unit(benchmark::kMicrosecond);

// A letter typed into the middle of one paragraph of 10,000 chars, which is
// re-parsed whole at every key.
void keystroke_long_paragraph(benchmark::State& state)
{
    std::string paragraph;
    while (paragraph.size() < 10'000)
        paragraph += "typing ";
    Keystroke k;
    k.before = "# A heading\n\n" + paragraph + "\n\n- an item\n";
    k.after = k.before;
    k.after.insert(k.before.size() / 2, "x");
    rope::Rope const before(k.before);
    rope::Rope const after(k.after);
    run_keystrokes<partial::RopeText>(state, before, after, k.before);
}
BENCHMARK(keystroke_long_paragraph)->Unit(benchmark::kMicrosecond);

// What a caller pays once per text for the string adapter's line index.
void string_line_index(benchmark::State& state)
{
    std::string const text = long_note();
    for (auto _ : state)
        benchmark::DoNotOptimize(partial::StringText(text).line_count());
}
BENCHMARK(string_line_index)->Unit(benchmark::kMicrosecond);

} // namespace
