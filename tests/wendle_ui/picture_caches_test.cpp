// The picture, PDF page, block and formula caches as layouts use them: every
// answer a screen has to handle can be put in place and comes back as given.

#include <gtest/gtest.h>

#include <cmath>

#include "gui/context.hpp"
#include "support/synced_fs.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/lightbox.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using namespace wendle_ui;

TEST(PictureCache, EveryAnswerComesBackAsScriptedAndTheRestIsNotAvailableYet)
{
    images::Images cache;
    images::Folder const base = std::filesystem::path("/vault/notes");
    images::Folder const root = std::filesystem::path("/vault");
    struct Case {
        char const* reference;
        images::Shown shown;
    };
    Case const cases[] = {
        { "ready.png", images::shown::Ready { gui::TextureId::user(7), { 640, 480 }, true, 0.1 } },
        { "loading.png", images::shown::Loading {} },
        { "coming.png", images::shown::Coming { { 20, 10 } } },
        { "broken.png", images::shown::Failed { "Couldn't read image" } },
    };
    std::uint64_t generation = cache.generation();
    for (Case const& c : cases) {
        cache.script(c.reference, c.shown);
        EXPECT_GT(cache.generation(), generation) << "a newly known picture asks layouts to be redone";
        generation = cache.generation();
    }
    for (Case const& c : cases)
        EXPECT_EQ(cache.get_with(c.reference, base, root), c.shown) << c.reference;
    EXPECT_EQ(cache.get_with("elsewhere.png", base, root),
        images::Shown(images::shown::Failed { "Pictures in notes aren't available yet" }));

    cache.script_look("ready.png", { { 640, 480 }, gui::Color32::RED });
    cache.script_file("ready.png", "/vault/notes/ready.png");
    EXPECT_EQ(cache.known_look("ready.png", base, root), (images::KnownLook { { 640, 480 }, gui::Color32::RED }));
    EXPECT_EQ(cache.known_look("loading.png", base, root), std::nullopt);
    EXPECT_EQ(cache.find("ready.png", base, root), std::filesystem::path("/vault/notes/ready.png"));
    EXPECT_EQ(cache.find("elsewhere.png", base, root), std::nullopt);

    cache.hovering("a.gif", base, root);
    (void)cache.get_with("b.gif", base, root, true);
    EXPECT_EQ(cache.hovered(), (std::vector<std::string> { "a.gif", "b.gif" }));

    // A changed file drops what was made of it under every name it was
    // found by, and only that.
    cache.script_file("again.png", "/vault/notes/../notes/ready.png");
    cache.script("again.png", images::shown::Loading {});
    generation = cache.generation();
    cache.forget("/vault/notes/ready.png");
    EXPECT_GT(cache.generation(), generation);
    EXPECT_EQ(cache.get_with("ready.png", base, root),
        images::Shown(images::shown::Failed { "Pictures in notes aren't available yet" }));
    EXPECT_EQ(cache.get_with("again.png", base, root),
        images::Shown(images::shown::Failed { "Pictures in notes aren't available yet" }));
    EXPECT_EQ(cache.known_look("ready.png", base, root), std::nullopt);
    EXPECT_EQ(cache.get_with("loading.png", base, root), images::Shown(images::shown::Loading {}));
    EXPECT_EQ(cache.find("ready.png", base, root), std::filesystem::path("/vault/notes/ready.png"))
        << "the file is still where it was";
}

TEST(PictureCache, APictureASyncedVaultStillFetchesIsAPlaceholderOfItsSize)
{
    images::Images cache;
    images::Folder const base = std::filesystem::path("/vault");
    auto vault = std::make_shared<wendle_test::SyncedFs>("/vault");
    vault->on_the_way["attachments/my photo.png"] = { 640, 480 };
    cache.set_vault(vault);
    images::Shown const placeholder = images::shown::Coming { { 640, 480 } };
    images::Shown const missing = images::shown::Failed { "Pictures in notes aren't available yet" };
    EXPECT_EQ(cache.get_with("attachments/my%20photo.png", base, base), placeholder) << "escapes decoded first";
    EXPECT_EQ(cache.get_with("attachments/other.png", base, base), missing);
    vault->synced = false;
    EXPECT_EQ(cache.get_with("attachments/my%20photo.png", base, base), missing);
}

TEST(PictureCache, PdfPagesAnswerEveryStateAndRecordTheWidthAskedFor)
{
    images::Images cache;
    using namespace images::pdf::page_shown;
    images::pdf::PageShown const states[] = {
        Ready { gui::TextureId::user(3), 12, 1.29f },
        Waiting { 12, 1.29f },
        Loading {},
        Failed { "Couldn't read this PDF" },
    };
    for (std::size_t page = 0; page < std::size(states); ++page)
        cache.script_page("book.pdf", page, states[page]);
    for (std::size_t page = 0; page < std::size(states); ++page)
        EXPECT_EQ(cache.pdf_page("book.pdf", page, 700.0f, std::nullopt, std::nullopt), states[page]);
    EXPECT_EQ(cache.pdf_page("book.pdf", 9, 1400.0f, std::nullopt, std::nullopt),
        images::pdf::PageShown(Failed { "PDF pages in notes aren't available yet" }));
    ASSERT_EQ(cache.pages_asked().size(), 5u);
    EXPECT_EQ(cache.pages_asked().back(), std::make_tuple(std::string("book.pdf"), std::size_t { 9 }, 1400.0f));
}

