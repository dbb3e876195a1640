// A script that offers to name pages: offered once while it may use the
// network, asked only for pages its approved hosts reach, its answer put in
// the note, and never asked again once it has stopped.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/plugin_view.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace script_requests_tests {

namespace from = wendle_script::from_script;
using wendle_test::Files;
using wendle_test::Opened;

// Runs the app headless with a fake script host, so a test plays the script's side by hand. What a
// script says goes in through `scripts.say`, and a frame is run before its effects are read; what
// the app sends back is collected in `scripts.sent()`, which `asked` and `renders` filter by
// plugin and kind. Those records only grow, so counts are totals since the fixture was built.
// `run` must come before a plugin says anything, since it installs, approves and starts it.
struct Naming : Opened {
    // The time of the last `frame()`, a tenth of a second further on with each call. The
    // constructor runs one frame, so a test begins at about 1.1.
    double clock = 1.0;
    wendle_test::FakeScripts scripts;
    /// The pages the built-in fetch was asked for.
    std::vector<std::string> fetched;
    std::vector<std::string> lines;
    std::uint64_t links = 0;

    explicit Naming(std::string const& text = "\n")
        : Opened(Files { { "Links.md", text } })
    {
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
        // The fetch only notes the address and drops its sender unanswered, so a title that
        // reaches the note can't have come from here.
        app->set_page_fetch(
            [this](wendle_app::app::TitleAsk ask, wendle_app::app::TitleSender) { fetched.push_back(ask.address); });
        links = open("Links.md");
        frame();
    }

    /// Installs and approves `id`, asking for `permissions` and reaching
    /// `hosts` (none: no network rules), and gives it a script that runs
    /// on no thread.
    void run(std::string const& id, std::string const& permissions, std::string const& hosts)
    {
        std::filesystem::path const folder = home.config() / "plugins" / id;
        // `permissions` and `hosts` are pasted in as they are, so callers pass TOML strings with
        // their quotes. The `[net]` table has to come last, because keys written after a table
        // header belong to that table.
        wendle_test::write_file(folder / "plugin.toml",
            "id = \"" + id + "\"\nname = \"Namer\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
                + "main = \"main.rn\"\npermissions = [" + permissions + "]\n"
                + (hosts.empty() ? std::string() : "\n[net]\nhosts = [" + hosts + "]\n"));
        wendle_test::write_file(folder / "main.rn", "");
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        // The folder is read again only once both files are written; `find` on the next line looks
        // for the plugin this scan brought in.
        plugins.installed = wendle_plugin::installed::installed(home.config());
        wendle_plugin::installed::Installed const* installed = plugins.find(id);
        // A failed assertion here leaves only `run`, not the test that called it, so the test
        // carries on without the script.
        ASSERT_TRUE(installed && installed->manifest) << id;
        plugins.grants.approve(*installed->manifest);
        scripts.run(plugins, id);
    }

    void frame()
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    std::vector<std::string> providers() const
    {
        std::vector<std::string> out;
        for (wendle_app::app::TitleProvider const& provider : app->titles().providers)
            out.push_back(provider.plugin);
        return out;
    }

    /// The title requests sent to `plugin`'s script so far.
    std::vector<wendle_script::to_script::LinkTitle> asked(std::string const& plugin)
    {
        std::vector<wendle_script::to_script::LinkTitle> out;
        for (wendle_test::Sent const& sent : scripts.sent()) {
            // `get_if` gives null for the other kinds of message, so those are skipped before the
            // plugin is compared.
            if (auto const* title = std::get_if<wendle_script::to_script::LinkTitle>(&sent.message);
                title && sent.plugin == plugin)
                out.push_back(*title);
        }
        return out;
    }

    // The fallback text makes a closed note show up as a readable mismatch in a failed comparison.
    std::string text() { return app->note_text_now(notes / "Links.md").value_or("(not open)"); }
};

