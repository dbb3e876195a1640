// The search picker over 2,000 choices, open: the whole headless frame in
// which a keystroke narrows the list. Only the rows in sight are laid out,
// so the cost stays near that of a short list.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

void BM_SearchPickerKeystroke(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back((i % 3 == 0 ? "Serif Display " : i % 3 == 1 ? "Sans Text " : "Mono Code ") + std::to_string(i));
    std::vector<wendle_ui::widgets::Choice> choices;
    for (auto const& n : names)
        choices.push_back({ .label = n });

    gui::headless::Headless h({ 1280, 800 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    theme.apply(h.ctx());
    gui::Id id = gui::id::make("font");
    gui::Rect pill = gui::Rect::from_min_size({ 40, 40 }, { 240, 30 });
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        benchmark::DoNotOptimize(kit.select_search(ui, pill, id, choices, 1000, "Search fonts"));
    };
    gui::memory_of(h.ctx()).insert_temp<bool>(gui::id::child(id, "open"), true);
    gui::request_focus(h.ctx(), gui::id::child(gui::id::child(id, "query"), "field"));
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    {
        gui::input::RawInput raw;
        raw.events.push_back(gui::input::TextEvent { "s" });
        h.run(std::move(raw), frame);
        auto query = gui::memory_of(h.ctx()).get_copy<std::string>(gui::id::child(id, "query"));
        if (query != std::string("s")) {
            state.SkipWithError("the search field took no typing");
            return;
        }
        gui::input::RawInput back;
        back.events.push_back(gui::input::KeyEvent { gui::Key::Backspace, true, false, {} });
        h.run(std::move(back), frame);
    }
    // Alternately types a letter and takes it back, so every measured frame
    // narrows or widens the matches.
    bool typed = false;
    for (auto _ : state) {
        gui::input::RawInput raw;
        if (typed)
            raw.events.push_back(gui::input::KeyEvent { gui::Key::Backspace, true, false, {} });
        else
            raw.events.push_back(gui::input::TextEvent { "s" });
        typed = !typed;
        h.run(std::move(raw), frame);
    }
}
BENCHMARK(BM_SearchPickerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
