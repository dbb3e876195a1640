// The settings screen in the frame: what its pages are shown, the slow-action
// warning of developer mode, closing once a pass is over, and the keyboard
// kept in it.

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <thread>

#include "fake_keychain.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"

namespace settings_tests {

namespace fs = std::filesystem;
namespace spelling = wendle_editor::spelling;
namespace sa = wendle_ui::settings_page::action;
using wendle_test::Screen;

// Only status() gives back what a test puts in `shown`. The other answers are fixed, with the
// revision held at 0, so the status is the one thing that differs between two spellers.
struct StatusSpeller : spelling::Speller {
    spelling::Status shown;
    spelling::Verdict verdict(std::string_view) override { return spelling::Verdict::Correct; }
    std::uint64_t revision() const override { return 0; }
    spelling::State state() const override { return spelling::State::Other; }
    spelling::Status status() const override { return shown; }
};

// A page that keeps what it was last shown of the application, counts its
// captures and pushes what the test gives it.
struct Seeing : wendle_ui::settings_page::Page {
    // "not shown" and the two 99s can't be mistaken for an empty status or an empty list: a test
    // that expects "" or 0 fails if show() didn't run.
    std::string spelling = "not shown";
    std::size_t languages = 99;
    std::optional<fs::path> settings_file;
    std::size_t installed = 99;
    int captured = 0;
    std::optional<wendle_ui::settings_page::Action> capture_gives;
    std::vector<wendle_ui::settings_page::Action> push;
    std::string_view id() const override { return "seeing"; }
    std::string_view title() const override { return "Seeing"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Settings; }
    // std::exchange empties `capture_gives` as it hands the action over, so an action set once is
    // given to one capture and later frames only count.
    std::optional<wendle_ui::settings_page::Action> capture(gui::Context&) override
    {
        ++captured;
        return std::exchange(capture_gives, std::nullopt);
    }
    // What the context holds is copied into the page's own fields, because the tests read it after
    // the frame has ended.
    void show(gui::ui::Ui&, wendle_ui::settings_page::PageContext& context) override
    {
        spelling = context.env.spell_status;
        languages = context.env.spell_languages.size();
        settings_file = context.env.settings_file;
        installed = context.env.installed.size();
        for (wendle_ui::settings_page::Action& action : push)
            context.actions.push_back(std::move(action));
        // The actions have been moved from, and an emptied list means the next frame asks for
        // nothing again.
        push.clear();
    }
};

// Opens the settings over a vault of one note, with a Seeing page added as the last page and
// turned to. The screen owns that page and `page` only points at it, so a test mustn't read it
// once the screen has closed and let its pages go.
struct Settings : Screen {
    Seeing* page = nullptr;
    // Never found: its worker is never run.
    wendle_app::app::LanguageList languages { {}, [](std::string_view, std::function<void()>) { return true; } };