TEST(ScriptTitles, AScriptOffersToNamePagesOnceAndOnlyWithTheNetwork)
{
    struct Case {
        char const* permissions;
        /// Naming a host asks for the network.
        char const* hosts;
        std::vector<std::string> providers;
    };
    // The first plugin lists no permissions and still becomes a provider, through its host alone;
    // `ui` without a host isn't enough.
    Case const cases[] = {
        { "", "\"example.com\"", { "acme.namer" } },
        { "\"ui\"", "", {} },
        { "", "", {} },
    };
    for (Case const& c : cases) {
        Naming n;
        n.run("acme.namer", c.permissions, c.hosts);
        n.scripts.say("acme.namer", from::ProvideTitles {});
        // The second offer must neither add a second provider nor be logged. The refused offers of
        // the other cases stay silent as well.
        n.scripts.say("acme.namer", from::ProvideTitles {});
        n.frame();
        EXPECT_EQ(n.providers(), c.providers) << c.permissions;
        EXPECT_TRUE(n.lines.empty()) << c.permissions << ": " << (n.lines.empty() ? "" : n.lines.front());
    }
}

TEST(ScriptTitles, APageItsHostsReachIsNamedByTheScriptAndAStoppedOneIsntAsked)
{
    std::string const page = "https://example.com/a";
    Naming n(page + " \n");
    n.run("acme.namer", "", "\"example.com\"");
    n.scripts.say("acme.namer", from::ProvideTitles {});
    n.frame();

    n.app->fetch_title(n.links, 0, page, true);
    std::vector<wendle_script::to_script::LinkTitle> const asked = n.asked("acme.namer");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, page);
    EXPECT_TRUE(n.fetched.empty()) << "the script was asked in place of the network";
    // The answer carries the id of the request it belongs to, so it has to be taken from `asked`
    // and can't be made up.
    n.scripts.say("acme.namer", from::Title { "Example Domain", static_cast<std::int64_t>(asked[0].id) });
    n.frame();
    n.frame();
    // Only the address is replaced, by a Markdown link to the same page; the space and newline
    // after it stay.
    EXPECT_EQ(n.text(), "[Example Domain](" + page + ") \n");

    // A host its approval doesn't name goes to the built-in fetch.
    n.app->fetch_title(n.links, 0, "https://other.org/b", false);
    // Still the one request from before: this page was not offered to the script.
    EXPECT_EQ(n.asked("acme.namer").size(), 1u);
    EXPECT_EQ(n.fetched, std::vector<std::string> { "https://other.org/b" });

    n.scripts.say("acme.namer", from::Stopped { "it failed 3 times in a minute" });
    n.frame();
    EXPECT_TRUE(n.providers().empty());
    // The same page the script named earlier. Its host is still approved, but with the provider
    // gone the request falls through to the built-in fetch.
    n.app->fetch_title(n.links, 0, page, false);
    EXPECT_EQ(n.asked("acme.namer").size(), 1u);
    EXPECT_EQ(n.fetched, (std::vector<std::string> { "https://other.org/b", page }));
}

/// A frame at exactly `time`: eighths and sixteenths of a second add up
/// without rounding.
void frame_at(Naming& n, double time)
{
    gui::input::RawInput raw;
    // `clock` isn't moved along, so calling `frame()` after this could take time backwards; a test
    // that uses exact times should keep to them.
    raw.time = time;
    n.headless.run(std::move(raw), [&](gui::Context& ctx) { n.app->update(ctx); });
}

/// The render requests the plugin's script was sent so far, oldest first.
std::vector<wendle_script::to_script::Render> renders(Naming& n, std::string const& plugin)
{
    std::vector<wendle_script::to_script::Render> out;
    for (wendle_test::Sent const& sent : n.scripts.sent()) {
        if (auto const* render = std::get_if<wendle_script::to_script::Render>(&sent.message);
            render && sent.plugin == plugin)
            out.push_back(*render);
    }
    return out;
}

