// The embed cache on the frame's path: looking up 20 embedded notes that are
// cached and were compared with their files less than a second ago, and
// laying out the card of a note of 100 lines against one of 10,000, which
// must cost the same since a card stops after 380 points of content.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace embed = wendle_editor::embed;
namespace layout = wendle_editor::layout;
namespace md = wendle_core::markdown;

constexpr int NOTES = 20;

std::string note_of(int lines)
{
    std::string text = "# A note\n";
    for (int i = 0; i < lines; ++i)
        text += "Line " + std::to_string(i) + " with **bold** and a [[link]] in it.\n";
    return text;
}

void BM_GetCachedEmbeds(benchmark::State& state)
{
    wendle_fs::Contents contents;
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < NOTES; ++i) {
        std::string const name = "note" + std::to_string(100 + i) + ".md";
        contents.files.emplace_back(name, note_of(40));
        paths.push_back(std::filesystem::path("/vault") / name);
    }
    auto fs = wendle_fs::mem::MemFs::holding("/vault", std::move(contents));
    md::syntax::SyntaxRegistry const syntaxes;
    embed::Embeds embeds;
    for (auto const& path : paths)
        benchmark::DoNotOptimize(embeds.get(fs.get(), path, syntaxes));
    for (auto _ : state) {
        for (auto const& path : paths)
            benchmark::DoNotOptimize(embeds.get(fs.get(), path, syntaxes));
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}
BENCHMARK(BM_GetCachedEmbeds)->Unit(benchmark::kMicrosecond);

void BM_CardOfANote(benchmark::State& state)
{
    md::syntax::SyntaxRegistry const syntaxes;
    auto const doc
        = std::make_shared<embed::Doc const>(embed::Doc::note(note_of(static_cast<int>(state.range(0))), syntaxes));
    gui::context::Context ctx;
    gui::TextureManager textures;
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
    layout::Layouter const lay { .ctx = ctx, .theme = theme, .fonts = fonts, .images = images, .width = 640.0f };
    layout::CardContent const content { doc, 0, doc->lines.size(), std::nullopt };
    // Galleys of the last frame stay cached, as they do between frames.
    benchmark::DoNotOptimize(lay.card("A note", "A note", "file", 0.0f, 0.0f, content));
    ctx.fonts().end_frame(textures);
    std::size_t lines = 0;
    for (auto _ : state) {
        layout::EmbedBlock card = lay.card("A note", "A note", "file", 0.0f, 0.0f, content);
        lines = card.lines.size();
        benchmark::DoNotOptimize(card);
        state.PauseTiming();
        ctx.fonts().end_frame(textures);
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CardOfANote)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace
