// The palette in the frame: the corpus kept in step for its text search, the
// command rows, and what each of its answers does.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "screen.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/palette.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/theme/palettes.hpp"

namespace palette_tests {

namespace fs = std::filesystem;
namespace pa = wendle_ui::palette::action;
using wendle_test::Screen;

// A screen over two notes, one linking to the other, with helpers that wait for the corpus, answer
// the palette directly and count what the app has traced in `heard`.
struct Palette : Screen {
    explicit Palette(wendle_test::Files const& files = { { "Plan.md", "plans\n" }, { "Other.md", "[[Plan]]\n" } })
        : Screen(files)
    {
    }

    // Frames until a corpus refresh running now has been taken in.
    void until_refreshed()
    {
        (void)wendle_test::eventually([&] { return !app->refreshing(); }, [&] { frame(); });
        // A fatal assertion in a helper leaves the helper alone; the test that called it goes on.
        ASSERT_FALSE(app->refreshing());
    }
    // Hands the app an answer as if the palette had given it, so a test needs no keys or clicks to
    // choose a row.
    void answer(wendle_ui::palette::Action const& action) { app->palette_answer(headless.ctx(), action); }
    bool palette_open() const { return app->modals().palette; }
    // Counts whole lines equal to `line`, not lines that contain it, since `heard` was last
    // cleared.
    std::size_t count(std::string_view line) const { return static_cast<std::size_t>(std::ranges::count(heard, line)); }
};

// Three refreshes are told apart by their cause: the links panel, the start of a text search, and
// a rescan that has to wait. Each is let finish before the next step, or `refreshing()` could
// still be true from the one before.
TEST(PaletteCorpus, TextSearchRefreshesOnceAndARescanWaitsForTheClose)
{
    Palette p;
    p.open("Plan.md");
    p.app->toggle_panel("links");
    p.frame();
    EXPECT_TRUE(p.app->refreshing()) << "the links panel asked for the corpus";
    p.until_refreshed();
    p.frame();
    // Cleared after the first refresh, so the count at the end covers the later ones alone.
    p.heard.clear();

    p.app->open_palette("/pla");
    p.frame();
    EXPECT_TRUE(p.app->refreshing()) << "a text search brings the corpus up to date";
    p.until_refreshed();
    p.frame({ gui::input::TextEvent { "n" } });
    // Asked for while the palette is open: the request is kept in `wanted`, and no refresh starts
    // until the palette closes.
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

// Starts a text search over an edited tab and looks at the app's state in the very frame that
// takes the corpus in, by way of the step hook.
TEST(PaletteCorpus, ABatchIsTakenInWithTheTabsUnsavedTexts)
{
    Palette p;
    p.open("Plan.md");
    p.app->toggle_panel("links");
    p.frame();
    p.until_refreshed();
    p.frame();
    // The links lists must exist before the batch comes, as the hook reads their stale flags.
    ASSERT_TRUE(p.app->last_read().links);

    // Put into the tab's document and not saved. On disk the note still says "plans", so a hit for
    // "zebra" can come from the tab alone.
    p.tab("Plan.md")->editor->document.insert("zebra ");
    p.app->open_palette("/zebra");
    // Seen right after the corpus step of the frame that takes the batch in:
    // the panel of a later pass builds its lists again.
    struct Seen {
        // Each default is the opposite of what is expected below, so a field that was not filled
        // in fails its check.
        bool refreshing = true;
        bool ready = false;
        bool unlinked_stale = false;
        bool backlinks_stale = true;
        bool palette_searched = true;
    };
    std::optional<Seen> seen;
    p.app->stand_ins().step_hook = [&](int step) {
        // Keeps the first sighting only: later passes are ignored once `seen` is set, and earlier
        // ones because the corpus has not been traced as taken in yet.
        if (step != 36 || seen || std::ranges::count(p.heard, "corpus taken in") == 0)
            return;
        auto const& links = p.app->last_read().links;
        seen = Seen { p.app->refreshing(), p.app->search().ready, links && links->unlinked_stale,
            links && links->backlinks_stale, p.app->chrome().palette && p.app->chrome().palette->search };
    };
    // Cleared before the first frame of the search, or a line left by the earlier refresh would
    // set off the hook too soon.
    p.heard.clear();
    p.frame();
    ASSERT_TRUE(p.app->refreshing());
    (void)wendle_test::eventually([&] { return seen.has_value(); }, [&] { p.frame(); });
    // The hook refers to locals of this test, and `seen` is destroyed before `p`, so the hook is
    // taken out once it has done its work.
    p.app->stand_ins().step_hook = {};
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->refreshing) << "the receiving end is dropped";
    EXPECT_TRUE(seen->ready);
    EXPECT_TRUE(seen->unlinked_stale);
    EXPECT_FALSE(seen->backlinks_stale);
    EXPECT_FALSE(seen->palette_searched) << "the palette searches again";
    bool unsaved = false;
    // The result pairs a path with its text; it is enough that the edited note is among them.
    for (auto const& [path, text] : p.app->corpus().holding("zebra"))
        unsaved = unsaved || path == p.notes / "Plan.md";
    EXPECT_TRUE(unsaved) << "the unsaved text is searched";
    EXPECT_FALSE(p.app->corpus().pointed().empty());
}

// The same palette is asked twice, first with a plain query and then with ">", and the command
// rows of each answer are compared.
TEST(PaletteCommands, ListedAfterTheMarkWithoutThePaletteItselfAndWithShortcuts)
{
    Palette p;
    p.app->open_palette("quick");
    p.frame();
    ASSERT_TRUE(p.app->chrome().palette);
    // Picks the command rows out of a mixed list. With nothing listed it gives an empty vector,
    // and the rows are copies, so they stay good after later frames.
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
    // Stops the test here if the command is not listed, as the next line reads through the
    // iterator.
    ASSERT_NE(quick, rows.end());
    EXPECT_EQ(quick->shortcut, "Ctrl+P");
}

// Each case gets a palette of its own, opened and drawn once, then answered; what is checked is
// whether it closed, whether the editor was asked to take the keys, and which tab is in front.
TEST(PaletteAnswers, EachClosesThePaletteButAPreview)
{
    struct Case {
        std::string_view name;
        wendle_ui::palette::Action action;
        bool stays_open = false;
        bool focus = false;
        // The file name of the tab in front, or nothing when the answer should open no tab.
        std::optional<std::string_view> front;
        bool passing = false;
    };
    // The paths of the two open actions are left empty here, because the vault's folder is known
    // only once the case's `Palette` is made. "Plan" names a note that exists, so it is opened
    // like the others; "Fresh.md" already has its ending and must not get a second one.
    for (Case const& c : std::initializer_list<Case> {
             { "dismissed", pa::Close {}, false, true, std::nullopt, false },
             { "open", pa::Open { "" }, false, true, "Plan.md", true },
             { "open at", pa::OpenAt { 3, "" }, false, true, "Plan.md", true },
             { "create", pa::Create { "Fresh.md" }, false, true, "Fresh.md", false },
             { "create over an existing note", pa::Create { "Plan" }, false, true, "Plan.md", true },
             { "create an unsafe name", pa::Create { "  ...  " }, false, false, std::nullopt, false },
             { "a command that opens the palette again", pa::Run { "quick_open" }, true, true, std::nullopt, false },
             { "a preview", pa::Preview { "theme", "dark" }, true, false, std::nullopt, false },
         }) {
        SCOPED_TRACE(c.name);
        Palette p;
        // A copy, since the case is const and the path has still to be filled in.
        wendle_ui::palette::Action action = c.action;
        if (auto* open = std::get_if<pa::Open>(&action))
            open->path = (p.notes / "Plan.md").string();
        if (auto* open = std::get_if<pa::OpenAt>(&action))
            open->path = (p.notes / "Plan.md").string();
        // The palette has to be open before the answer, or "closed afterwards" would prove
        // nothing.
        p.app->open_palette("x");
        p.frame();
        p.answer(action);
        EXPECT_EQ(p.palette_open(), c.stays_open);
        EXPECT_EQ(p.app->focus_editor_asked(), c.focus);
        wendle_app::app::Tab const* front = p.app->front_tab();
        // Both sides are made optional strings, so that no tab compares equal to no expected name.
        EXPECT_EQ(front ? std::optional(front->path.filename().string()) : std::nullopt,
            c.front ? std::optional(std::string(*c.front)) : std::nullopt);
        if (front) {
            EXPECT_EQ(front->passing, c.passing);
        }
    }
    // Made once, with a single ending.
    Palette p;
    // The name is kept as it was given: the file is `Plan.md.md`, with no third ending, and the
    // note `Plan.md` beside it keeps its text.
    p.answer(pa::Create { "Plan.md.md" });
    EXPECT_TRUE(fs::exists(p.notes / "Plan.md.md"));
    EXPECT_EQ(wendle_test::read_file(p.notes / "Plan.md"), "plans\n");
}

// The app is built by hand here, because the `Palette` fixture comes with a vault.
TEST(PaletteAnswers, CreateWithoutAVaultDoesNothing)
{
    wendle_test::Home home;
    unsetenv("HOME");
    gui::headless::Headless headless { { 800, 600 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), {}, false, false);
    ASSERT_FALSE(app->vault_path());
    std::vector<std::string> heard;
    // Set after the app has started, so that `heard` holds what the answer caused and not the
    // lines of starting up.
    app->set_trace([&](std::string_view line) { heard.emplace_back(line); });
    app->palette_answer(headless.ctx(), pa::Create { "Fresh" });
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(app->tabs().notes.empty());
}

// The first part reads a pick as an index into a list of pictures, the second as the name of a
// template.
TEST(PalettePicks, ByKindWithIndexesReadWhole)
{
    // An index is decimal digits only, the whole text, in range.
    struct Case {
        std::string_view value;
        std::optional<std::string_view> shown;
    };
    // "01" is still 1 and shows the second picture, while "2" is past the end of two. The last
    // value is 2^64 + 1, which would wrap round to 1 and show `b.png` if the overflow went
    // unnoticed.
    for (Case const& c :
        std::initializer_list<Case> { { "1", "b.png" }, { "01", "b.png" }, { "0", "a.png" }, { "2", std::nullopt },
            { "", std::nullopt }, { "-1", std::nullopt }, { "+1", std::nullopt }, { " 1", std::nullopt },
            { "1 ", std::nullopt }, { "1x", std::nullopt }, { "18446744073709551617", std::nullopt } }) {
        Palette p;
        // Puts up the list the index points into. Neither picture is on disk; the test compares
        // names alone.
        p.app->show_unused({ p.notes / "a.png", p.notes / "b.png" });
        p.answer(pa::Pick { "unused", std::string(c.value) });
        EXPECT_EQ(p.app->lightbox() ? std::optional(p.app->lightbox()->shown().filename().string()) : std::nullopt,
            c.shown ? std::optional(std::string(*c.shown)) : std::nullopt)
            << c.value;
        // Holds for a refused index as well as for a good one.
        EXPECT_FALSE(p.palette_open());
    }

    Palette p;
    // No note is open in this fresh window, so the template has nowhere to go: the user is told,
    // and no run is started.
    p.answer(pa::Pick { "template-insert", "Templates/Day.md" });
    EXPECT_EQ(p.app->shown_toast(), "Open a note to put a template in");
    EXPECT_TRUE(p.app->template_runs().runs.empty());
}

// The look pickers driven by keys: each highlighted entry is shown at once,
// Escape puts back what was there before the first, a pick keeps its own.
struct LookPicker : Palette {
    // Hides the `open` that takes a note, so on a `LookPicker` this name opens a picker. The frame
    // before lets the app settle, the one after draws the list, so that the next key reaches it.
    void open(std::string kind, std::vector<wendle_ui::palette::Choice> choices)
    {
        frame();
        app->open_picker(std::move(kind), "Looks", "Pick…", wendle_ui::icons::Icon::File, std::move(choices));
        frame();
    }
    void key(gui::Key key) { frame({ gui::input::KeyEvent { key, true, false, {} } }); }
    // The display name of the theme being drawn, not the id that the settings keep.
    std::string theme_name() const { return app->theme().name; }
    std::string pack_name() const { return app->theme().icon_pack.name; }
};

// An entry answers with its id and is shown by its name. The last field marks the one in use, so
// `current` has to be an id.
std::vector<wendle_ui::palette::Choice> theme_choices(std::string_view current)
{
    std::vector<wendle_ui::palette::Choice> choices;
    for (auto const& entry : wendle_ui::theme::available(std::nullopt))
        choices.push_back({ entry.id, entry.name, "", std::nullopt, entry.id == current });
    return choices;
}

TEST(PaletteLooks, ThemePreviewsGoBackOnEscapeAndAPickKeepsItsOwn)
{
    LookPicker p;
    p.frame();
    // Two ways to name one theme: `first` is the display name, `in_use` the id that marks the row
    // in the picker.
    std::string const first = p.theme_name();
    std::string const in_use = p.app->theming().theme_name;
    std::string const pack = p.pack_name();
    // A copy, to show later that previews left the stored choices alone.
    wendle_ui::settings::Settings const settings = p.app->settings();

    p.open("theme", theme_choices(in_use));
    std::vector<std::string> previewed;
    // The key moves the highlight and the extra frame lets the preview take hold before its name
    // is read.
    for (int i = 0; i < 3; ++i) {
        p.key(gui::Key::ArrowDown);
        p.frame();
        previewed.push_back(p.theme_name());
    }
    EXPECT_EQ(std::set<std::string>(previewed.begin(), previewed.end()).size(), 3u) << "each preview shows";
    EXPECT_NE(previewed.back(), first);
    // What is held is the look from before the first preview. Had each preview replaced it, Escape
    // would go back one step instead of to the start.
    EXPECT_TRUE(p.app->theming().look_before.holds());
    p.key(gui::Key::Escape);
    p.frame();
    EXPECT_FALSE(p.palette_open());
    EXPECT_EQ(p.theme_name(), first) << "the look before the first preview";
    EXPECT_EQ(p.pack_name(), pack);
    EXPECT_FALSE(p.app->theming().look_before.holds());
    EXPECT_EQ(p.app->settings().dark_theme, settings.dark_theme);
    EXPECT_EQ(p.app->settings().light_theme, settings.light_theme);

    // The second round starts from the restored look, moves two entries down and picks, so the
    // held look has to be dropped instead of put back.
    p.open("theme", theme_choices(in_use));
    p.key(gui::Key::ArrowDown);
    p.frame();
    p.key(gui::Key::ArrowDown);
    p.frame();
    std::string const chosen = p.theme_name();
    p.key(gui::Key::Enter);
    // Several frames, so that a look put back late would show.
    for (int i = 0; i < 3; ++i)
        p.frame();
    EXPECT_FALSE(p.palette_open());
    EXPECT_FALSE(p.app->theming().look_before.holds());
    EXPECT_EQ(p.theme_name(), chosen) << "a pick keeps the look it previewed";
    EXPECT_EQ(p.pack_name(), pack);
    std::vector<wendle_ui::theme::ThemeEntry> const themes = wendle_ui::theme::available(std::nullopt);
    // Looked up by name, because `chosen` is the display name, while the settings are compared by
    // id.
    auto const entry = std::ranges::find(themes, chosen, &wendle_ui::theme::ThemeEntry::name);
    ASSERT_NE(entry, themes.end());
    // A theme is stored in the slot of its own kind: a dark one changes `dark_theme`, a light one
    // `light_theme`.
    EXPECT_EQ(entry->dark ? p.app->settings().dark_theme : p.app->settings().light_theme, entry->id);
    EXPECT_EQ(p.app->theming().theme_name, entry->id);
}

// Settings opened over a preview, by its shortcut or its command, takes the
// palette away: the look the user had comes back with it, chosen nowhere.
TEST(PaletteLooks, APreviewGoesBackWhenSettingsOpensOverIt)
{
    struct Case {
        std::string_view name;
        std::string kind;
        // The way Settings is opened in this case; it runs while the preview is showing.
        std::function<void(LookPicker&)> open_settings;
    };
    std::vector<wendle_ui::palette::Choice> const packs { { "builtin", "Built in", "", std::nullopt, true },
        { "mine", "Mine", "", std::nullopt, false } };
    Case const cases[] = {
        { "a theme, Settings by its shortcut", "theme",
            [](LookPicker& p) {
                gui::Modifiers ctrl;
                ctrl.ctrl = true;
                ctrl.command = true;
                p.frame({ gui::input::KeyEvent { gui::Key::Comma, true, false, ctrl } });
            } },
        { "a theme, Settings by its command", "theme",
            [](LookPicker& p) {
                // The command needs a context, so it is run inside a frame of its own. That frame
                // does not update the app; the frames after it do.
                p.headless.run(gui::input::RawInput {},
                    [&](gui::Context& ctx) { p.app->run_command(ctx, wendle_ui::keymap::Command::Settings, p.clock); });
            } },
        { "an icon pack, Settings opened", "icons", [](LookPicker& p) { p.app->open_settings(); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        LookPicker p;
        // Written before the first frame. The folder's name is the id the choice answers with, and
        // the name in the file is what `pack_name` reports.
        wendle_test::write_file(*p.app->config_dir() / "icons" / "mine" / "pack.toml", "name = \"Mine\"\n");
        p.frame();
        std::string const theme = p.theme_name();
        std::string const pack = p.pack_name();
        wendle_ui::settings::Settings const settings = p.app->settings();
        p.open(c.kind, c.kind == "theme" ? theme_choices(p.app->theming().theme_name) : packs);
        p.key(gui::Key::ArrowDown);
        p.frame();
        // Without a preview on screen, finding the old look afterwards would prove nothing.
        ASSERT_TRUE(c.kind == "theme" ? p.theme_name() != theme : p.pack_name() != pack) << "the preview shows";
        c.open_settings(p);
        p.frame();
        p.frame();
        ASSERT_TRUE(p.app->modals().settings);
        EXPECT_FALSE(p.palette_open());
        EXPECT_EQ(p.theme_name(), theme);
        EXPECT_EQ(p.pack_name(), pack);
        EXPECT_FALSE(p.app->theming().look_before.holds());
        // The preview is not to be taken for a choice when Settings opens, so the stored ids stay
        // as they were.
        EXPECT_EQ(p.app->settings().dark_theme, settings.dark_theme);
        EXPECT_EQ(p.app->settings().light_theme, settings.light_theme);
        EXPECT_EQ(p.app->settings().icon_pack, settings.icon_pack);
    }
}

// Goes through the picker twice, once left with Escape and once with Enter, to see that the pack
// changes apart from the theme around it.
TEST(PaletteLooks, AnIconPackPreviewGoesBackIntoTheThemeInUse)
{
    LookPicker p;
    wendle_test::write_file(*p.app->config_dir() / "icons" / "mine" / "pack.toml", "name = \"Mine\"\n");
    p.frame();
    std::string const theme = p.theme_name();
    std::string const pack = p.pack_name();
    std::vector<wendle_ui::palette::Choice> const choices { { "builtin", "Built in", "", std::nullopt, true },
        { "mine", "Mine", "", std::nullopt, false } };

    p.open("icons", choices);
    p.key(gui::Key::ArrowDown);
    p.frame();
    EXPECT_EQ(p.pack_name(), "Mine");
    EXPECT_EQ(p.theme_name(), theme) << "only the icons change";
    p.key(gui::Key::Escape);
    p.frame();
    EXPECT_EQ(p.pack_name(), pack);
    EXPECT_EQ(p.theme_name(), theme);
    EXPECT_EQ(p.app->settings().icon_pack, "builtin");

    // The pack the preview put in stays once picked, without loading it again.
    p.open("icons", choices);
    p.key(gui::Key::ArrowDown);
    p.frame();
    // Cleared after the preview, so a load counted below could have come only from the pick.
    p.heard.clear();
    p.key(gui::Key::Enter);
    p.frame();
    EXPECT_EQ(p.pack_name(), "Mine");
    EXPECT_EQ(p.app->settings().icon_pack, "mine");
    EXPECT_EQ(p.app->theming().pack_name, "mine");
    EXPECT_EQ(p.count("reload_icons"), 0u);
}

} // namespace palette_tests