TEST(PictureCache, AnimationRepaintsFallOnTheFiftyMillisecondGrid)
{
    struct Case {
        double now;
        std::optional<double> delay;
        double expected; ///< seconds from now; negative for no repaint
    };
    Case const cases[] = {
        { 10.00, 0.01, 0.05 }, // raised to the shortest delay
        { 10.01, 0.07, 0.09 }, // due at 10.08, next grid point 10.10
        { 10.00, 0.05, 0.05 }, // landing on a grid point stays on it
        { 10.00, std::nullopt, -1 },
    };
    for (Case const& c : cases) {
        gui::Context ctx;
        gui::RawInput raw;
        raw.time = c.now;
        gui::output::FullOutput out = ctx.run(raw, [&](gui::Context& g) { images::schedule_frame(g, c.delay); });
        if (c.expected < 0)
            EXPECT_EQ(out.repaint_delay, gui::output::NO_REPAINT);
        else
            EXPECT_NEAR(out.repaint_delay, c.expected, 1e-6) << "at " << c.now;
    }
}

TEST(BlockRenderers, LanguagesStatesAndColoursAsLayoutsAskForThem)
{
    diagrams::Diagrams blocks;
    auto const colors = diagrams::DiagramColors::of(theme::Theme::dark());
    std::uint64_t const revision = blocks.revision();
    EXPECT_FALSE(blocks.draws("mermaid"));
    blocks.script_language("mermaid");
    EXPECT_GT(blocks.revision(), revision);
    EXPECT_TRUE(blocks.draws("Mermaid"));

    using namespace diagrams::diagram_state;
    auto message = std::make_shared<std::string const>("Parse error on line 2");
    blocks.script("mermaid", "graph TD", Ready { gui::TextureId::user(1), false, 1.0 / 24, { 300, 120 } });
    blocks.script("mermaid", "graph ??", Failed { message });
    EXPECT_EQ(blocks.get_in("mermaid", "graph TD", 1.0f, 640.0f, colors),
        diagrams::DiagramState(Ready { gui::TextureId::user(1), false, 1.0 / 24, { 300, 120 } }));
    EXPECT_EQ(blocks.get_in("mermaid", "graph ??", 1.0f, std::nullopt, colors),
        diagrams::DiagramState(Failed { std::make_shared<std::string const>("Parse error on line 2") }));
    EXPECT_EQ(blocks.get_in("mermaid", "graph LR", 1.0f, std::nullopt, colors), diagrams::DiagramState(Pending {}));
    EXPECT_EQ(blocks.get_in("plantuml", "@startuml", 1.0f, std::nullopt, colors), diagrams::DiagramState(Failed {}));
    ASSERT_EQ(blocks.asked().size(), 4u);
    EXPECT_EQ(blocks.asked()[0].width, 640.0f);
    EXPECT_EQ(blocks.asked()[0].colors, colors);

    // The tint sits 16 % of the way from the page to the accent.
    auto const light = diagrams::DiagramColors::of(theme::Theme::light());
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(light.bg, (diagrams::Rgb { 0xfb, 0xfb, 0xfa }));
    EXPECT_EQ(light.accent, (diagrams::Rgb { 0x74, 0x57, 0xf0 }));
    EXPECT_EQ(light.tint, (diagrams::Rgb { 229, 225, 248 }));
}

TEST(FormulaSizes, ScriptedSizesFailuresAndTheMacroJoin)
{
    math::Measures measures;
    measures.script("x^2", false, math::Metrics { 1.5f, 0.9f, 0.1f });
    measures.script("\\frac", true, std::make_shared<std::string const>("Expected group after '\\frac'"));
    EXPECT_EQ(measures.get("x^2", false), math::Measure(math::Metrics { 1.5f, 0.9f, 0.1f }));
    auto failed = [](math::Measure const& m) { return *std::get<std::shared_ptr<std::string const>>(m); };
    EXPECT_EQ(failed(measures.get("x^2", true)), "This formula can't be drawn");
    EXPECT_EQ(failed(measures.get("\\frac", true)), "Expected group after '\\frac'");

    EXPECT_EQ(math::source("", "x+1"), "x+1");
    EXPECT_EQ(math::source("\\def\\R{\\mathbb{R}}", "x \\in \\R"), "\\def\\R{\\mathbb{R}}\nx \\in \\R");
}

} // namespace
