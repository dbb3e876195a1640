// A 10 MB book of prose and code opened in an editor, its first frame laid
// out and painted, then closed, in a window that lives on: what the heap holds
// while the note is open (bytes per byte of note, goal at most 8), what is
// left once it is closed (goal within 5 MB of before), and the first frame's
// time. Runs on the application's counting allocator; the window's fonts and
// pictures, and one note opened and closed before, are in place first, so the
// figures are the note's own. Then 20,000 characters typed into a new note,
// on one line and over 200, with the undo list's limits checked.

#include <benchmark/benchmark.h>

#include "../wendle_core/prose.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

constexpr double MEGABYTE = 1024.0 * 1024.0;

struct Window {
    gui::headless::Headless headless { { 1280, 800 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
    double time = 0.0;

    void frame(wendle_editor::Editor& editor, std::vector<gui::Event> events = {})
    {
        gui::RawInput raw;
        raw.time = time += 1.0 / 60.0;
        raw.events = std::move(events);
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::Rect const rect = ctx.screen_rect();
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, rect);
            wendle_editor::EditorEnv const env { .theme = theme, .fonts = fonts, .images = images };
            benchmark::DoNotOptimize(editor.show(ui, rect, env));
        });
    }
};

void BM_TenMegabyteNote(benchmark::State& state)
{
    std::string const book = wendle_bench::prose::book(10 * 1024 * 1024);
    Window window;
    // A small note first, so what a window holds once it has shown any note
    // is in place before the count.
    {
        wendle_editor::Editor small(wendle_core::document::Document("# A note\n\nA few words.\n"), 1);
        window.frame(small);
        window.frame(small);
    }
    double open_bytes = 0.0;
    double left_bytes = 0.0;
    std::chrono::duration<double> first_frame {};
    std::size_t rounds = 0;
    for (auto _ : state) {
        std::string text = book;
        std::uint64_t const before = wendle_perf::heap_in_use();
        auto const start = std::chrono::steady_clock::now();
        {
            wendle_editor::Editor editor(wendle_core::document::Document(std::move(text)), 7);
            window.frame(editor);
            first_frame += std::chrono::steady_clock::now() - start;
            open_bytes
                = std::max(open_bytes, static_cast<double>(wendle_perf::heap_in_use()) - static_cast<double>(before));
        }
        left_bytes
            = std::max(left_bytes, static_cast<double>(wendle_perf::heap_in_use()) - static_cast<double>(before));
        ++rounds;
    }
    double const per_byte = open_bytes / static_cast<double>(book.size());
    state.counters["open_bytes_per_byte"] = per_byte;
    state.counters["open_MB"] = open_bytes / MEGABYTE;
    state.counters["left_MB"] = left_bytes / MEGABYTE;
    state.counters["first_frame_ms"] = 1000.0 * first_frame.count() / static_cast<double>(rounds);
    // The figures go into the error too, which a skipped run prints alone.
    std::string const figures
        = fmt::format("{:.1f} bytes per byte open, {:.1f} MB left after closing, first frame {:.0f} ms", per_byte,
            left_bytes / MEGABYTE, 1000.0 * first_frame.count() / static_cast<double>(rounds));
    if (per_byte > 8.0)
        state.SkipWithError(("goal missed: the open note holds more than 8 bytes per byte: " + figures).c_str());
    else if (left_bytes > 5.0 * MEGABYTE)
        state.SkipWithError(("goal missed: closing the note left more than 5 MB: " + figures).c_str());
}
BENCHMARK(BM_TenMegabyteNote)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Characters typed into a new note, one a frame: words of a paragraph on
/// one line (0), or a hundred to a line over 200 lines (1). What the heap
/// grows by while typing, past what the undo list holds within its limits,
/// is at most 64 bytes a character; once the note is closed the heap is
/// back within 5 MB of before.
void BM_TypingIntoANewNote(benchmark::State& state)
{
    constexpr std::size_t TYPED = 20'000;
    bool const lines = state.range(0) == 1;
    Window window;
    {
        wendle_editor::Editor small(wendle_core::document::Document("# A note\n\nA few words.\n"), 1);
        window.frame(small);
        window.frame(small);
    }
    double growth_per_char = 0.0;
    double left_bytes = 0.0;
    std::size_t entries = 0;
    std::size_t undo_bytes = 0;
    for (auto _ : state) {
        std::uint64_t const before = wendle_perf::heap_in_use();
        {
            wendle_editor::Editor editor(wendle_core::document::Document(std::string()), 7);
            gui::Pos2 const at { 640, 100 };
            window.frame(editor);
            window.frame(editor,
                { gui::input::PointerMovedEvent { at },
                    gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, true, {} } });
            window.frame(editor, { gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, false, {} } });
            std::uint64_t const open = wendle_perf::heap_in_use();
            static char const WORD[] = "typing ";
            for (std::size_t i = 0; i < TYPED; ++i) {
                if (lines && i % 100 == 99) {
                    window.frame(editor, { gui::input::KeyEvent { gui::Key::Enter, true, false, {} } });
                    continue;
                }
                window.frame(editor, { gui::input::TextEvent { std::string(1, WORD[i % (sizeof WORD - 1)]) } });
            }
            entries = editor.document.undo_entries().size();
            undo_bytes = editor.document.undo_bytes();
            double const grown = static_cast<double>(wendle_perf::heap_in_use()) - static_cast<double>(open);
            growth_per_char = std::max(growth_per_char, (grown - static_cast<double>(undo_bytes)) / TYPED);
            if (editor.document.len_chars() < TYPED) {
                state.SkipWithError("the typed characters didn't all reach the note");
                return;
            }
        }
        left_bytes
            = std::max(left_bytes, static_cast<double>(wendle_perf::heap_in_use()) - static_cast<double>(before));
    }
    state.counters["growth_bytes_per_char"] = growth_per_char;
    state.counters["left_MB"] = left_bytes / MEGABYTE;
    state.counters["undo_entries"] = static_cast<double>(entries);
    state.counters["undo_MB"] = static_cast<double>(undo_bytes) / MEGABYTE;
    std::string const figures = fmt::format("{:.1f} bytes a character past the undo list, {:.1f} MB left after "
                                            "closing, {} undo entries of {:.2f} MB",
        growth_per_char, left_bytes / MEGABYTE, entries, static_cast<double>(undo_bytes) / MEGABYTE);
    if (entries > wendle_core::document::UNDO_LIMIT_ENTRIES || undo_bytes > wendle_core::document::UNDO_LIMIT_BYTES)
        state.SkipWithError(("goal missed: the undo list is past its limits: " + figures).c_str());
    else if (growth_per_char > 64.0)
        state.SkipWithError(
            ("goal missed: typing grows the heap by more than 64 bytes a character: " + figures).c_str());
    else if (left_bytes > 5.0 * MEGABYTE)
        state.SkipWithError(("goal missed: closing the note left more than 5 MB: " + figures).c_str());
}
BENCHMARK(BM_TypingIntoANewNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
