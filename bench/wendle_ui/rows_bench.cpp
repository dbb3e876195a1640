// Rows and fields on their hot paths: a long list scrolled to its middle,
// with only the rows in view laid out, and one keystroke in a focused field.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../tests/wendle_ui/tools/rows_scene.hpp"
#include "gui/headless.hpp"
#include "gui/scroll.hpp"
#include "wendle_ui/fonts.hpp"

namespace {

using gui::Ui;

constexpr float ROW = wendle_ui::widgets::ROW_HEIGHT;

// 1,000 rows in a scroll column 600 high: the rows above and below the view
// are only counted as space.
void BM_RowListFrameWarm(benchmark::State& state)
{
    gui::headless::Headless h({ 420, 640 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    std::vector<std::string> labels;
    for (int i = 0; i < 1000; ++i)
        labels.push_back("Note " + std::to_string(i) + " with a title too long to fit in the list's width at all");
    gui::Id list = gui::id::make("list");
    std::size_t shown = 0;
    auto frame = [&](gui::Context& ctx) {
        Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        gui::ScrollArea(list).max_height(600).show(ui, [&](Ui& inner) {
            inner.set_item_spacing({ 0, 0 });
            float top = gui::ScrollArea::offset_of(ctx, list).y;
            auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(top / ROW)));
            std::size_t last = std::min(labels.size(), first + static_cast<std::size_t>(600 / ROW) + 2);
            inner.add_space(static_cast<float>(first) * ROW);
            for (std::size_t i = first; i < last; ++i) {
                wendle_ui::widgets::Row row(kit, labels[i]);
                row.lead = wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::Star);
                row.detail = { { "2 d", std::nullopt } };
                row.selected = i == 500;
                row.show_with_trailing(inner);
            }
            inner.add_space(static_cast<float>(labels.size() - last) * ROW);
            shown = last - first;
        });
    };
    theme.apply(h.ctx());
    gui::ScrollArea::scroll_to(h.ctx(), list, { 0, 15000 });
    gui::input::RawInput pointer;
    pointer.events.push_back(gui::input::PointerMovedEvent { { 200, 300 } });
    h.run(std::move(pointer), frame);
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
    state.counters["rows_laid_out"] = static_cast<double>(shown);
}
BENCHMARK(BM_RowListFrameWarm)->Unit(benchmark::kMicrosecond);

// One typed char per frame in a focused field, the frame run by the context
// alone (no tessellation): what a keystroke costs the field. Every text is new
// to the layout cache, as in real typing; the field is emptied every 40 chars.
void BM_FieldKeystroke(benchmark::State& state)
{
    gui::Context ctx;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    theme.apply(ctx);
    std::string text;
    gui::Id id = gui::id::make("field");
    gui::output::FullOutput out;
    auto frame = [&](gui::Context& c) {
        Ui ui(c, gui::LayerId::background(), gui::id::make("bench"), c.screen_rect());
        wendle_ui::widgets::Field field(kit, id, text);
        field.clear = true;
        field.show(ui);
    };
    auto run = [&](std::optional<gui::input::Event> event) {
        gui::input::RawInput raw;
        raw.screen_rect = gui::Rect::from_min_size({ 0, 0 }, { 400, 100 });
        if (event)
            raw.events.push_back(*event);
        ctx.run(raw, frame, out);
    };
    run(std::nullopt);
    gui::request_focus(ctx, id);
    for (int i = 0; i < 3; ++i)
        run(std::nullopt);
    std::uint64_t typed = 0;
    for (auto _ : state) {
        if (text.size() >= 40) {
            state.PauseTiming();
            text.clear();
            state.ResumeTiming();
        }
        run(gui::input::TextEvent { std::string(1, static_cast<char>('a' + (typed * 7 + typed / 26) % 26)) });
        ++typed;
    }
    if (text.empty() || !gui::has_focus(ctx, id))
        state.SkipWithError("the keystrokes did not reach the field");
}
BENCHMARK(BM_FieldKeystroke)->Unit(benchmark::kMicrosecond);

void BM_RowsSceneFrameWarm(benchmark::State& state)
{
    gui::headless::Headless h(rows_scene::SIZE);
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    rows_scene::Texts texts;
    auto frame = [&](gui::Context& ctx) {
        Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        rows_scene::rows(ui, kit, texts);
    };
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}
BENCHMARK(BM_RowsSceneFrameWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
