// The icons a plugin's script sets and draws, as the application takes them:
// registered under the plugin's id only where its manifest leaves the name to
// the script, each refusal a line in the plugin's log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "opened.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_ui/icons/registry.hpp"

namespace script_icons_tests {

using wendle_plugin::store::Value;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_ui::icons::Icon;
namespace from = wendle_script::from_script;

// This must equal the id in the manifest text below. The cases send under it and look for journal
// lines under it, and registered names are made of it, a dot and the icon's own name.
constexpr char const* PLUGIN = "acme.icons";
// The first test shows this drawing being accepted, so where a refusal case sends it, only the
// name or the plugin can be the reason for the refusal.
constexpr char const* GEAR_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                                 R"(<circle cx="8" cy="8" r="6" fill="#fff"/></svg>)";

// Matches both strings whole and counts over the journal of the entire process, so callers compare
// a count taken before with one taken after.
std::size_t logged(std::string const& plugin, std::string const& message)
{
    return wendle_core::journal::Journal::global().count(
        [&](wendle_core::journal::Entry const& entry) { return entry.plugin == plugin && entry.message == message; });
}

// A window with one plugin put straight into the installed list. No script runs: said() plays its
// part by handing the application a message under a plugin's id.
struct IconsWindow : Opened {
    IconsWindow()
        : Opened(Files { { "Note.md", "" } })
    {
        // Gear and spinner name no file, which is what leaves them to the script; logo names one
        // and so stays the manifest's.
        auto manifest = wendle_plugin::manifest::Manifest::parse("id = \"acme.icons\"\nname = \"Icons\"\n"
                                                                 "version = \"1.0.0\"\nauthor = \"Acme\"\n"
                                                                 "license = \"MIT\"\nmain = \"main.rn\"\n"
                                                                 "[[icons]]\nname = \"gear\"\n"
                                                                 "[[icons]]\nname = \"spinner\"\ntint = false\n"
                                                                 "[[icons]]\nname = \"logo\"\nfile = \"logo.svg\"\n");
        // A fatal assertion can't be used in a constructor, so the failure is recorded here and
        // the return below keeps a missing manifest from being dereferenced.
        EXPECT_TRUE(manifest) << (manifest ? "" : manifest.error().front());
        if (!manifest)
            return;
        wendle_plugin::installed::Installed installed {
            .path = home.path() / "plugins" / "icons", .manifest = std::move(*manifest), .readme = {}
        };
        app->plugins_mut().installed.push_back(std::move(installed));
    }

