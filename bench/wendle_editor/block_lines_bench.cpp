// Laying out a view of 50 lines that holds 10 highlighted code lines (with
// their fences), 5 inline formulas and 2 picture lines, with every cache warm:
// the highlighter's result is done, formulas measured and rendered, the
// pictures decoded and the galleys of the last frame kept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/layout/diagram_blocks.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace layout = wendle_editor::layout;
namespace md = wendle_core::markdown;
namespace hl = wendle_editor::highlight;

// view_text fills the note up to this many lines and Setup::view lays out just as many, so every
// index it uses has a line.
constexpr std::size_t IN_VIEW = 50;

std::string view_text()
{
    std::string text;
    auto add = [&](std::string const& line) { text += line + "\n"; };
    add("# Notes with blocks");
    for (int i = 0; i < 5; ++i)
        add("Paragraph " + std::to_string(i) + " with a formula $x_" + std::to_string(i)
            + "^2$ in the middle of its running text, long enough to wrap onto a second row of the column.");
    add("```python");
    for (int i = 0; i < 10; ++i)
        add("    total = total + values[" + std::to_string(i) + "] * 2  # step " + std::to_string(i));
    add("```");
    add("![[garden.png]]");
    add("![[tower.png|300]]");
    // The lines so far come to 20: a heading, 5 paragraphs, 10 code lines with 2 fences, and 2
    // pictures. This adds 30 plain ones to reach 50.
    while (std::count(text.begin(), text.end(), '\n') < static_cast<long>(IN_VIEW))
        add("Plain text of a paragraph with **bold** and *italic* words and a [[Wiki link|alias]].");
    return text;
}

struct Setup {
    Setup()
        : text(view_text())
        , rope(text)
        , lines(md::parse::parse_with(text, syntaxes))
        , theme(wendle_ui::theme::Theme::dark())
    {
        for (bool inline_formula : { false, true })
            diagrams.register_renderer(std::make_shared<wendle_ui::math::MathRenderer>(inline_formula));
        // These strings must match what view_text writes between the dollar signs, "x_0^2" to
        // "x_4^2"; a formula spelt differently would have no ready result here.
        for (int i = 0; i < 5; ++i) {
            std::string const formula = "x_" + std::to_string(i) + "^2";
            diagrams.script_for_testing("math-inline", formula,
                wendle_ui::diagrams::diagram_state::Ready { gui::TextureId::user(1), false, 0.1, { 20, 20 } });
        }
        // Real pictures in an in-memory vault, decoded and uploaded first.
        auto flat = [](std::uint32_t w, std::uint32_t h) {
            // Four bytes a pixel, all of value 200. The cast comes first so that the whole product
            // is worked out in size_t rather than in 32 bits.
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 200);
            auto const png = wendle_ui::app_mark::png_rect(rgba, w, h);
            return png ? std::string(png->begin(), png->end()) : std::string();
        };
        std::shared_ptr<wendle_fs::Fs> vault(wendle_fs::mem::MemFs::holding(
            "/vault", { { { "garden.png", flat(1600, 800) }, { "tower.png", flat(320, 1600) } }, {} }));
        images.set_vault(vault);
        for (char const* name : { "garden.png", "tower.png" }) {
            // Each round asks for the picture, and if it isn't ready waits for a result and polls
            // before asking again. It stops at the first Ready, or after 64 rounds.
            for (int round = 0; round < 64; ++round) {
                if (std::holds_alternative<wendle_ui::images::shown::Ready>(images.get_with(name, top, top)))
                    break;
                images.wait_for_result(std::chrono::seconds(20));
                images.poll();
            }
        }
        // Built after the renderers are registered and the formulas given their results, since it
        // is worked out from diagrams as it stands now.
        blocks = std::make_shared<std::vector<layout::DiagramBlock>>(layout::diagram_blocks(lines, rope, diagrams));
        if (auto made = hl::Highlighter::create(ctx))
            highlighter.emplace(std::move(*made));
        code = std::make_shared<std::vector<hl::CodeBlock>>(hl::code_blocks(lines, rope, {}, *highlighter));
        // The note has a single fenced block, so front() is the one to wait for. The highlighter
        // is asked, given 100 microseconds and polled, up to 20,000 times, which is at least two
        // seconds of sleep before giving up.
        for (int i = 0; i < 20000; ++i) {
            hl::CodeBlock const& b = code->front();
            if (highlighter->get(b.key, b.lang, b.text))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            highlighter->poll();
        }
    }

    // The layouter holds plain pointers to this Setup's highlighter, diagrams and math, so the
    // Setup must outlive it and stay where it is. The code and diagram blocks are shared instead.
    layout::Layouter layouter()
    {
        layout::Layouter lay { .ctx = ctx, .theme = theme, .fonts = fonts, .images = images, .width = 640.0f };
        lay.picture_base = top;
        lay.code = code;
        lay.blocks = blocks;
        lay.highlighter = &*highlighter;
        lay.diagrams = &diagrams;
        lay.math = &math;
        return lay;
    }

    void view(layout::Layouter const& lay)
    {
        // Each result goes to DoNotOptimize, so the compiler can't drop a layout whose value
        // nobody reads.
        for (std::size_t line = 0; line < IN_VIEW; ++line)
            benchmark::DoNotOptimize(lay.line_hiding(rope, lines, line, true, {}));
    }

    // Members are built in the order they are declared, whatever the constructor's list says:
    // lines needs syntaxes and text, rope needs text, and images needs ctx. Keep them in this
    // order.
    md::syntax::SyntaxRegistry syntaxes;
    std::string text;
    rope::Rope rope;
    std::vector<md::LineInfo> lines;
    gui::context::Context ctx;
    gui::TextureManager textures;
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images { ctx };
    // The same path the in-memory vault is rooted at, where both pictures lie.
    wendle_ui::images::Folder top = std::filesystem::path("/vault");
    wendle_ui::diagrams::Diagrams diagrams;
    // Every formula has one size and nothing reaches the math helper.
    wendle_ui::math::Measures math { [](std::string_view, bool) -> tl::expected<wendle_ui::math::Laid, std::string> {
        return wendle_ui::math::Laid { wendle_ui::math::Metrics { 1.2f, 0.9f, 0.3f }, {} };
    } };
    // Empty until the constructor body fills it, which comes before the code blocks are worked out
    // with it.
    std::optional<hl::Highlighter> highlighter;
    std::shared_ptr<std::vector<hl::CodeBlock>> code;
    std::shared_ptr<std::vector<layout::DiagramBlock>> blocks;
};

void BM_ViewWithBlocksWarm(benchmark::State& state)
{
    Setup s;
    layout::Layouter const lay = s.layouter();
    // An untimed first view fills the caches, and the end_frame after it closes that frame, so the
    // loop's first round already finds a finished frame behind it.
    s.view(lay);
    s.ctx.fonts().end_frame(s.textures);
    for (auto _ : state) {
        s.view(lay);
        state.PauseTiming();
        // Every view is closed as a frame of its own, so the next one meets the galleys as a
        // running editor would. The clock is stopped because only the layout is measured.
        s.ctx.fonts().end_frame(s.textures);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewWithBlocksWarm)->Unit(benchmark::kMicrosecond);

} // namespace
