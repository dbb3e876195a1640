// What the settings overlay adds to a frame: a window of list rows and
// paragraphs drawn alone, and the same with the overlay open over it on a
// page whose body is a single note (the built-in pages' least).

#include <benchmark/benchmark.h>

#include <string>

#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace {

// Both arguments build and draw the same window, so the difference between their times is the
// overlay's share.
void BM_WindowFrame(benchmark::State& state)
{
    bool const overlay = state.range(0) != 0;
    gui::headless::Headless h({ 1280, 800 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    // Settings and page outlive the frame lambda, so whatever the page keeps carries over from one
    // frame to the next instead of being rebuilt.
    wendle_ui::settings::Settings settings;
    wendle_ui::settings_page::SettingsEnv const env { .theme = theme, .fonts = fonts };
    wendle_ui::settings_page::SettingsPage page = wendle_ui::settings_page::SettingsPage::with_pages({}, {});
    std::string const paragraph = "A paragraph of a note as the editor would show it, long enough to wrap "
                                  "over a few lines of the text column at its usual width.";
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        // The rows fill a column 260 wide, and the paragraphs start at x = 300, so the two do not
        // overlap.
        gui::Ui side = ui.child(gui::Rect::from_min_size({ 0, 0 }, { 260, 800 }));
        for (int i = 0; i < 24; ++i) {
            wendle_ui::widgets::Row row(kit, "Note " + std::to_string(i));
            row.lead = wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::FileText);
            (void)row.show_with_trailing(side);
        }
        gui::Painter p = ui.painter();
        // The appended number makes each paragraph a different text, so no two can share one
        // layout within a frame. The last starts at 20 + 38 * 19 = 742, inside the window's height
        // of 800.
        for (int i = 0; i < 20; ++i) {
            wendle_ui::GalleyRef text = wendle_ui::styled_paragraph(
                ui, fonts, paragraph + std::to_string(i), 15.0f, 400.0f, 700.0f, theme.text);
            p.galley({ 300.0f, 20.0f + 38.0f * static_cast<float>(i) }, text, theme.text);
        }
        // Shown after the rows and paragraphs, which are drawn in full either way.
        if (overlay)
            benchmark::DoNotOptimize(page.show(ctx, settings, env));
    };
    theme.apply(h.ctx());
    // Three untimed frames take the first-use work, so the loop measures a settled window.
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}
// Reported as overlay:0 and overlay:1.
BENCHMARK(BM_WindowFrame)->Arg(0)->Arg(1)->ArgName("overlay")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
