// What a screen reader and the spell checker cost a frame: the run nodes of
// 50 rows of 120 chars against the same frame without them, and the
// spelling marks of 60 lines in view, first checked and then unchanged.

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/spelling.hpp"

namespace {

using namespace wendle_editor;

// Handed to both gui::interact and access::describe in a frame, so both calls speak of the same
// widget.
constexpr gui::Id EDITOR { 0xED17 };

/// A one-row line of `chars` chars, 8 points each, as the layout makes it.
layout::LineLayout row_line(std::size_t chars)
{
    auto g = std::make_shared<gui::Galley>();
    std::string const words = "Every row of the note holds words and spaces, like prose does. ";
    // Whole copies go in until the text is long enough, then the resize cuts it: for 120 chars,
    // two copies of 63 make 126, cut to 120.
    while (g->job.text.size() < chars)
        g->job.text += words;
    g->job.text.resize(chars);
    std::vector<std::uint32_t> bytes;
    // The words are plain ASCII, so char i starts at byte i. The list holds one entry more than
    // there are chars, the last being the end of the text.
    for (std::uint32_t i = 0; i <= chars; ++i)
        bytes.push_back(i);
    g->set_char_bytes(bytes);
    gui::galley::Row row;
    row.rect = gui::Rect::from_min_size({ 0.0f, 0.0f }, { 8.0f * static_cast<float>(chars), 20.0f });
    row.char_end = static_cast<std::uint32_t>(chars);
    // Caret places lie between chars, so 120 chars have 121 of them, from 0 to 960, the row's
    // right edge.
    for (std::size_t i = 0; i <= chars; ++i)
        row.caret_x.push_back(8.0f * static_cast<float>(i));
    g->rows.push_back(std::move(row));
    layout::LineLayout l;
    l.text = std::move(g);
    return l;
}

struct Rows {
    Rows()
    {
        for (std::size_t i = 0; i < 50; ++i)
            layouts.push_back(row_line(120));
        // Each Placed points into layouts, so this runs only once that vector is full: a later
        // push_back could move the lines and leave the pointers dangling. A copied Rows would
        // still point into the one it came from.
        for (std::size_t i = 0; i < layouts.size(); ++i)
            placed.push_back(Placed { i, { 40.0f, 20.0f * static_cast<float>(i) }, &layouts[i] });
    }
    std::vector<layout::LineLayout> layouts;
    std::vector<Placed> placed;
};

void frames(benchmark::State& state, bool describe)
{
    Rows const rows;
    gui::Context ctx;
    gui::output::FullOutput out;
    // Both pairs are equal, so nothing is selected.
    access::LineSelection const caret { 20, 10, 20, 10 };
    auto ui = [&](gui::Context& c) {
        gui::set_accessibility(c, true);
        (void)gui::interact(c, gui::Rect::from_min_size({ 0, 0 }, { 1280, 800 }), EDITOR, gui::Sense::click_and_drag());
        // The one difference between the two benchmarks; accessibility is on in both, so their gap
        // is the price of the run nodes alone.
        if (describe)
            access::describe(c, EDITOR, rows.placed, caret);
    };
    gui::RawInput raw;
    // One frame runs ahead of the clock, so work done only in a context's first frame isn't
    // counted.
    ctx.run(raw, ui, out);
    for (auto _ : state) {
        ctx.run(raw, ui, out);
        benchmark::DoNotOptimize(out.accessibility);
    }
}

void BM_AccessFrameWithRuns(benchmark::State& state)
{
    frames(state, true);
}
BENCHMARK(BM_AccessFrameWithRuns)->Unit(benchmark::kMicrosecond);

void BM_AccessFrameWithoutRuns(benchmark::State& state)
{
    frames(state, false);
}
BENCHMARK(BM_AccessFrameWithoutRuns)->Unit(benchmark::kMicrosecond);

class Speller : public spelling::Speller {
public:
    spelling::Verdict verdict(std::string_view word) override
    {
        return m_wrong.contains(word) ? spelling::Verdict::Misspelt : spelling::Verdict::Correct;
    }
    // The word list is const, so no verdict ever changes and one number serves throughout.
    std::uint64_t revision() const override { return 1; }
    spelling::State state() const override { return spelling::State::Other; }

private:
    // std::less<> lets contains take the string_view as it is, without building a std::string for
    // each word.
    std::set<std::string, std::less<>> const m_wrong { "recieve", "teh", "wrnog" };
};

struct View {
    View()
        : text(note())
        , lines(wendle_core::markdown::parse::parse_with(text.to_string(), {}))
    {
        for (std::size_t i = 0; i < 60; ++i)
            shown.push_back(i);
    }
    static std::string note()
    {
        std::string out;
        for (int i = 0; i < 60; ++i) {
            out += i % 5 == 0 ? "## A heading with teh words\n"
                              : "Plain **prose** with a [link](https://example.org), a recieve and `code` to skip.\n";
        }
        return out;
    }
    // Declared before lines, which is parsed from it during construction.
    rope::Rope text;
    std::vector<wendle_core::markdown::LineInfo> lines;
    std::vector<std::size_t> shown;
};

void BM_SpellingFirstCheck(benchmark::State& state)
{
    View const view;
    Speller speller;
    for (auto _ : state) {
        // Made anew in each round, so no marks carry over from the round before.
        spelling::Marks marks;
        marks.update(speller, view.text, view.lines, view.shown);
        benchmark::DoNotOptimize(marks.size());
    }
}
BENCHMARK(BM_SpellingFirstCheck)->Unit(benchmark::kMicrosecond);

void BM_SpellingUnchanged(benchmark::State& state)
{
    View const view;
    Speller speller;
    spelling::Marks marks;
    // Fills the marks before timing; the loop then passes the same text, lines and speller
    // revision.
    marks.update(speller, view.text, view.lines, view.shown);
    for (auto _ : state) {
        marks.update(speller, view.text, view.lines, view.shown);
        benchmark::DoNotOptimize(marks.size());
    }
}
BENCHMARK(BM_SpellingUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
