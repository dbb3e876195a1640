// The properties panel of a note with forty properties of mixed types, drawn
// again with nothing changed: what `show` costs in a frame (timed alone),
// and the whole headless frame around it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/inspector.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace props = wendle_core::markdown::properties;

// Builds the note's front matter from eight templates used in turn, five lines of each. Every
// template needs exactly two {} marks, the first in the key and the second in the value.
std::string forty_properties()
{
    char const* const lines[] = {
        "title{}: Weekly plan {}\n",
        "count{}: {}\n",
        "due{}: 2024-03-0{}\n",
        "done{}: true # {}\n",
        "tags{}: [work, plan{}]\n",
        "site{}: https://example.org/{}\n",
        "parent{}: \"[[Note {}]]\"\n",
        "when{}: 2024-03-01 09:{}0\n",
    };
    std::string text = "---\n";
    for (int i = 0; i < 40; ++i) {
        std::string line = lines[i % 8];
        std::string const n = std::to_string(i);
        // find returns the leftmost mark, so the key is filled before the value. For i = 10 the
        // third template gives "due10: 2024-03-04", since 10 % 6 is 4.
        line.replace(line.find("{}"), 2, n);
        // A remainder of six keeps the tens of the minutes between 0 and 5: i = 7 gives "when7:
        // 2024-03-01 09:10".
        line.replace(line.find("{}"), 2, std::to_string(i % 6));
        text += line;
    }
    return text + "---\nBody\n";
}

// Declaration order matters: front is parsed from text and kit is made from theme and fonts, so
// each must come after what it uses.
struct Scene {
    gui::headless::Headless h { { 420, 2400 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    wendle_ui::property_types::PropertyTypes types;
    std::vector<wendle_ui::schema::PropertySpec> specs { { "status", "text" }, { "mood", "choice" } };
    std::string const text = forty_properties();
    props::FrontMatter const front = props::FrontMatter::parse(text);
    wendle_ui::inspector::Inspector inspector;
    std::size_t answered = 0;

    Scene()
    {
        theme.apply(h.ctx());
        // Three frames outside the timing let first-use work finish before a benchmark starts.
        for (int i = 0; i < 3; ++i)
            frame();
    }
    void frame(std::chrono::nanoseconds* spent = nullptr)
    {
        h.run({}, [&](gui::Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
            // Started after the Ui is made and read right after show returns, so the headless
            // frame around it stays out of spent.
            auto const start = std::chrono::steady_clock::now();
            answered += inspector.show(ui, ctx.screen_rect(), front, specs, types, kit).size();
            if (spent)
                *spent = std::chrono::steady_clock::now() - start;
        });
    }
};

void BM_InspectorShowFortyUnchanged(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        std::chrono::nanoseconds spent {};
        scene.frame(&spent);
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    // Both counts run from construction, so an answer or a copy in the warm-up frames fails the
    // benchmark too. Either would mean that the frames weren't the unchanged ones to be measured.
    if (scene.answered != 0 || scene.inspector.copies != 0)
        state.SkipWithError("a frame without input answered or copied something");
}
BENCHMARK(BM_InspectorShowFortyUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_InspectorFrameFortyUnchanged(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.frame();
}
BENCHMARK(BM_InspectorFrameFortyUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
