// The sidebar's frame over a fully open tree scrolled to its middle, 40 rows
// in view: open folders out of sight are stepped over by their kept heights,
// so a tree 100 times larger must cost little more than the rows drawn.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "gui/scroll.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using namespace wendle_ui::sidebar;

// `entries` entries in folders of 20: the folder and 19 notes, the first of
// them its folder note.
std::vector<Node> vault_of(std::size_t entries)
{
    std::vector<Node> roots;
    for (std::size_t f = 0; f * 20 < entries; ++f) {
        std::string const name = "Folder " + std::to_string(1000 + f);
        fs::path const folder = fs::path("/vault") / name;
        std::vector<Node> children;
        children.push_back({ name, folder / (name + ".md"), std::nullopt });
        for (int n = 1; n < 19; ++n) {
            std::string const note = "Note " + std::to_string(n) + " of " + name;
            children.push_back({ note, folder / (note + ".md"), std::nullopt });
        }
        roots.push_back({ name, folder, std::move(children) });
    }
    return roots;
}

void BM_SidebarFrameOpenTree(benchmark::State& state)
{
    auto const entries = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t IN_VIEW = 40;
    float const height = LIST_TOP + 26.0f + ROW_HEIGHT * IN_VIEW;
    gui::Context ctx;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    theme.apply(ctx);
    std::vector<Node> const roots = vault_of(entries);
    Sidebar sidebar;
    for (Node const& folder : roots)
        sidebar.open_folders.insert(folder.path);
    wendle_core::vault::NoteIndex index;
    Actions actions;
    auto frame = [&](gui::Context& c) {
        gui::ui::Ui ui(c, gui::LayerId::background(), gui::id::make("bench"), c.screen_rect());
        SidebarContext const context { .theme = theme,
            .fonts = fonts,
            .vault = fs::path("/vault"),
            .active = roots[roots.size() / 2].path / "Note 3.md",
            .roots = roots,
            .tree_generation = 1,
            .index = &index };
        actions.clear();
        show(ui, gui::Rect::from_min_size({ 0, 0 }, { DEFAULT_WIDTH, height }), sidebar, context, actions);
    };
    auto run = [&](std::vector<gui::input::Event> events) {
        gui::input::RawInput raw;
        raw.screen_rect = gui::Rect::from_min_size({ 0, 0 }, { 900, height });
        raw.events = std::move(events);
        gui::output::FullOutput out;
        ctx.run(raw, frame, out);
    };
    run({ gui::input::PointerMovedEvent { { 120, height / 2 } } });
    // The middle of the tree: entries rows of 28 (the folder notes are their folders' rows).
    float const rows = static_cast<float>(entries - roots.size());
    gui::ScrollArea::scroll_to(ctx, gui::id::make("tree"), { 0, rows * ROW_HEIGHT / 2.0f });
    for (int i = 0; i < 3; ++i)
        run({});
    for (auto _ : state)
        run({});
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SidebarFrameOpenTree)->Arg(200)->Arg(20'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
