// The palette in the frame: the corpus kept in step for its text search, the
// command rows, and what each of its answers does.

#include <gtest/gtest.h>

#include <thread>

#include "screen.hpp"
#include "wendle_app/app/palette.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/palette.hpp"

namespace {

namespace fs = std::filesystem;
namespace pa = wendle_ui::palette::action;
using wendle_test::Screen;

struct Palette : Screen {
    explicit Palette(wendle_test::Files const& files = { { "Plan.md", "plans\n" }, { "Other.md", "[[Plan]]\n" } })
        : Screen(files)
    {
    }

    // Frames until a corpus refresh running now has been taken in.
    void until_refreshed()
    {
        for (int i = 0; i < 400 && app->refreshing(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(app->refreshing());
    }
    void answer(wendle_ui::palette::Action const& action) { app->palette_answer(headless.ctx(), action); }
    bool palette_open() const { return app->modals().palette; }
    std::size_t count(std::string_view line) const { return static_cast<std::size_t>(std::ranges::count(heard, line)); }
};

TEST(PaletteCorpus, TextSearchRefreshesOnceAndARescanWaitsForTheClose)
{
    Palette p;
    p.open("Plan.md");
    p.app->toggle_panel("links");
    p.frame();
    EXPECT_TRUE(p.app->refreshing()) << "the links panel asked for the corpus";
    p.until_refreshed();
    p.frame();
    p.heard.clear();

    p.app->open_palette("/pla");
    p.frame();
    EXPECT_TRUE(p.app->refreshing()) << "a text search brings the corpus up to date";
    p.until_refreshed();
    p.frame({ gui::input::TextEvent { "n" } });
    p.app->rescan_from(std::nullopt, std::nullopt);
    p.frame();
    EXPECT_FALSE(p.app->refreshing()) << "neither typing nor a rescan starts another while it is open";
    EXPECT_TRUE(p.app->search().wanted);
    p.answer(pa::Close {});
    p.frame();
    EXPECT_TRUE(p.app->refreshing()) << "closed, the refresh the rescan asked for starts at once";
    p.until_refreshed();
    EXPECT_EQ(p.count("corpus refresh with kept sieves"), 0u) << "only the run's first refresh reads them";
}

TEST(PaletteCorpus, ABatchIsTakenInWithTheTabsUnsavedTexts)
{
    Palette p;
    p.open("Plan.md");
    p.app->toggle_panel("links");
    p.frame();
    p.until_refreshed();
    p.frame();
    ASSERT_TRUE(p.app->last_read().links);

    p.tab("Plan.md")->editor->document.insert("zebra ");
    p.app->open_palette("/zebra");
    // Seen right after the corpus step of the frame that takes the batch in:
    // the panel of a later pass builds its lists again.
    struct Seen {
        bool refreshing = true;
        bool ready = false;
        bool unlinked_stale = false;
        bool backlinks_stale = true;
        bool palette_searched = true;
    };
    std::optional<Seen> seen;
    p.app->set_step_hook([&](int step) {
        if (step != 36 || seen || std::ranges::count(p.heard, "corpus taken in") == 0)
            return;
        auto const& links = p.app->last_read().links;
        seen = Seen { p.app->refreshing(), p.app->search().ready, links && links->unlinked_stale,
            links && links->backlinks_stale, p.app->chrome().palette && p.app->chrome().palette->search };
    });
    p.heard.clear();
    p.frame();
    ASSERT_TRUE(p.app->refreshing());
    for (int i = 0; i < 400 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p.frame();
    }
    p.app->set_step_hook({});
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->refreshing) << "the receiving end is dropped";
    EXPECT_TRUE(seen->ready);
    EXPECT_TRUE(seen->unlinked_stale);
    EXPECT_FALSE(seen->backlinks_stale);
    EXPECT_FALSE(seen->palette_searched) << "the palette searches again";
    bool unsaved = false;
    for (auto const& [path, text] : p.app->corpus().holding("zebra"))
        unsaved = unsaved || path == p.notes / "Plan.md";
    EXPECT_TRUE(unsaved) << "the unsaved text is searched";
    EXPECT_FALSE(p.app->corpus().pointed().empty());
}

TEST(PaletteCommands, ListedAfterTheMarkWithoutThePaletteItselfAndWithShortcuts)
{
    Palette p;
    p.app->open_palette("quick");
    p.frame();
    ASSERT_TRUE(p.app->chrome().palette);
    auto commands = [&] {
        std::vector<wendle_ui::palette::item::Command> out;
        auto const& listed = p.app->chrome().palette->listed;
        if (listed)
            for (auto const& row : listed->rows)
                if (auto const* command = std::get_if<wendle_ui::palette::item::Command>(&row))
                    out.push_back(*command);
        return out;
    };
    EXPECT_TRUE(commands().empty());
    p.app->open_palette(">");
    p.frame();
    std::vector<wendle_ui::palette::item::Command> const rows = commands();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::ranges::none_of(rows, [](auto const& row) { return row.id == "command_palette"; }));
    auto const quick = std::ranges::find(rows, "quick_open", &wendle_ui::palette::item::Command::id);
    ASSERT_NE(quick, rows.end());
    EXPECT_EQ(quick->shortcut, "Ctrl+P");
}

TEST(PaletteAnswers, EachClosesThePaletteButAPreview)
{
    struct Case {
        std::string_view name;
        wendle_ui::palette::Action action;
        bool stays_open = false;
        bool focus = false;
        std::optional<std::string_view> front;
        bool passing = false;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "dismissed", pa::Close {}, false, true, std::nullopt, false },
             { "open", pa::Open { "" }, false, true, "Plan.md", true },
             { "open at", pa::OpenAt { 3, "" }, false, true, "Plan.md", false },
             { "create", pa::Create { "Fresh.md" }, false, true, "Fresh.md", false },
             { "create over an existing note", pa::Create { "Plan" }, false, true, "Plan.md", true },
             { "create an unsafe name", pa::Create { "  ...  " }, false, false, std::nullopt, false },
             { "a command that opens the palette again", pa::Run { "quick_open" }, true, false, std::nullopt, false },
             { "a preview", pa::Preview { "theme", "dark" }, true, false, std::nullopt, false },
         }) {
        SCOPED_TRACE(c.name);
        Palette p;
        wendle_ui::palette::Action action = c.action;
        if (auto* open = std::get_if<pa::Open>(&action))
            open->path = (p.notes / "Plan.md").string();
        if (auto* open = std::get_if<pa::OpenAt>(&action))
            open->path = (p.notes / "Plan.md").string();
        p.app->open_palette("x");
        p.frame();
        p.answer(action);
        EXPECT_EQ(p.palette_open(), c.stays_open);
        EXPECT_EQ(p.app->focus_editor_asked(), c.focus);
        wendle_app::app::Tab const* front = p.app->front_tab();
        EXPECT_EQ(front ? std::optional(front->path.filename().string()) : std::nullopt,
            c.front ? std::optional(std::string(*c.front)) : std::nullopt);
        if (front) {
            EXPECT_EQ(front->passing, c.passing);
        }
    }
    // Made once, with a single ending.
    Palette p;
    p.answer(pa::Create { "Plan.md.md" });
    EXPECT_TRUE(fs::exists(p.notes / "Plan.md.md"));
    EXPECT_EQ(wendle_test::read_file(p.notes / "Plan.md"), "plans\n");
}