    Settings()
        : Screen(wendle_test::Files { { "a.md", "a\n" } })
    {
        app->set_languages(&languages);
        app->open_settings();
        auto seeing = std::make_unique<Seeing>();
        // Taken before the page is moved into the list, since `seeing` is null afterwards.
        page = seeing.get();
        wendle_ui::settings_page::SettingsPage& overlay = *app->settings_screen_mut().page;
        overlay.pages.push_back(std::move(seeing));
        // The index of the page just added. With the application's eleven pages before it the list
        // has twelve, so this is 11.
        overlay.open = overlay.pages.size() - 1;
    }
    // Hands the actions to the application directly, without a frame or a page that pushes them.
    // That lets a test look at the state between the asking and the next frame.
    void asked(std::vector<wendle_ui::settings_page::Action> const& actions)
    {
        app->settings_asked(headless.ctx(), actions);
    }
};

TEST(SettingsScreen, TheSpellingLineFollowsTheSpeller)
{
    using Kind = spelling::Status::Kind;
    struct Case {
        std::string_view name;
        std::optional<spelling::Status> status;
        std::optional<std::string_view> line;
    };
    for (Case const& c :
        std::initializer_list<Case> {
            { "no speller", std::nullopt, std::nullopt },
            { "reading", spelling::Status { Kind::Reading, "", "", "" }, "Reading this computer's dictionary…" },
            { "in use", spelling::Status { Kind::InUse, "en_GB", "Hunspell", "" },
                "Words spelled wrong are underlined, by this computer's English (GB) dictionary "
                "(Hunspell). Right-click one for spellings." },
            { "failed", spelling::Status { Kind::Failed, "", "", "No dictionary for “xx”" }, "No dictionary for “xx”" },
        }) {
        SCOPED_TRACE(c.name);
        // Each case gets an application of its own, so the speller of one can't show up in the
        // next.
        Settings s;
        if (c.status) {
            // The status is copied into the maker, and each speller made gets it, however often
            // the application asks for one.
            s.app->set_speller_maker([status = *c.status](std::string_view) {
                auto speller = std::make_shared<StatusSpeller>();
                speller->shown = status;
                return speller;
            });
        }
        s.frame();
        s.frame();
        // A case without a line expects the empty string. The page starts with "not shown", so
        // this also tells that it was shown at all.
        EXPECT_EQ(s.page->spelling, c.line.value_or(""));
        EXPECT_EQ(s.page->settings_file, *s.app->config_dir() / wendle_ui::settings::FILE_NAME);
        EXPECT_EQ(s.page->languages, 0u) << "none until they are found";
    }
}

TEST(SettingsScreen, SlowActionsAreToldInDeveloperModeOnly)
{
    for (bool developer : { false, true }) {
        SCOPED_TRACE(developer);
        Settings s;
        s.app->settings_mut().developer = developer;
        // Only opening the address takes time on this clock, however busy the machine.
        auto now = std::make_shared<wendle_perf::Clock::time_point>();
        s.app->stand_ins().clock = [now] { return *now; };
        s.app->stand_ins().open_url = [now](std::string const&) {
            *now += std::chrono::milliseconds(8);
            return true;
        };
        s.frame();
        // Drops what was heard while the screen opened, so that the lines gathered below come from
        // the two actions.
        s.heard.clear();
        // The quotes in the address are there for the told line, which has to show them escaped
        // with a backslash.
        s.asked({ sa::OpenUrl { "https://example.org/\"q\"" }, sa::Copy { "quick" } });
        std::vector<std::string> slow;
        for (std::string const& line : s.heard)
            if (line.starts_with("Slow in Settings: "))
                slow.push_back(line);
        // Outside developer mode there is no line to take apart, so the checks on its text are
        // left out.
        if (!developer) {
            EXPECT_TRUE(slow.empty());
            continue;
        }
        ASSERT_EQ(slow.size(), 1u) << "copying is quick";
        std::string const start = "Slow in Settings: OpenUrl { address: \"https://example.org/\\\"q\\\"\" } took ";
        EXPECT_TRUE(slow[0].starts_with(start)) << slow[0];
        EXPECT_TRUE(slow[0].ends_with(" ms")) << slow[0];
        // What is left between the start and the three characters of " ms", which is the number
        // alone.
        std::string const ms = slow[0].substr(start.size(), slow[0].size() - start.size() - 3);
        // For a text such as "8.0" the size is 3 and the point is at 1, which leaves 2: the point
        // and one digit.
        EXPECT_EQ(ms.size() - ms.find('.'), 2u) << "one decimal: " << ms;
    }
}

TEST(SettingsScreen, ClosesOnceThePassThatAskedIsOverAndDirectlyOnClose)
{
    Settings s;
    s.frame();
    s.asked({ sa::OpenNote { s.notes / "a.md" } });
    EXPECT_TRUE(s.app->modals().settings) << "not in the same frame";
    // The note is opened at once; it is only the closing that waits for the frame below.
    ASSERT_TRUE(s.app->front_tab());
    s.frame();
    EXPECT_FALSE(s.app->modals().settings);
    // The request to close is used up by the frame that carried it out.
    EXPECT_FALSE(s.app->settings_screen().close_after);
    EXPECT_TRUE(s.app->focus_editor_asked());

    // Close is tried on a second application, as the first has no settings left open. No frame
    // runs between the asking and the checks, so the closing has to happen within the call.
    Settings t;
    t.frame();
    t.asked({ sa::Close {} });
    EXPECT_FALSE(t.app->modals().settings);
    // The screen's pages are gone from here on, and the fixture's `page` pointer isn't to be used.
    EXPECT_FALSE(t.app->settings_screen().page);
    EXPECT_TRUE(t.app->focus_editor_asked());
}

TEST(SettingsScreen, ChangedSavesTheSettings)
{
    Settings s;
    s.frame();
    fs::path const file = *s.app->config_dir() / wendle_ui::settings::FILE_NAME;
    // With the file gone, whatever is read below was written by the Changed action.
    fs::remove(file);
    s.app->settings_mut().spell_language = "nl_NL";
    s.asked({ sa::Changed {} });
    EXPECT_NE(wendle_test::read_file(file).find("nl_NL"), std::string::npos);
}

TEST(SettingsScreen, TabStaysInItAndEscapeClosesIt)
{
    // The page's rows and its two buttons, over the note and the sidebar.
    gui::input::Event const tab = gui::input::KeyEvent { gui::Key::Tab, true, false, {} };
    gui::input::Event const escape = gui::input::KeyEvent { gui::Key::Escape, true, false, {} };
    // No press leaves nothing focused when Escape comes, one press leaves the first stop focused,
    // and thirty go round more than once.
    for (int const tabs : { 0, 1, 30 }) {
        SCOPED_TRACE(tabs);
        Settings s;
        (void)s.settled();
        std::set<std::uint64_t> reached;
        for (int i = 0; i < tabs; ++i) {
            s.frame({ tab });
            std::optional<gui::Id> const focused = gui::focused_id(s.headless.ctx());
            ASSERT_TRUE(focused) << "press " << i;
            // The layer the focused widget was drawn in tells whether the keyboard is still in the
            // settings or has got to the note or the sidebar under them.
            std::optional<gui::LayerId> const layer = gui::state(s.headless.ctx()).previous_layer(*focused);
            ASSERT_TRUE(layer);
            EXPECT_EQ(layer->order, gui::Order::Foreground) << "press " << i << " reached what the scrim covers";
            reached.insert(focused->value);
        }
        if (tabs == 30) {
            // Eleven pages and the added one make twelve rows, and the two buttons make fourteen
            // stops. Thirty presses go round twice and two further, and the set counts each stop
            // once.
            EXPECT_EQ(reached.size(), s.app->settings_screen().page->pages.size() + 2)
                << "the list's rows, zoom and close, round and round";
        }
        // From a row or a button (no field being typed in) the page closes
        // at once, as it does with nothing focused.
        s.frame({ escape });
        // One more frame, for a close that waits until the pass which asked for it is over.
        s.frame();
        EXPECT_FALSE(s.app->modals().settings);
    }
}

// Whether this computer keeps the open encrypted vault's key is the
// keychain's to say, and it may keep the answer long: the screen draws and
// takes keys meanwhile, and shows the answer once it came.
TEST(SettingsScreen, TheKeptKeyIsAskedForWhileTheScreenGoesOn)
{
    Screen w(wendle_test::Files { { "a.md", "a\n" } });
    fs::path const sealed_path = w.home.path() / "Sealed.wvault";
    auto made = wendle_fs::wvault::VaultFs::create(
        sealed_path, "passphrase", wendle_fs::wvault::Kdf { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 });
    ASSERT_TRUE(made);
    std::shared_ptr<wendle_fs::wvault::VaultFs> sealed = *made;
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    // Reads are held before the application gets the keychain, so no answer can slip in before the
    // waiting state has been looked at.
    chain->hold_reads();
    // The kept key has to lie under the name made from this vault's own id, or the last wait would
    // not see the vault reported as opening without asking.
    chain->entries["vault/" + wendle_app::app::WendleApp::vault_key(sealed->uuid())] = std::string(64, 'a');
    w.app->set_keychain(chain);
    w.app->open_vault(sealed_path, sealed);
    w.app->open_settings();
    w.app->open_page("general");

    // The wait also ends on a read made by this thread. Such a read then fails at the next line
    // with its reason, instead of the wait running out.
    ASSERT_TRUE(wendle_test::eventually([&] { return chain->held() || chain->read_here() > 0; }, [&] { w.frame(); }));
    ASSERT_EQ(chain->read_here(), 0) << "a worker asks the keychain, not the window's thread";
    // Two frames follow, the one that shows the asking and the one with Tab. If the count is 40
    // here it has to be 42 after them: one pass each, with neither frame left out nor run again.
    std::uint64_t const passes = w.headless.ctx().cumulative_pass_nr();
    gui::FullOutput const& asking = w.frame();
    EXPECT_TRUE(wendle_test::painted(asking, "Looking in this computer's keychain\u2026"));
    w.frame({ gui::input::KeyEvent { gui::Key::Tab, true, false, {} } });
    EXPECT_TRUE(gui::focused_id(w.headless.ctx())) << "a key is taken meanwhile";
    EXPECT_EQ(w.headless.ctx().cumulative_pass_nr(), passes + 2);

    chain->let_go();
    // The answer comes from another thread, at no fixed frame, so frames are run until the text is
    // painted.
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return wendle_test::painted(w.headless.output(), "This computer opens the vault without asking."); },
        [&] { w.frame(); }))
        << "the kept key is shown once the keychain answered";
    EXPECT_EQ(chain->read_here(), 0) << "never asked on the window's thread";
}

