// A plugin's view drawn every frame by the renderer with a warm text cache:
// a column of 1,000 parts, and of 2,000 (the most a view may hold), the
// frame run by the context alone (no tessellation). Twice the parts should
// cost about twice the time: nothing in a draw grows faster than the tree.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/context.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using wendle_plugin::store::Value;

Value part(std::string kind, Value::Table rest)
{
    rest["kind"] = Value(std::move(kind));
    return Value(std::move(rest));
}

// Ten kinds in turn, each with its own texts, as a long list of a plugin's
// items would hold them.
Value view_of(std::size_t parts)
{
    Value::List items;
    for (std::size_t i = 0; items.size() + 1 < parts; ++i) {
        std::string const n = std::to_string(i);
        switch (i % 10) {
        case 0:
            items.push_back(part("caption", { { "text", "Group " + n } }));
            break;
        case 1:
            items.push_back(part("note", { { "text", "A note about item " + n + " and what it holds" } }));
            break;
        case 2:
            items.push_back(
                part("row", { { "text", "Item " + n }, { "icon", "file" }, { "hint", n }, { "target", n } }));
            break;
        case 3:
            items.push_back(part("check", { { "text", "Task " + n }, { "done", i % 3 == 0 }, { "target", n } }));
            break;
        case 4:
            items.push_back(part("fact", { { "name", "Count " + n }, { "value", n } }));
            break;
        case 5:
            items.push_back(part("pill", { { "text", "tag " + n }, { "tone", "soft" } }));
            break;
        case 6:
            items.push_back(part("button", { { "label", "Open " + n }, { "target", "open:" + n } }));
            break;
        case 7:
            items.push_back(part("range",
                { { "label", "Span " + n }, { "low", 2.5 }, { "high", 7.0 }, { "min", 0.0 }, { "max", 10.0 },
                    { "unit", "%" } }));
            break;
        case 8:
            items.push_back(part("divider", {}));
            break;
        default:
            items.push_back(part("space", { { "size", 6.0 } }));
            break;
        }
    }
    return Value(std::move(items));
}

void BM_PluginViewFrameWarm(benchmark::State& state)
{
    auto const parts = static_cast<std::size_t>(state.range(0));
    std::uint64_t count = 0;
    wendle_plugin::view::Node const tree = wendle_plugin::view::read(view_of(parts), 0, count);
    gui::Context ctx;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    theme.apply(ctx);
    gui::output::FullOutput out;
    auto frame = [&](gui::Context& c) {
        gui::Ui ui(c, gui::LayerId::background(), gui::id::make("bench"), c.screen_rect());
        wendle_ui::plugin_view::Out record;
        record.base = gui::id::make("plugin-view");
        wendle_ui::plugin_view::draw(ui, kit, "bench.plugin", tree, record);
    };
    auto run = [&] {
        gui::input::RawInput raw;
        raw.screen_rect = gui::Rect::from_min_size({ 0, 0 }, { 640, 800 });
        ctx.run(raw, frame, out);
    };
    for (int i = 0; i < 3; ++i)
        run();
    for (auto _ : state)
        run();
    state.counters["parts"] = static_cast<double>(count);
}
BENCHMARK(BM_PluginViewFrameWarm)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
