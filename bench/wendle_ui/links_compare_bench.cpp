// What the links panel and the version compare cost a frame. Targets: the
// links panel with 300 backlinks of three lines each at most 2 ms a frame;
// the rows of a comparison of 100,000 changes at most 2 ms; a compare frame
// over a 100,000-line comparison at most 3 ms (only the rows in view laid
// out, the rows made again each frame since the dialog keeps no state).

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_core/history/diff.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/history_compare.hpp"
#include "wendle_ui/links_panel.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

using wendle_core::history::Change;
using wendle_core::history::ChangeKind;

void BM_LinksPanelFrame(benchmark::State& state)
{
    namespace lp = wendle_ui::links_panel;
    gui::headless::Headless h({ 360, 800 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit const kit { theme, fonts };
    lp::Links links;
    std::string const text = "A line of the other note that names [[Plan]] somewhere in the middle of what it says.";
    std::size_t const at = text.find("Plan");
    for (int i = 0; i < 300; ++i) {
        lp::Backlink note {
            .path = "notes/Note " + std::to_string(i) + ".md", .title = "Note " + std::to_string(i), .folder = "notes"
        };
        for (int l = 0; l < 3; ++l)
            note.mentions.push_back(lp::mention(text, at, at + 4));
        links.backlinks.push_back(std::move(note));
    }
    links.outgoing.push_back({ .label = "Plan", .target = "Plan", .path = "Plan.md" });
    std::vector<lp::Action> actions;
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        lp::show(ui, kit, links, actions);
        actions.clear();
    };
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { h.run({}, frame); });
    bench_goal::at_most(state, "a frame of the links panel took", fastest.ms(), 2.0, " ms");
}
BENCHMARK(BM_LinksPanelFrame)->Unit(benchmark::kMicrosecond);

// Every tenth line changed, so most runs fold and the rows walk every change.
std::vector<Change> changes_of(std::size_t count)
{
    std::vector<Change> changes;
    changes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ChangeKind const kind = i % 10 == 0 ? ChangeKind::Removed : i % 10 == 1 ? ChangeKind::Added : ChangeKind::Same;
        changes.push_back({ kind, "line " + std::to_string(i) + " of the note, with some words after it" });
    }
    return changes;
}

void BM_CompareRows(benchmark::State& state)
{
    std::vector<Change> const changes = changes_of(100'000);
    std::set<std::size_t> const opened;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto rows = wendle_ui::history_compare::rows(changes, opened);
            benchmark::DoNotOptimize(rows);
        });
    }
    bench_goal::at_most(state, "the rows of 100,000 changes took", fastest.ms(), 2.0, " ms");
}
BENCHMARK(BM_CompareRows)->Unit(benchmark::kMicrosecond);

void BM_CompareFrame(benchmark::State& state)
{
    namespace hc = wendle_ui::history_compare;
    gui::headless::Headless h({ 1400, 900 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit const kit { theme, fonts };
    std::vector<Change> const changes = changes_of(100'000);
    hc::Compared const compared { .title = "Plan",
        .subtitle = "Mar 4, 09:30",
        .changes = changes,
        .text = "",
        .can_restore = true,
        .has_before = true,
        .has_after = true };
    hc::Mode mode = hc::Mode::Changes;
    std::set<std::size_t> opened;
    auto frame = [&](gui::Context& ctx) { benchmark::DoNotOptimize(hc::show(ctx, kit, compared, mode, opened)); };
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { h.run({}, frame); });
    bench_goal::at_most(state, "a compare frame took", fastest.ms(), 3.0, " ms");
}
BENCHMARK(BM_CompareFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