TEST(ScriptRenders, AViewOfANoteTypedInIsRenderedOnceAQuarterSecondAfterTheLastKey)
{
    struct Case {
        char const* permissions;
        /// The note's text the render carries.
        char const* text;
    };
    // Either `notes.read` or `editor` is enough for the note's text to be sent along. With `ui`
    // alone the render still goes out and still names the note.
    Case const cases[] = {
        { "\"ui\", \"notes.read\"", "# Plan\n" },
        { "\"ui\", \"editor\"", "# Plan\n" },
        { "\"ui\"", "" },
    };
    for (Case const& c : cases) {
        Naming n("# Plan\n");
        n.run("acme.tasks", c.permissions, "");
        double const start = n.clock + 0.5;
        wendle_ui::plugin_view::ViewKey const about("acme.tasks", "inbox", n.notes / "Links.md");
        n.app->plugins_mut().views->borrow()->want(about, 1);
        // A key every tenth of a second for a second: the view waits.
        double last_key = start;
        // Eleven keys from about 1.6 to 2.6, each followed by a frame 0.05 later. No frame ever
        // sees a gap of a quarter second, so nothing may be sent.
        for (int key = 0; key <= 10; ++key) {
            last_key = start + 0.1 * key;
            n.tab("Links.md")->last_edit = last_key;
            frame_at(n, last_key + 0.05);
        }
        EXPECT_TRUE(renders(n, "acme.tasks").empty()) << c.permissions << ": nothing while typing goes on";
        // The last key at a time that adds up exactly, then frames a
        // sixteenth of a second apart.
        last_key = 3.0;
        // The last frame ran at about 2.65 and the next is at 3.0625, so the pause after the
        // earlier key passes without a frame to notice it. The wait starts over from 3.0.
        n.tab("Links.md")->last_edit = last_key;
        for (double after : { 0.0625, 0.125, 0.1875 })
            frame_at(n, last_key + after);
        EXPECT_TRUE(renders(n, "acme.tasks").empty()) << c.permissions << ": still within the pause";
        // At 3.25 the difference is exactly 0.25, with no rounding to blur the limit. The frames
        // at 3.3125, 3.375 and 4.0 are there to catch a second render.
        for (double after : { 0.25, 0.3125, 0.375, 1.0 })
            frame_at(n, last_key + after);
        std::vector<wendle_script::to_script::Render> const sent = renders(n, "acme.tasks");
        ASSERT_EQ(sent.size(), 1u) << c.permissions << ": exactly one, once typing stopped";
        EXPECT_EQ(sent[0].view, "inbox");
        ASSERT_TRUE(sent[0].note) << c.permissions;
        EXPECT_EQ(sent[0].note->first, (n.notes / "Links.md").string());
        EXPECT_EQ(sent[0].note->second, c.text) << c.permissions;
    }
}

TEST(ScriptRenders, AViewOfAStoppedPluginSaysHowToTurnItOn)
{
    Naming n;
    n.run("acme.tasks", "\"ui\"", "");
    n.scripts.say("acme.tasks", from::Stopped { "its script doesn't compile" });
    n.frame();
    wendle_ui::plugin_view::ViewKey const panel("acme.tasks", "inbox");
    n.app->plugins_mut().views->borrow()->want(panel, std::nullopt);
    n.frame();
    // With no script running, no request goes out, and the app has to fill the view itself.
    EXPECT_TRUE(renders(n, "acme.tasks").empty());
    auto hub = n.app->plugins_mut().views->borrow();
    ASSERT_TRUE(hub->shown.contains(panel));
    EXPECT_EQ(hub->shown.at(panel).node,
        wendle_plugin::view::Node::note("It isn't running: turn it on in Settings, Plugins."));
}

/// One message of kind `I`, its fields left empty; a question asks for the
/// note in front's path.
template<std::size_t I> wendle_script::FromScript message_of_kind()
{
    // Relies on `Ask` being the first alternative of `FromScript`. If the order changed, slot 0
    // would still yield an `Ask`, and the kind that had moved there would go untested.
    if constexpr (I == 0)
        return from::Ask { wendle_script::Question(wendle_script::question::EditorPath {}), 1 };
    else
        return wendle_script::FromScript(std::in_place_index<I>);
}

/// Hands the plugin's message table one message of every kind.
template<std::size_t... I>
void every_kind(Naming& n, gui::Context& ctx, std::string const& plugin, std::index_sequence<I...>)
{
    (wendle_app::app::script_asked(*n.app, ctx, plugin, message_of_kind<I>()), ...);
}