TEST(PaletteAnswers, CreateWithoutAVaultDoesNothing)
{
    wendle_test::Home home;
    unsetenv("HOME");
    gui::headless::Headless headless { { 800, 600 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), {}, false, false);
    ASSERT_FALSE(app->vault_path());
    std::vector<std::string> heard;
    app->set_trace([&](std::string_view line) { heard.emplace_back(line); });
    app->palette_answer(headless.ctx(), pa::Create { "Fresh" });
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(app->tabs().notes.empty());
}

TEST(PalettePicks, ByKindWithIndexesReadWhole)
{
    // An index is decimal digits only, the whole text, in range.
    struct Case {
        std::string_view value;
        std::optional<std::string_view> shown;
    };
    for (Case const& c :
        std::initializer_list<Case> { { "1", "b.png" }, { "01", "b.png" }, { "0", "a.png" }, { "2", std::nullopt },
            { "", std::nullopt }, { "-1", std::nullopt }, { "+1", std::nullopt }, { " 1", std::nullopt },
            { "1 ", std::nullopt }, { "1x", std::nullopt }, { "18446744073709551617", std::nullopt } }) {
        Palette p;
        p.app->show_unused({ p.notes / "a.png", p.notes / "b.png" });
        p.answer(pa::Pick { "unused", std::string(c.value) });
        EXPECT_EQ(p.app->lightbox() ? std::optional(p.app->lightbox()->shown().filename().string()) : std::nullopt,
            c.shown ? std::optional(std::string(*c.shown)) : std::nullopt)
            << c.value;
        EXPECT_FALSE(p.palette_open());
    }

    Palette p;
    p.answer(pa::Pick { "template-insert", "Templates/Day.md" });
    EXPECT_EQ(p.app->shown_toast(), "Open a note to put a template in");
    EXPECT_TRUE(p.app->template_runs().runs.empty());
}

} // namespace
