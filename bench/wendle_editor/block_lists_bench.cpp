// What a keystroke and a pointer move cost the block lists: carrying every
// list of a 10,000-line note with 2,000 blocks across a one-line edit, and
// placing a view of 60 lines with a three-column block and running every
// hit test over it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "wendle_core/document/document.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_editor/carry.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/hits.hpp"

namespace {

namespace md = wendle_core::markdown;
namespace layout = wendle_editor::layout;
using wendle_editor::FoldSpan;
using wendle_editor::carry::EditedLines;

constexpr std::size_t LINES = 10'000;
constexpr std::size_t BLOCKS = 2'000;

/// Every block takes lines [5k, 5k + 3]; line 5k + 4 is plain text, and a
/// kind of block comes round every fifth block.
struct Lists {
    std::vector<md::columns::Columns> columns;
    std::vector<wendle_editor::highlight::CodeBlock> code;
    std::vector<std::pair<std::string, std::size_t>> footnotes;
    std::vector<layout::DiagramBlock> diagrams;
    wendle_editor::FoldSpans folds;

    Lists()
    {
        std::vector<FoldSpan> spans;
        for (std::size_t k = 0; k < BLOCKS; ++k) {
            std::size_t const base = 5 * k;
            // Each of the five kinds gets 400 blocks, so every list grows in line order and no two
            // blocks share a line.
            switch (k % 5) {
            case 0: {
                md::columns::Columns block;
                block.start = base;
                block.end = base + 3;
                block.columns.resize(2);
                block.columns[0].start = base + 1;
                block.columns[0].end = base + 2;
                // The second column starts on the line number the first one ends with: for k = 5
                // the block runs from 25 to 28 and its columns are 26 to 27 and 27 to 28.
                block.columns[1].start = base + 2;
                block.columns[1].end = base + 3;
                columns.push_back(block);
                break;
            }
            case 1:
                code.emplace_back();
                // The code begins one line below the block's base: for k = 1 the base is 5 and the
                // two code lines are 6 and 7.
                code.back().first_line = base + 1;
                code.back().line_count = 2;
                break;
            case 2:
                footnotes.emplace_back("note" + std::to_string(k), base);
                break;
            case 3: {
                layout::DiagramBlock d;
                d.first = base;
                d.last = base + 3;
                diagrams.push_back(d);
                break;
            }
            default: {
                FoldSpan f;
                f.header = base;
                f.start = base + 1;
                // This end is base + 4, where a diagram's last is base + 3: for k = 4 the header
                // is 20, the start 21 and the end 24, which is the free line.
                f.end = base + 4;
                f.key = k;
                f.kind = 1;
                spans.push_back(f);
                break;
            }
            }
        }
        folds = std::move(spans);
    }
};

void carry_every_list(benchmark::State& state)
{
    Lists lists;
    // A line break typed at a free line in the middle, then taken out again,
    // so the lists stay where they started.
    EditedLines const down { LINES / 2 + 4, LINES / 2 + 5, LINES / 2 + 6 };
    EditedLines const up { LINES / 2 + 4, LINES / 2 + 6, LINES / 2 + 5 };
    bool flip = false;
    for (auto _ : state) {
        // The two edits have to take turns, starting with down, as each one's line numbers fit
        // only the lists the other leaves behind.
        EditedLines const& edit = flip ? up : down;
        flip = !flip;
        bool ok = wendle_editor::carry::columns(lists.columns, edit);
        // The call stands left of `&& ok` so that it runs even after an earlier list failed. With
        // ok first, the short circuit would skip the pass and leave this list a line apart from
        // the others.
        ok = wendle_editor::carry::code_blocks(lists.code, edit) && ok;
        ok = wendle_editor::carry::footnotes(lists.footnotes, edit) && ok;
        ok = wendle_editor::carry::diagrams(lists.diagrams, edit) && ok;
        ok = wendle_editor::folds_moved(lists.folds, edit) && ok;
        if (!ok)
            state.SkipWithError("a pass failed");
        benchmark::DoNotOptimize(lists);
    }
    state.SetLabel("one edit per iteration; a keystroke's budget is 50 us");
}
BENCHMARK(carry_every_list)->Unit(benchmark::kMicrosecond);

layout::Visible line_of(std::size_t line, float y)
{
    layout::Visible v;
    v.line = line;
    v.y = y;
    v.layout.top = 4.0f;
    v.layout.indent = line % 3 == 0 ? 24.0f : 0.0f;
    v.layout.row_height = 24.0f;
    v.layout.text_height = 24.0f;
    switch (line % 6) {
    case 0:
        v.layout.widget = layout::widget::Bullet { { -10.0f, 12.0f } };
        break;
    case 1:
        v.layout.widget = layout::widget::Task { gui::Rect::from_min_size({ -20.0f, 4.0f }, { 16.0f, 16.0f }), false };
        break;
    case 2:
        v.layout.widget = layout::widget::Fold { { -16.0f, 12.0f } };
        break;
    default:
        break;
    }
    return v;
}

void place_and_hit(benchmark::State& state)
{
    std::vector<layout::Visible> view;
    float y = 0.0f;
    for (std::size_t i = 0; i < 60; ++i) {
        layout::Visible v = line_of(i, y);
        if (i == 20) {
            layout::ColumnsBlock block;
            block.width = 700.0f;
            for (std::size_t c = 0; c < 3; ++c) {
                layout::Column column;
                // The columns start at 0, 250 and 500, so the last ends at 700, the block's width.
                // The height of 140 is five lines of 28, which is the top of 4 plus the row of 24
                // from line_of.
                column.rect = gui::Rect::from_min_size({ 250.0f * static_cast<float>(c), 0.0f }, { 200.0f, 140.0f });
                // Column lines are numbered 100 to 104, 110 to 114 and 120 to 124, clear of the
                // view's own 0 to 59.
                for (std::size_t k = 0; k < 5; ++k)
                    column.lines.push_back(line_of(100 + 10 * c + k, 28.0f * static_cast<float>(k)));
                block.columns.push_back(std::move(column));
            }
            block.height = 140.0f;
            v.layout.columns = std::move(block);
        }
        if (i == 30) {
            v.layout.image.emplace();
            v.layout.image->size = { 300.0f, 200.0f };
            v.layout.image->enlarge = wendle_ui::lightbox::DiagramShown {};
        }
        // The height is asked once the columns and the image are in place, and before the push,
        // which moves v away.
        y += v.layout.height();
        view.push_back(std::move(v));
    }
    std::string note;
    // 67 of the 200 pieces have two lines, which makes 267 lines, so every line number in the
    // view, up to 124, exists in the note. The view is still built by hand and not laid out from
    // this text.
    for (std::size_t i = 0; i < 200; ++i)
        note += i % 6 == 0 ? "- item\n  body\n" : i % 6 == 2 ? "# Head\ntext\n" : "text\n";
    wendle_editor::Editor editor(wendle_core::document::Document(note), 1);
    editor.refresh_blocks(nullptr);
    // Over nothing at all: every test walks every line.
    gui::Pos2 const pointer { 5000.0f, 5000.0f };
    float const left = 100.0f;
    for (auto _ : state) {
        // The hit tests below take the view and not this list, so placing is a cost of its own
        // here, with the vector made and freed in every iteration.
        std::vector<wendle_editor::Placed> const all = wendle_editor::placed(view, left);
        benchmark::DoNotOptimize(all.data());
        benchmark::DoNotOptimize(wendle_editor::checkbox_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::enlarge_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::fold_toggle_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::image_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::video_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::media_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::pdf_at(view, left, pointer));
        benchmark::DoNotOptimize(wendle_editor::embed_at(view, left, pointer));
        benchmark::DoNotOptimize(editor.gutter_fold_at(view, left, pointer));
    }
    state.SetLabel("placed and every hit test, 60 lines and 15 column lines; a pointer move's budget is 20 us");
}
BENCHMARK(place_and_hit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
