// A 10 MB book of prose and code opened in an editor, its first frame laid
// out and painted, then closed, in a window that lives on: what the heap holds
// while the note is open (bytes per byte of note, goal at most 8), what is
// left once it is closed (goal within 5 MB of before), and the first frame's
// time. Runs on the application's counting allocator; the window's fonts and
// pictures, and one note opened and closed before, are in place first, so the
// figures are the note's own.

#include <benchmark/benchmark.h>

#include "../wendle_core/prose.hpp"

#include <chrono>
#include <optional>
#include <string>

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

    void frame(wendle_editor::Editor& editor)
    {
        gui::RawInput raw;
        raw.time = time += 1.0 / 60.0;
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

} // namespace