// The header's X closes with one click, whatever held the keys before, and
// also when the card fills the window; the click's own focus on the button
// is no field to leave first.
TEST(SettingsScreen, TheCloseButtonClosesAtOnce)
{
    for (bool const maximized : { false, true }) {
        SCOPED_TRACE(maximized ? "maximized" : "at its size");
        Settings s;
        // Set before the frames settle, so that the button is clicked where the large card has put
        // it.
        if (maximized)
            s.app->settings_mut().settings_size = wendle_ui::settings::Size { 5000.0f, 5000.0f };
        (void)s.settled();
        ASSERT_TRUE(s.click("settings-close"));
        s.frame();
        EXPECT_FALSE(s.app->modals().settings);
        EXPECT_TRUE(s.app->focus_editor_asked());
    }
}

TEST(SettingsScreen, OpensOnTheEditorPageOverThePalette)
{
    Screen w(wendle_test::Files { { "a.md", "a\n" } });
    w.app->open_palette(">");
    w.frame();
    ASSERT_TRUE(w.app->modals().palette);
    // The list is compared as a whole below, so it may hold only what open_settings adds.
    w.heard.clear();
    w.app->open_settings();
    // Looked at before another frame runs: the palette goes within the call itself.
    EXPECT_FALSE(w.app->modals().palette);
    // Read again after both open_page calls, so turning to a page has to keep this same screen
    // instead of making a new one.
    wendle_ui::settings_page::SettingsPage const& overlay = *w.app->settings_screen().page;
    EXPECT_EQ(overlay.pages.size(), 11u);
    EXPECT_EQ(overlay.pages[overlay.open]->id(), "editor");
    EXPECT_EQ(w.heard, (std::vector<std::string> { "open_settings", "refresh_look_lists", "load_plugins" }))
        << "the looks and the plugins are read afresh first";
    w.frame();
    EXPECT_TRUE(wendle_test::painted(w.frame(), "Body text size. Headings and code scale with it."))
        << "the Editor page is shown";

    // A page by name, with an item; an unknown one changes nothing.
    w.app->open_page("logs/performance");
    EXPECT_EQ(overlay.pages[overlay.open]->id(), "logs");
    w.app->open_page("nope");
    EXPECT_EQ(overlay.pages[overlay.open]->id(), "logs");
}

