// Page titles into links: where the address stands by the time its title
// comes, what the note looks like after, and what is told when it fails.

#include <gtest/gtest.h>

#include <fstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "rope/rope.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_plugin/net.hpp"

namespace titles_tests {

using namespace wendle_app;
using app::WendleApp;
namespace fs = std::filesystem;
namespace outcome = app::title_outcome;

// Stands at the front of nearly every expected text below. Its 21 characters enter the positions
// worked out in the cases, so a longer or shorter address shifts them.
constexpr std::string_view ADDRESS = "https://example.com/a";

// One note open in a tab; fetches answer at once with `answer`.
struct Titling {
    // Members are destroyed in reverse order, so the app goes before the headless context it was
    // made from and before the home directory its notes lie in.
    wendle_test::Home home;
    gui::headless::Headless headless { { 900, 600 } };
    std::unique_ptr<WendleApp> app;
    // Requests that reached the built-in fetch, in order. A request handed to a plugin does not
    // show up here unless it falls back.
    std::vector<app::TitleAsk> asked;
    // Empty means the fetch is recorded but never answered, which leaves a test free to send the
    // answer itself later.
    std::optional<app::TitleOutcome> answer = outcome::Titled { "Example Domain" };
    double clock = 1.0;
    std::uint64_t tab = 0;

    Titling()
    {
        fs::create_directories(home.path() / "Notes");
        // The stream is a temporary, closed at the end of this statement, so the newline is on
        // disk before the app opens the note.
        std::ofstream(home.path() / "Notes" / "Links.md") << "\n";
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->switch_vault(home.path() / "Notes");
        app->open_looking(home.path() / "Notes" / "Links.md");
        tab = app->front_tab()->id;
        // The callback holds `this`, so a Titling must stay where it was built: a copy or a move
        // would leave the app writing to the old one. The answer goes into the sender during the
        // call and repeats the request's address, tab, position and `tell`; the note changes only
        // when a later step of the app reads it.
        app->set_page_fetch([this](app::TitleAsk ask, app::TitleSender to) {
            asked.push_back(ask);
            if (answer)
                (void)to->send({ *answer, ask.address, ask.tab, ask.position, ask.tell });
        });
        frame();
    }
    // Looked up afresh on each call and needs a front tab, so neither this nor `text` may be used
    // once the tab is closed.
    wendle_core::document::Document& doc() { return app->front_tab_mut()->editor->document; }
    // Returns void because ASSERT_TRUE needs it. A failure here leaves only this helper, and the
    // calling test runs on. The range is counted in characters, not bytes.
    void set_text(std::string_view text) { ASSERT_TRUE(doc().replace_range(0, doc().text().len_chars(), text)); }
    std::string text() { return doc().text().to_string(); }
    // Moves the clock half a second and then runs one update, so `clock` is the time of the last
    // frame: 1.5 once the constructor is done. Tests that need a longer wait add to `clock` first.
    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
};

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(PageTitles, TheAddressIsFoundWhereItIsNowAndReplaced)
{
    std::string const a(ADDRESS);
    std::string const link = "[Example Domain](" + a + ")";
    struct Case {
        std::string_view name;
        std::string text;
        // Where the address stood when its title was asked for, in characters. The text may no
        // longer match it: with 50 characters added above, the request says 4 and the address is
        // at 54.
        std::size_t position;
        std::string after;
    };
    // Distances are measured from the requested position to the start of the address. In the tie,
    // the addresses start at 0 and 26 and the position is 13, so both are 13 away. In "the nearer
    // of two" they start at 0 and 63 and the position is 59, so the second wins by 4 to 59. "ééé "
    // is 4 characters but 7 bytes, so a byte count would miss.
    Case const cases[] = {
        { "where it was", "see " + a + " here", 4, "see " + link + " here" },
        { "50 characters added above", repeat("0123456789", 5) + "see " + a + " here", 4,
            repeat("0123456789", 5) + "see " + link + " here" },
        { "after an opening parenthesis", "(" + a + ")", 1, "(" + a + ")" },
        { "after an opening angle bracket", "<" + a + ">", 1, "<" + a + ">" },
        { "already a link's text", "[" + a + "](x)", 1, "[" + a + "](x)" },
        { "before a letter", a + "x", 0, a + "x" },
        { "before a comma: the comma stays", a + ", then", 0, link + ", then" },
        { "before a full stop", "Read " + a + ".", 5, "Read " + link + "." },
        { "before a no-break space", a + "\u00a0next", 0, link + "\u00a0next" },
        { "the end of the note", "x " + a, 2, "x " + link },
        { "positions count characters", "ééé " + a, 4, "ééé " + link },
        { "equal distances: the earlier", a + " --- " + a, (a.size() + 5) / 2, link + " --- " + a },
        { "the nearer of two", a + " " + repeat("-", 40) + " " + a, a.size() + 38,
            a + " " + repeat("-", 40) + " " + link },
        { "4000 away: found", repeat("-", 4000) + a, 0, repeat("-", 4000) + link },
        { "4001 away: nothing", repeat("-", 4001) + a, 0, repeat("-", 4001) + a },
        { "edited away: nothing", "https://example.com/b", 0, "https://example.com/b" },
    };
    Titling t;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        t.set_text(c.text);
        // Keeps the replacement of the whole text apart from the link that follows. Joined in one
        // step, the undo below would also take back the case's own text.
        t.doc().close_undo_step();
        t.app->fetch_title(t.tab, c.position, a, false);
        t.frame();
        EXPECT_EQ(t.text(), c.after);
        // Where nothing was replaced there is no link to undo, and an undo would reach back to the
        // text set for the case.
        if (c.after != c.text) {
            ASSERT_TRUE(t.doc().undo());
            EXPECT_EQ(t.text(), c.text) << "one undo takes the link back";
        }
    }
    // Holds for the unchanged cases too: whether the address can become a link is settled when the
    // answer comes, not before the fetch.
    EXPECT_EQ(t.asked.size(), std::size(cases)) << "each request fetched once";
}