    void said(std::string const& plugin, wendle_script::FromScript message)
    {
        // Runs on the test's own thread and through no queue, so a check may follow at once
        // without a frame in between.
        wendle_app::app::script_asked(*app, headless.ctx(), plugin, std::move(message));
    }
    bool registered(std::string const& name) { return wendle_ui::icons::is_registered(Icon::named(name, Icon::Plus)); }
};

TEST(ScriptIcons, RegisterUnderThePluginWhatItsManifestLeavesToTheScript)
{
    IconsWindow w;
    w.said(PLUGIN, from::SetIcon { "gear", Value(std::string(GEAR_SVG)) });
    w.said(PLUGIN, from::DrawIcon { "spinner", wendle_app::demo::spinner_drawing() });
    EXPECT_TRUE(w.registered("acme.icons.gear"));
    EXPECT_TRUE(w.registered("acme.icons.spinner"));
    // Set again, the name is kept once.
    w.said(PLUGIN, from::SetIcon { "gear", Value(std::string(GEAR_SVG)) });
    // The order is that of the first setting: gear, set a second time after spinner, neither moves
    // to the end nor appears twice.
    EXPECT_EQ(w.app->plugins_mut().icons, (std::vector<std::string> { "acme.icons.gear", "acme.icons.spinner" }));
}

// Ends the process: failing when a check failed.
void refusals_logged()
{
    // The plugins' log lines reach the journal the plugin pages read.
    wendle_app::logging::Guard const logs = wendle_app::logging::install(std::nullopt);
    // Made after the logging is installed, so that lines the window's plugins log already have
    // their way to the journal.
    IconsWindow w;
    struct Case {
        char const* name;
        std::string plugin;
        // A function rather than a message, because the cases are const and said() takes its
        // message by value; each one is built when it is sent.
        std::function<wendle_script::FromScript()> message;
        std::string line;
    };
    std::string const not_left = "its manifest doesn't leave it to its script";
    Case const cases[] = {
        { "an icon with a file of its own", PLUGIN,
            [] {
                return from::SetIcon { "logo", Value(std::string(GEAR_SVG)) };
            },
            "Icon logo: " + not_left },
        { "drawn over an icon with a file", PLUGIN,
            [] {
                return from::DrawIcon { "logo", wendle_app::demo::spinner_drawing() };
            },
            "Icon logo: " + not_left },
        { "a name the manifest doesn't have", PLUGIN,
            [] {
                return from::DrawIcon { "cog", wendle_app::demo::spinner_drawing() };
            },
            "Icon cog: " + not_left },
        { "names compare byte for byte", PLUGIN,
            [] {
                return from::SetIcon { "Gear", Value(std::string(GEAR_SVG)) };
            },
            "Icon Gear: " + not_left },
        { "a plugin that isn't installed", "acme.gone",
            [] {
                // The name gear is one that acme.icons may set. Sent under another id it is
                // refused, so the manifest looked at is the sender's.
                return from::SetIcon { "gear", Value(std::string(GEAR_SVG)) };
            },
            "Icon gear: " + not_left },
        { "a picture that isn't bytes", PLUGIN,
            [] {
                // Gear may be set by this script, so the name passes and the refusal is about the
                // picture, an integer instead of text or bytes.
                return from::SetIcon { "gear", Value(std::int64_t { 5 }) };
            },
            "Icon gear: an icon is drawn from SVG text, or an image's bytes" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case, because two of them expect the same line: the setting of
        // logo takes its count from 0 to 1, the drawing over it from 1 to 2.
        std::size_t const before = logged(c.plugin, c.line);
        w.said(c.plugin, c.message());
        EXPECT_EQ(logged(c.plugin, c.line), before + 1);
    }
    for (char const* name : { "acme.icons.logo", "acme.icons.cog", "acme.icons.Gear", "acme.gone.gear" })
        EXPECT_FALSE(w.registered(name)) << name;
    // Also covers the case with the integer, whose name the loop above leaves out.
    EXPECT_TRUE(w.app->plugins_mut().icons.empty());

    // A drawing that doesn't read: the reader's reason, and nothing registered.
    Value::Table outside { { "kind", "line" }, { "from", Value(Value::List { Value(0.0), Value(0.0) }) },
        { "to", Value(Value::List { Value(30.0), Value(0.0) }) } };
    w.said(PLUGIN, from::DrawIcon { "spinner", Value(Value::List { Value(std::move(outside)) }) });
    // Only the prefix is compared, which leaves the wording of the reason to the reader. No
    // earlier case names spinner, so the total must be exactly 1.
    EXPECT_EQ(wendle_core::journal::Journal::global().count([](wendle_core::journal::Entry const& entry) {
        return entry.plugin == PLUGIN && entry.message.starts_with("Icon spinner: ");
    }),
        1u);
    EXPECT_TRUE(w.app->plugins_mut().icons.empty());
    // The exit code is all the parent learns of the checks made here. Leaving this way also skips
    // the destructors of the window and the logging guard.
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(ScriptIcons, ANameTheManifestKeepsOrLacksIsRefusedInThePluginsLog)
{
    // The log reaches the journal once the process's logging is set up, which
    // is for good, and would change what every later test of the process
    // logs: tried in a child started afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child has to end inside the call, since returning from it would fail the death test. The
    // empty pattern accepts whatever it wrote to stderr, so the verdict rests on the code alone.
    EXPECT_EXIT(refusals_logged(), testing::ExitedWithCode(0), "");
}

} // namespace script_icons_tests
