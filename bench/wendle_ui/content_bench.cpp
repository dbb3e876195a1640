// The kit's content pieces at their limits: a board of 12 lanes of 500 cards
// (the most a plugin view may pass) and a 20,000-character markdown text, each
// drawn as a whole warm headless frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/lanes.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

// Sets up one window, theme and kit for the whole run and calls `body` once in every frame, the
// three untimed ones included. `body` is held by reference and must therefore build its data
// beforehand: anything it makes inside is timed.
template<typename Body> void warm_frames(benchmark::State& state, gui::Vec2 size, Body&& body)
{
    gui::headless::Headless h(size);
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    theme.apply(h.ctx());
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        body(ui, kit);
    };
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}

void BM_LanesFrameWarm(benchmark::State& state)
{
    // Filled completely before the first card is made, so the vector no longer grows, and moves
    // its strings, once cards are built from them.
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i)
        texts.push_back("Card " + std::to_string(i) + ": follow up on the reading notes");
    std::vector<wendle_ui::lanes::Lane> board(12);
    for (std::size_t l = 0; l < board.size(); ++l) {
        board[l].title = "Lane";
        // Each lane gets the same 500 texts, 6,000 cards in all. Card 0 has both a detail and a
        // true flag, card 3 only the detail, card 5 only the flag.
        for (std::size_t c = 0; c < texts.size(); ++c)
            board[l].cards.push_back(
                { texts[c], c % 3 == 0 ? std::optional<std::string_view>("A detail") : std::nullopt, c % 5 == 0 });
    }
    gui::Id id = gui::id::make("lanes");
    warm_frames(state, { 1280, 800 }, [&](gui::Ui& ui, wendle_ui::widgets::Kit const& kit) {
        benchmark::DoNotOptimize(kit.lanes(ui, id, board, "Add a card"));
    });
}
BENCHMARK(BM_LanesFrameWarm)->Unit(benchmark::kMillisecond);

void BM_MarkdownFrameWarm(benchmark::State& state)
{
    std::string text;
    // The loop ends at the first whole section that reaches 20,000 bytes, so the text usually
    // overshoots.
    for (int i = 0; text.size() < 20000; ++i) {
        text += "## Section " + std::to_string(i) + "\n";
        text += "Some **strong** and *emphasised* words with `code` and a [link](https://example.org).\n";
        text += "- a bullet\n- [x] a done task\n> a quote\n\n";
    }
    // Cuts the overshoot, perhaps in mid-section. The text is plain ASCII, so bytes equal
    // characters and the cut can't split one.
    text.resize(20000);
    warm_frames(state, { 800, 600 }, [&](gui::Ui& ui, wendle_ui::widgets::Kit const& kit) { kit.markdown(ui, text); });
}
BENCHMARK(BM_MarkdownFrameWarm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