TEST(PageTitles, FailuresAreToldOnlyWhenTheUserAsked)
{
    struct Case {
        std::string_view name;
        std::optional<app::TitleOutcome> answer;
        bool tell;
        std::optional<std::string> toast;
    };
    std::string const a(ADDRESS);
    Case const cases[] = {
        { "a failure asked for", outcome::Failed { "the page took too long" }, true,
            "Couldn't get the page's title: the page took too long" },
        { "a failure of an automatic one", outcome::Failed { "the page took too long" }, false, std::nullopt },
        { "no title, asked for", outcome::Untitled {}, true, a + " has no title to name it by" },
        { "no title, automatic", outcome::Untitled {}, false, std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each case, so that a toast from one cannot be taken for the next one's.
        Titling t;
        t.answer = c.answer;
        t.set_text(a + " ");
        t.app->fetch_title(t.tab, 0, a, c.tell);
        t.frame();
        EXPECT_EQ(t.text(), a + " ");
        if (c.toast) {
            ASSERT_TRUE(t.app->toast());
            EXPECT_EQ(t.app->toast()->first, *c.toast);
        } else {
            EXPECT_FALSE(t.app->toast());
        }
        EXPECT_TRUE(t.app->titles().waiting.empty());
    }
}

TEST(PageTitles, AnAnswerForAClosedOrReadOnlyTabChangesNothing)
{
    std::string const a(ADDRESS);
    Titling t;
    t.set_text(a);
    // The fetch still answers with a title here, so only the read-only state keeps the text as it
    // was.
    t.app->tabs_mut().notes[0].set_read_only(std::nullopt);
    t.app->fetch_title(t.tab, 0, a, true);
    t.frame();
    EXPECT_EQ(t.text(), a);

    // Writable again, so that in the second half the closed tab alone stands between the answer
    // and the note.
    t.app->tabs_mut().notes[0].read_only = false;
    t.answer.reset();
    t.app->fetch_title(t.tab, 0, a, true);
    t.frame();
    t.app->close(0, t.clock);
    // The late answer names the tab by id, and it must find no such tab. It also carries `tell` as
    // true, so the missing toast is not owed to a quiet request.
    ASSERT_TRUE(t.app->tabs().notes.empty());
    (void)t.app->titles().sender->send({ outcome::Titled { "Late" }, a, t.tab, 0, true });
    t.frame();
    EXPECT_FALSE(t.app->toast());
}

TEST(PageTitles, TheMenuAndPastedAddressesAsk)
{
    std::string const a(ADDRESS);
    Titling t;
    // Pasted alone at the caret: asked for by itself, quietly.
    t.app->activate(0);
    t.frame();
    t.frame({ gui::input::PasteEvent { a } });
    // The paste comes in with the frame before; this one gives the answer to the request it set
    // off time to be read.
    t.frame();
    ASSERT_EQ(t.asked.size(), 1u);
    EXPECT_FALSE(t.asked[0].tell);
    // The newline at the end is the one the note was created with.
    EXPECT_EQ(t.text(), "[Example Domain](" + a + ")\n");

    // Drops the paste's request, so the count below is the menu's alone.
    t.asked.clear();
    t.set_text("see " + a);
    t.app->menu_action(t.headless.ctx(), app::menu_action::PageTitle { a, 4 }, t.clock);
    t.frame();
    ASSERT_EQ(t.asked.size(), 1u);
    EXPECT_TRUE(t.asked[0].tell) << "from the menu: failures are told";
    EXPECT_EQ(t.asked[0].position, 4u);
    EXPECT_EQ(t.text(), "see [Example Domain](" + a + ")");
}

// Plugins that name pages: the first whose rules reach the address is asked
// and given ten seconds before the built-in fetch takes over.
TEST(PageTitles, APluginThatNamesPagesIsAskedFirst)
{
    std::string const a(ADDRESS);
    struct Asked {
        std::string plugin;
        std::uint64_t request;
        std::string address;
    };
    // Outlives every Titling in this test, as the providers' callbacks hold a reference to it.
    std::vector<Asked> plugins_asked;
    // Builds a provider that differs from the others only in the flags given. Its rule, when
    // `covers` is set, reaches the host example.com and no other.
    auto provider = [&](std::string id, bool installed, bool net, bool covers, bool running) {
        app::TitleProvider p;
        p.plugin = id;
        p.installed = installed;
        p.net = net;
        p.covers
            = [covers](wendle_plugin::net::Target const& target) { return covers && target.host == "example.com"; };
        p.running = running;
        p.ask = [&plugins_asked, id](std::uint64_t request, std::string const& address) {
            plugins_asked.push_back({ id, request, address });
            return true;
        };
        return p;
    };
    // The first three providers each fail on one count: rules, installation, net. "namer" is the
    // first to pass them all, and "later" would pass too, so a request reaching "namer" shows that
    // order decides. `running` applies to "namer" alone.
    auto with = [&](Titling& t, bool running) {
        plugins_asked.clear();
        t.app->set_title_providers({
            provider("missed", true, true, false, true),
            provider("not-installed", false, true, true, true),
            provider("no-net", true, false, true, true),
            provider("namer", true, true, true, running),
            provider("later", true, true, true, true),
        });
        t.set_text(a + " ");
    };
    std::string const fetched = "[Example Domain](" + a + ") ";

    {
        SCOPED_TRACE("silent: the built-in fetch after ten seconds");
        Titling t;
        with(t, true);
        t.app->fetch_title(t.tab, 0, a, true);
        // No frame has run yet: the plugin is asked inside `fetch_title` itself.
        ASSERT_EQ(plugins_asked.size(), 1u);
        EXPECT_EQ(plugins_asked[0].plugin, "namer");
        EXPECT_EQ(plugins_asked[0].address, a);
        std::uint64_t const request = plugins_asked[0].request;
        // Run by hand instead of through `frame`, since the repaint delay is needed; the clock
        // must then be brought up to date here as well.
        gui::input::RawInput raw;
        raw.time = t.clock + 0.5;
        double const delay = t.headless.run(raw, [&](gui::Context& ctx) { t.app->update(ctx); }).repaint_delay;
        t.clock = *raw.time;
        EXPECT_LE(delay, app::PROVIDER_WAIT) << "a frame is asked for at the deadline";
        // The request number is right and the plugin is wrong, so a match on the number alone
        // would let this title in.
        t.app->plugin_title("later", request, "Another plugin's");
        // The request was made at 1.5 and the first update after it ran at 2.0. This frame runs at
        // 10.5, under ten seconds from either; the next runs at 12.0, at least ten from both.
        t.clock += 8.0;
        t.frame();
        EXPECT_TRUE(t.asked.empty());
        // The waits let the autosave fill the note's properties above it.
        EXPECT_TRUE(t.text().ends_with("\n" + a + " ")) << "another plugin's answer is ignored: " << t.text();
        t.clock += 1.0;
        t.frame();
        ASSERT_EQ(t.asked.size(), 1u);
        EXPECT_TRUE(t.asked[0].tell);
        EXPECT_TRUE(t.text().ends_with("\n" + fetched)) << t.text();
        EXPECT_TRUE(t.app->titles().waiting.empty());
        t.app->plugin_title("namer", request, "Too late");
        t.frame();
        EXPECT_TRUE(t.text().ends_with("\n" + fetched)) << "an answer after the deadline changes nothing";
        // Looks through the whole note, as the check on its ending would miss a title written
        // further up.
        EXPECT_EQ(t.text().find("Too late"), std::string::npos);
    }
    {
        SCOPED_TRACE("the plugin's title");
        Titling t;
        with(t, true);
        t.app->fetch_title(t.tab, 0, a, false);
        ASSERT_EQ(plugins_asked.size(), 1u);
        t.app->plugin_title("namer", plugins_asked[0].request, "Named by a plugin");
        t.frame();
        EXPECT_TRUE(t.asked.empty());
        EXPECT_EQ(t.text(), "[Named by a plugin](" + a + ") ");
    }
    {
        SCOPED_TRACE("no title from the plugin: the built-in fetch at once");
        Titling t;
        with(t, true);
        t.app->fetch_title(t.tab, 0, a, false);
        ASSERT_EQ(plugins_asked.size(), 1u);
        t.app->plugin_title("namer", plugins_asked[0].request, std::nullopt);
        t.frame();
        // One frame, half a second on, is enough: an answer without a title ends the wait early.
        EXPECT_EQ(t.asked.size(), 1u);
        EXPECT_EQ(t.text(), fetched);
    }
    struct Straight {
        std::string_view name;
        std::string address;
        bool running;
    };
    // With "namer" not running, "later" is still running and covers the address, yet nobody is
    // asked: the choice falls on the first provider that fits, and if its script is down the
    // request goes to the built-in fetch, not to the next plugin.
    Straight const straight[] = {
        { "its script isn't running", a, false },
        { "no web address", "mailto:someone@example.com", true },
        { "no rule reaches it", "https://example.org/", true },
    };
    // No frame is run before the checks, so the built-in fetch must have been called within
    // `fetch_title`. Only the asking is checked; two of the addresses are not in the note at all.
    for (Straight const& c : straight) {
        SCOPED_TRACE(c.name);
        Titling t;
        with(t, c.running);
        t.app->fetch_title(t.tab, 0, c.address, false);
        EXPECT_TRUE(plugins_asked.empty());
        ASSERT_EQ(t.asked.size(), 1u) << "the built-in fetch, straight away";
        EXPECT_EQ(t.asked[0].address, c.address);
        EXPECT_TRUE(t.app->titles().waiting.empty());
    }
}

} // namespace titles_tests