TEST(ScriptRequests, EveryKindOfMessageHasARowThatTakesIt)
{
    Naming n;
    n.run("acme.every",
        "\"ui\", \"notes.read\", \"editor\", \"commands\", \"clipboard.write\", \"links.open\", \"plugins.share\", "
        "\"templates\", \"sound\", \"keys\", \"keys.which\", \"keys.take\"",
        "\"example.com\"");
    n.headless.run({}, [&](gui::Context& ctx) {
        // The count comes from the variant itself, so a kind added to `FromScript` is tried here
        // without any change to the test.
        every_kind(n, ctx, "acme.every", std::make_index_sequence<std::variant_size_v<wendle_script::FromScript>> {});
    });
    n.frame();
    // Only this phrase fails the test; a row may log something else, such as a refusal.
    for (std::string const& line : n.lines)
        EXPECT_EQ(line.find("isn't handled yet"), std::string::npos) << line;
}

TEST(ScriptPumpMore, AnEventAPreviewHoldsBackIsntSentAndTheRestIs)
{
    namespace ev = wendle_plugin::events;
    using wendle_plugin::permission::Permission;
    struct Case {
        char const* held;
        bool sent;
    };
    for (Case const c : { Case { "notes.read", false }, Case { "", true } }) {
        Naming n;
        n.run("acme.hears", "\"notes.read\"", "");
        wendle_plugin::permission::Set held;
        // The case's text only decides whether anything is held back. The permission is
        // `NotesRead` whatever the text says, and the text itself is used in the failure message.
        if (*c.held)
            held.insert(Permission::NotesRead);
        n.app->plugins_mut().grants.hold_back("acme.hears", held);
        wendle_plugin::permission::Set every;
        for (Permission const permission : Permission::ALL)
            every.insert(permission);
        auto const id = wendle_plugin::manifest::PluginId::parse("acme.hears").value();
        // Subscribing with every permission keeps the subscription from being what stops the
        // event, so the two cases differ only in what `hold_back` was given.
        ASSERT_TRUE(n.app->plugins_mut().bus.subscribe(id, "note.saved", every));
        n.app->plugins_mut().bus.publish(ev::NoteSaved { n.notes / "Links.md" });
        n.frame();
        bool const went = std::ranges::any_of(n.scripts.sent(), [](wendle_test::Sent const& sent) {
            auto const* event = std::get_if<wendle_script::to_script::Event>(&sent.message);
            return event && event->event.name() == "note.saved";
        });
        EXPECT_EQ(went, c.sent) << "held back: [" << c.held << "]";
    }
}

TEST(ScriptPumpMore, AStoppedScriptsViewsAreForgottenAndRestoredTabsSaveTheSessionOnce)
{
    Naming n;
    n.run("acme.tasks", "\"ui\"", "");
    wendle_ui::plugin_view::ViewKey const panel("acme.tasks", "inbox");
    n.app->plugins_mut().views->borrow()->put(panel, std::nullopt, wendle_plugin::view::Node::note("Three to do"));
    // Without this check, the one after the stop would also pass if the view had never been
    // stored.
    ASSERT_TRUE(n.app->plugins_mut().views->borrow()->shown.contains(panel));
    n.scripts.say("acme.tasks", from::Stopped { "its script doesn't compile" });
    n.frame();
    EXPECT_FALSE(n.app->plugins_mut().views->borrow()->shown.contains(panel)) << "its views go with it";

    // Two tabs waiting for a kind that comes: one save for both.
    n.app->tabs_mut().pending_views = { { "acme.kanban", "a", 0, 0, false }, { "acme.kanban", "b", 0, 1, true } };
    n.frame();
    n.heard.clear();
    n.frame();
    // A plain frame may save the session by itself, so its count is the baseline. The frame before
    // it takes up whatever setting the pending tabs causes.
    std::ptrdiff_t const idle = std::ranges::count(n.heard, std::string("save_session"));
    n.app->registries_mut().views.register_kind("acme.kanban", "Kanban",
        [](std::string_view state) { return std::make_unique<wendle_ui::graph::GraphView>(state); });
    n.heard.clear();
    n.frame();
    EXPECT_TRUE(n.app->tabs().pending_views.empty());
    EXPECT_EQ(n.app->tabs().views.size(), 2u);
    // Both tabs open in the one frame after their kind is registered, and together they add one
    // save to the baseline, not two.
    EXPECT_EQ(std::ranges::count(n.heard, std::string("save_session")), idle + 1);
}

} // namespace script_requests_tests