TEST(SettingsScreen, ActionsAreCarriedOutInTheOrderPushedAndTimed)
{
    Settings s;
    s.frame();
    fs::path const file = *s.app->config_dir() / wendle_ui::settings::FILE_NAME;
    // Whether the file exists tells open_url below if Changed had been carried out by then.
    fs::remove(file);
    std::vector<std::string> opened;
    s.app->stand_ins().open_url = [&](std::string const& url) {
        opened.push_back(url + (fs::exists(file) ? " after saving" : " before saving"));
        return true;
    };
    s.page->push = { sa::Copy { "first" }, sa::Changed {}, sa::OpenUrl { "https://example.org" }, sa::Copy { "last" } };
    gui::FullOutput const& out = s.frame();
    // The one entry shows two things: the address was opened once, and the settings pushed before
    // it were already on disk.
    EXPECT_EQ(opened, std::vector<std::string> { "https://example.org after saving" });
    // Both copies land in the same frame's output, where the later one replaces the earlier. Any
    // order that put "first" after "last" would show here.
    EXPECT_EQ(out.platform_output.copied_text, "last");
    ASSERT_TRUE(wendle_perf::record().last);
    std::set<std::string_view> parts;
    for (wendle_perf::Part const& part : wendle_perf::record().last->parts)
        parts.insert(part.name.text());
    // Drawing, the page itself and the carrying out are parts of their own, so a slow frame can be
    // put down to one of them.
    for (std::string_view part : { "settings: drawn", "settings page", "settings: what it was asked" })
        EXPECT_TRUE(parts.contains(part)) << part;
}

TEST(SettingsScreen, TheOpenPageCapturesBeforeTheKeysAndItsActionIsCarriedOut)
{
    Settings s;
    s.frame();
    s.frame();
    // The page was added without a frame being run after it, so the count started at 0 and both
    // frames are in it.
    EXPECT_EQ(s.page->captured, 2) << "once a frame";
    fs::path const file = *s.app->config_dir() / wendle_ui::settings::FILE_NAME;
    fs::remove(file);
    s.app->settings_mut().spell_language = "nl_NL";
    s.page->capture_gives = sa::Changed {};
    s.frame();
    EXPECT_NE(wendle_test::read_file(file).find("nl_NL"), std::string::npos);

    // Another page open: this one is captured no more.
    s.app->open_page("general");
    s.frame();
    // Two from the first frames and one from the frame that gave the action. The frame after the
    // turn to another page adds none, though this page is still in the list.
    EXPECT_EQ(s.page->captured, 3);
}

} // namespace settings_tests
