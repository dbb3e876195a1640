// The word count and the minimap rows of a 10,000-line note: the count kept
// across a one-character edit against a count of the whole note, and the
// minimap's rows built again after an edit.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "rope/rope.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/word_count.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

// Three benchmarks work on one generated note. The two count benchmarks are meant to be set side
// by side: one passes the whole rope to words_in, the other asks an Editor that has counted once
// already and then had a single character typed or deleted while the clock was paused. The minimap
// benchmark waits for a picture to decode and refreshes the editor's blocks first, then clears the
// minimap's key before each timed update.
constexpr std::size_t LINES = 10'000;

std::string note_text()
{
    static char const* const SAMPLES[] = {
        "## Section heading",
        "",
        "Plain text of a paragraph with a few words that wraps onto a second row once it runs long enough to pass "
        "the column's width.",
        "",
        "Some **bold**, *italic*, `inline code`, ==highlight== and ~~struck~~ words, caf\u00e9 and na\u00efve.",
        "- [ ] A task to do with a [[Wiki link|alias]]",
        "![[garden.png]]",
        "> A quoted line with #tag and a footnote[^1].",
        "",
        "```",
        "let x = 1;",
        "```",
        "1. An ordered item",
    };
    std::string text;
    for (std::size_t i = 0; i < LINES; ++i) {
        // The thirteen samples repeat in order. Each full cycle opens and closes its own code
        // fence, and the short last cycle (10,000 % 13 = 3 lines) stops before the fence, so no
        // fence runs on into later lines.
        std::string_view const sample = SAMPLES[i % std::size(SAMPLES)];
        text += sample;
        text += '\n';
    }
    return text;
}

void BM_WordCountWhole(benchmark::State& state)
{
    rope::Rope const text(note_text());
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_editor::words_in(text, 0, text.len_lines()));
}
BENCHMARK(BM_WordCountWhole)->Unit(benchmark::kMicrosecond);

void BM_WordCountAfterOneCharEdit(benchmark::State& state)
{
    wendle_editor::Editor e(wendle_core::document::Document(note_text()), 1);
    (void)e.word_count();
    std::size_t const at = e.document.text().line_start(LINES / 2 + 2) + 10;
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The space typed on one pass is deleted on the next, so the note never drifts by more
        // than one character however many iterations run.
        wendle_core::document::Change const change
            = typed ? wendle_core::document::Change { "", at, at + 1 } : wendle_core::document::Change { " ", at, at };
        (void)e.document.apply({ change });
        typed = !typed;
        state.ResumeTiming();
        benchmark::DoNotOptimize(e.word_count());
    }
}
BENCHMARK(BM_WordCountAfterOneCharEdit)->Unit(benchmark::kMicrosecond);

void BM_MinimapRowsRebuilt(benchmark::State& state)
{
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet const fonts;
    // A real picture in an in-memory vault, decoded before the rows are built.
    gui::context::Context ctx;
    wendle_ui::images::Images images(ctx);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(1600) * 900 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 90;
        rgba[i + 1] = 140;
        rgba[i + 2] = 80;
        rgba[i + 3] = 255;
    }
    auto const png = wendle_ui::app_mark::png_rect(rgba, 1600, 900);
    std::shared_ptr<wendle_fs::Fs> vault(wendle_fs::mem::MemFs::holding(
        "/vault", { { { "garden.png", png ? std::string(png->begin(), png->end()) : std::string() } }, {} }));
    images.set_vault(vault);
    wendle_ui::images::Folder const top(std::filesystem::path("/vault"));
    // Each round asks for the picture, waits for a result and polls it in, so the next ask can
    // find it Ready. The bound of 64 rounds keeps a picture that never gets there from looping
    // forever.
    for (int round = 0; round < 64; ++round) {
        if (std::holds_alternative<wendle_ui::images::shown::Ready>(images.get_with("garden.png", top, top)))
            break;
        images.wait_for_result(std::chrono::seconds(20));
        images.poll();
    }
    wendle_editor::EditorEnv const env {
        .theme = theme, .fonts = fonts, .images = images, .picture_base = top, .minimap = true
    };
    wendle_editor::Editor e(wendle_core::document::Document(note_text()), 1);
    e.refresh_blocks(nullptr);
    for (auto _ : state) {
        // With its key left in place, an update of an unchanged note could keep the rows it has,
        // and the rebuild would go untimed.
        e.minimap.key.reset();
        e.update_minimap(env);
        benchmark::DoNotOptimize(e.minimap.tops.back());
    }
}
BENCHMARK(BM_MinimapRowsRebuilt)->Unit(benchmark::kMicrosecond);

} // namespace
