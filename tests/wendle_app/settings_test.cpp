// The settings screen in the frame: what its pages are shown, the slow-action
// warning of developer mode, closing once a pass is over, and the keyboard
// kept in it.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "screen.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"

namespace {

namespace fs = std::filesystem;
namespace spelling = wendle_editor::spelling;
namespace sa = wendle_ui::settings_page::action;
using wendle_test::Screen;

struct StatusSpeller : spelling::Speller {
    spelling::Status shown;
    spelling::Verdict verdict(std::string_view) override { return spelling::Verdict::Correct; }
    std::uint64_t revision() const override { return 0; }
    spelling::State state() const override { return spelling::State::Other; }
    spelling::Status status() const override { return shown; }
};

// A page that keeps what it was last shown of the application.
struct Seeing : wendle_ui::settings_page::Page {
    std::optional<std::string> spelling;
    std::size_t languages = 99;
    std::string config;
    std::string_view id() const override { return "seeing"; }
    std::string_view title() const override { return "Seeing"; }
    void capture(wendle_ui::settings_page::PageContext const& context) override
    {
        spelling = context.spelling;
        languages = context.spelling_languages.size();
        config = context.config_dir;
    }
    std::optional<std::string> body(
        gui::ui::Ui&, wendle_ui::widgets::Kit const&, wendle_ui::settings::Settings&) override
    {
        return std::nullopt;
    }
};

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
        page = seeing.get();
        app->settings_screen_mut().page->pages.push_back(std::move(seeing));
    }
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
                "Words spelled wrong are underlined, by this computer's English (United Kingdom) dictionary "
                "(Hunspell). Right-click one for spellings." },
            { "failed", spelling::Status { Kind::Failed, "", "", "No dictionary for “xx”" }, "No dictionary for “xx”" },
        }) {
        SCOPED_TRACE(c.name);
        Settings s;
        if (c.status) {
            s.app->set_speller_maker([status = *c.status](std::string_view) {
                auto speller = std::make_shared<StatusSpeller>();
                speller->shown = status;
                return speller;
            });
        }
        s.frame();
        s.frame();
        EXPECT_EQ(s.page->spelling, c.line ? std::optional(std::string(*c.line)) : std::nullopt);
        EXPECT_EQ(s.page->config, s.app->config_dir()->string());
        EXPECT_EQ(s.page->languages, 0u) << "none until they are found";
    }
}

TEST(SettingsScreen, SlowActionsAreToldInDeveloperModeOnly)
{
    for (bool developer : { false, true }) {
        SCOPED_TRACE(developer);
        Settings s;
        s.app->settings_mut().developer = developer;
        s.app->set_url_opener([](std::string const&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            return true;
        });
        s.frame();
        s.heard.clear();
        s.asked({ sa::OpenUrl { "https://example.org/\"q\"" }, sa::Copy { "quick" } });
        std::vector<std::string> slow;
        for (std::string const& line : s.heard)
            if (line.starts_with("Slow in Settings: "))
                slow.push_back(line);
        if (!developer) {
            EXPECT_TRUE(slow.empty());
            continue;
        }
        ASSERT_EQ(slow.size(), 1u) << "copying is quick";
        std::string const start = "Slow in Settings: OpenUrl { address: \"https://example.org/\\\"q\\\"\" } took ";
        EXPECT_TRUE(slow[0].starts_with(start)) << slow[0];
        EXPECT_TRUE(slow[0].ends_with(" ms")) << slow[0];
        std::string const ms = slow[0].substr(start.size(), slow[0].size() - start.size() - 3);
        EXPECT_EQ(ms.size() - ms.find('.'), 2u) << "one decimal: " << ms;
    }
}

TEST(SettingsScreen, ClosesOnceThePassThatAskedIsOverAndDirectlyOnClose)
{
    Settings s;
    s.frame();
    s.asked({ sa::OpenNote { s.notes / "a.md" } });
    EXPECT_TRUE(s.app->modals().settings) << "not in the same frame";
    ASSERT_TRUE(s.app->front_tab());
    s.frame();
    EXPECT_FALSE(s.app->modals().settings);
    EXPECT_FALSE(s.app->settings_screen().close_after);
    EXPECT_TRUE(s.app->focus_editor_asked());

    Settings t;
    t.frame();
    t.asked({ sa::Close {} });
    EXPECT_FALSE(t.app->modals().settings);
    EXPECT_FALSE(t.app->settings_screen().page);
    EXPECT_TRUE(t.app->focus_editor_asked());
}

TEST(SettingsScreen, ChangedSavesTheSettings)
{
    Settings s;
    s.frame();
    fs::path const file = *s.app->config_dir() / wendle_ui::settings::FILE_NAME;
    fs::remove(file);
    s.app->settings_mut().spell_language = "nl_NL";
    s.asked({ sa::Changed {} });
    EXPECT_NE(wendle_test::read_file(file).find("nl_NL"), std::string::npos);
}

} // namespace

TEST(SettingsScreen, TabStaysInItAndEscapeClosesIt)
{
    // The page's rows and its two buttons, over the note and the sidebar.
    gui::input::Event const tab = gui::input::KeyEvent { gui::Key::Tab, true, false, {} };
    gui::input::Event const escape = gui::input::KeyEvent { gui::Key::Escape, true, false, {} };
    for (int const tabs : { 0, 1, 12 }) {
        SCOPED_TRACE(tabs);
        Settings s;
        (void)s.settled();
        std::set<std::uint64_t> reached;
        for (int i = 0; i < tabs; ++i) {
            s.frame({ tab });
            std::optional<gui::Id> const focused = gui::focused_id(s.headless.ctx());
            ASSERT_TRUE(focused) << "press " << i;
            std::optional<gui::LayerId> const layer = gui::state(s.headless.ctx()).previous_layer(*focused);
            ASSERT_TRUE(layer);
            EXPECT_EQ(layer->order, gui::Order::Foreground) << "press " << i << " reached what the scrim covers";
            reached.insert(focused->value);
        }
        if (tabs == 12) {
            EXPECT_EQ(reached.size(), 3u) << "the page's row, zoom and close, round and round";
        }
        // A control with the focus gives it up first; then the page closes.
        if (tabs > 0) {
            s.frame({ escape });
            s.frame();
            ASSERT_TRUE(s.app->modals().settings);
            EXPECT_FALSE(gui::focused_id(s.headless.ctx()));
        }
        s.frame({ escape });
        s.frame();
        EXPECT_FALSE(s.app->modals().settings);
    }
}
