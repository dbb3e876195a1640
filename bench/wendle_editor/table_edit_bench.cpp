// A keystroke in a cell of a 1,000-row table: the quick path that rewrites
// one row line, against the whole-table write the same keystroke costs when
// the editor did not write the table last. Each iteration types a letter and
// deletes it again; items are keystrokes. Then whole-table operations on the
// same table (a row added below the caret's and deleted again; items are
// operations), and the controls beside a screenful of its rows, which read
// only the laid-out lines.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/input.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"

namespace {

constexpr std::size_t BODY_ROWS = 1000;

std::string note_text()
{
    std::string text = "A table of the season's beds.\n\n"
                       "| Bed  | Crop     | Sown     | Notes                 |\n"
                       "| ---- | -------- | -------- | --------------------- |\n";
    for (std::size_t i = 0; i < BODY_ROWS; ++i) {
        std::string bed = std::to_string(i + 1);
        bed.resize(4, ' ');
        text += "| " + bed + " | Tomato   | April 12 | staked and mulched    |\n";
    }
    return text + "\nAfter the table.\n";
}

struct Setup {
    Setup()
        : editor(wendle_core::document::Document(note_text()), 9)
    {
        editor.refresh_blocks(nullptr);
        // The caret after "Tomato" in the middle of the table.
        std::size_t const line = 2 + 2 + BODY_ROWS / 2;
        std::size_t const start = editor.document.text().line_start(line);
        editor.document.set_selection(wendle_core::document::Selection::caret(start + 15));
        editor.written_table = std::pair<std::uint64_t, std::uint64_t> { 2, editor.document.edits() };
    }

    void keystrokes(bool quick)
    {
        gui::input::KeyEvent const backspace { gui::Key::Backspace, true, false, {} };
        if (!quick)
            editor.written_table.reset();
        bool typed = editor.table_type("x");
        if (!quick)
            editor.written_table.reset();
        bool deleted = editor.table_key(backspace);
        benchmark::DoNotOptimize(typed);
        benchmark::DoNotOptimize(deleted);
    }

    wendle_editor::Editor editor;
};

void BM_TableKeystrokeInRow(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
        s.keystrokes(true);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    if (s.editor.stale_table)
        state.SkipWithError("the quick path left the table stale");
}
BENCHMARK(BM_TableKeystrokeInRow)->Unit(benchmark::kMicrosecond);

void BM_TableKeystrokeWholeTable(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
        s.keystrokes(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_TableKeystrokeWholeTable)->Unit(benchmark::kMicrosecond);

void BM_TableOpRowBelowAndDelete(benchmark::State& state)
{
    Setup s;
    using Op = wendle_editor::table::TableOp;
    wendle_editor::table::CellPos const cell { 2, BODY_ROWS / 2, 1 };
    for (auto _ : state) {
        s.editor.table_op(cell, { Op::RowBelow });
        s.editor.table_op({ 2, BODY_ROWS / 2 + 1, 1 }, { Op::DeleteRow });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    if (s.editor.document.text().len_lines() != 2 + 2 + BODY_ROWS + 2 + 1)
        state.SkipWithError("the row wasn't added and deleted again");
}
BENCHMARK(BM_TableOpRowBelowAndDelete)->Unit(benchmark::kMicrosecond);

// Forty rows in view, wider than the column, the pointer over one of them.
void BM_TableControlsOfAScreen(benchmark::State& state)
{
    Setup s;
    s.editor.focused = true;
    auto const edges = std::make_shared<std::vector<float> const>(std::vector<float> { 0, 60, 200, 340, 900 });
    std::vector<wendle_editor::layout::Visible> lines;
    for (std::size_t i = 0; i < 40; ++i) {
        wendle_editor::layout::Visible v;
        v.line = 2 + 2 + 300 + i;
        v.y = 20.0f * static_cast<float>(i);
        v.layout.widget = wendle_editor::layout::widget::TableRow { edges, false, 20.0f };
        lines.push_back(std::move(v));
    }
    for (auto _ : state) {
        auto bars = s.editor.table_bars(lines, 270.0f, 740.0f);
        auto grips = s.editor.table_grips(lines, gui::Pos2 { 500.0f, 405.0f }, 270.0f, 740.0f);
        benchmark::DoNotOptimize(bars);
        benchmark::DoNotOptimize(grips);
    }
}
BENCHMARK(BM_TableControlsOfAScreen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
