// The view hub's `show` of a stored view whose tree is empty, beside the
// suggestion offers of other plugins' views: 50, and 500. Only the view's
// own offers are copied into its draw, so ten times the others' offers
// should cost about the same; the frame is run by the context alone.

#include <benchmark/benchmark.h>

#include <string>

#include "gui/context.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using wendle_ui::plugin_view::ViewHub;
using wendle_ui::plugin_view::ViewKey;

void BM_ViewHubShow(benchmark::State& state)
{
    auto const others = static_cast<std::size_t>(state.range(0));
    ViewHub hub;
    ViewKey const key("acme.tasks", "inbox");
    hub.put(key, std::nullopt, wendle_plugin::view::Node::column({}));
    for (std::size_t i = 0; i < others; ++i) {
        std::string const n = std::to_string(i);
        wendle_plugin::view::Suggestion offered;
        offered.text = "Alice " + n;
        // Plugins whose ids sort before the view's and after it.
        std::string const plugin = (i % 2 == 0 ? "a" : "z") + n + ".plugin";
        hub.offer(plugin, "inbox", "who", "al", { offered });
    }
    gui::Context ctx;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    theme.apply(ctx);
    gui::output::FullOutput out;
    gui::input::RawInput raw;
    raw.screen_rect = gui::Rect::from_min_size({ 0, 0 }, { 640, 800 });
    // One frame holds the calls, so the figure is of `show` and not of the
    // frame around it.
    ctx.run(
        raw,
        [&](gui::Context& c) {
            gui::Ui ui(c, gui::LayerId::background(), gui::id::make("bench"), c.screen_rect());
            for (int i = 0; i < 3; ++i)
                hub.show(ui, kit, key, std::nullopt);
            for (auto _ : state) {
                hub.show(ui, kit, key, std::nullopt);
                // The draw's output is taken each time, as a frame does.
                hub.clicked.clear();
            }
        },
        out);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["offers"] = static_cast<double>(others);
}
BENCHMARK(BM_ViewHubShow)->Arg(50)->Arg(500)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
