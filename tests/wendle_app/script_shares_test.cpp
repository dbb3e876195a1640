// What one plugin's script shares reaches the running plugins that hear it,
// each its own copy, and no one else; a hearer that isn't taking them gets
// at most 1024 waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/scripts.hpp"

namespace script_shares_tests {

using wendle_test::Files;
using wendle_test::Opened;
using Value = wendle_plugin::store::Value;
namespace from = wendle_script::from_script;

// Plugins without real scripts: `running` installs one and keeps the receiving end of its channel,
// `shares` makes a request in its name, and `heard` empties its inbox. No frames are run, as a
// share is passed on within the call itself. Log lines from every plugin gather in `lines`, each
// starting with the plugin's id.
struct Shares : Opened {
    Shares()
        : Opened(Files { { "Note.md", "" } })
    {
        plugins().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
    }

    wendle_app::app::Plugins& plugins() { return app->plugins_mut(); }

    /// Installs, approves and "runs" plugin `id`: its script is a pair of
    /// channel ends the test reads.
    void running(std::string const& id, std::string const& permissions, std::string const& hears,
        wendle_plugin::permission::Set held_back = {})
    {
        // `permissions` and `hears` go into the TOML as they are, so callers bring the quotes
        // along.
        std::filesystem::path const folder = home.config() / "plugins" / id;
        wendle_test::write_file(folder / "plugin.toml",
            "id = \"" + id + "\"\nname = \"" + id + "\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
                + "\"MIT\"\nmain = \"main.rn\"\npermissions = [" + permissions + "]\n\n[plugins]\nhears = [" + hears
                + "]\n");
        wendle_test::write_file(folder / "main.rn", "");
        // The list has to be read again once the files are written, or `find` wouldn't know the
        // new plugin. The pointer is taken after that, as the assignment replaces the list.
        plugins().installed = wendle_plugin::installed::installed(home.config());
        wendle_plugin::installed::Installed const* installed = plugins().find(id);
        // A failed ASSERT leaves only this method, not the test that called it; the test goes on
        // without the plugin.
        ASSERT_TRUE(installed && installed->manifest) << id;
        plugins().grants.approve(*installed->manifest);
        // Comes after the approval, which covers the whole manifest; this then takes single
        // permissions back out.
        if (!held_back.empty())
            plugins().grants.hold_back(id, held_back);
        // Of the three channels the test keeps only `inbox`. `outbox` and `answered` end with this
        // method, since requests come in through `shares` and not over the channel.
        auto [to_script, inbox] = wendle_shared::channel::make<wendle_script::ToScript>();
        auto [outbox, from_script] = wendle_shared::channel::make<wendle_script::FromScript>();
        auto [answers, answered] = wendle_shared::channel::make<wendle_script::Answered>();
        inboxes.emplace(id, std::move(inbox));
        plugins().scripts->running.emplace(id,
            wendle_script::Script(installed->manifest->id, std::move(to_script), std::move(from_script),
                std::move(answers), std::nullopt, std::make_shared<wendle_script::SharedTime>()));
    }

    /// What plugin `id`'s script heard, taken: "{sharer} {name} {value}".
    std::vector<std::string> heard(std::string const& id)
    {
        std::vector<std::string> out;
        // Takes what is waiting and stops at the first empty try, without blocking. Messages of
        // other kinds are taken too and thrown away.
        while (auto message = inboxes.at(id).try_receive()) {
            // `std::get` throws if the value isn't text, which holds here because `shares` sends
            // nothing else.
            if (auto const* got = std::get_if<wendle_script::to_script::Heard>(&*message))
                out.push_back(got->plugin + " " + got->name + " " + std::get<std::string>(got->value.value));
        }
        return out;
    }

    void shares(std::string const& id, std::string name, std::string value)
    {
        wendle_app::app::script_asked(*app, headless.ctx(), id, from::Share { std::move(name), Value(value) });
    }

    std::vector<std::string> lines;
    // Keeping a receiver here holds the hearer's end open even while nothing is taken from it.
    // `emplace` doesn't replace an entry, so a test runs each id once.
    std::map<std::string, wendle_shared::channel::Receiver<wendle_script::ToScript>> inboxes;
};

using Heard = std::vector<std::string>;

TEST(ScriptShares, OnlyOtherRunningPluginsThatHearTheSharerAndMayHearGetIt)
{
    Shares s;
    // Naming a plugin it hears asks for plugins.hear; acme.c's is held back.
    s.running("acme.a", "\"plugins.share\"", "");
    s.running("acme.b", "", "\"acme.a\"");
    s.running("acme.c", "", "\"acme.a\"", { wendle_plugin::permission::Permission::PluginsHear });
    // acme.d hears acme.b, which itself hears acme.a, so this also shows that a share isn't passed
    // along the chain.
    s.running("acme.d", "", "\"acme.b\"");
    s.shares("acme.a", "tasks", "3 open");
    EXPECT_EQ(s.heard("acme.b"), Heard { "acme.a tasks 3 open" });
    EXPECT_EQ(s.heard("acme.a"), Heard {}) << "never itself";
    EXPECT_EQ(s.heard("acme.c"), Heard {}) << "naming it isn't enough while plugins.hear is held back";
    EXPECT_EQ(s.heard("acme.d"), Heard {}) << "it hears someone else";
    // Of the three others only acme.b counts: acme.c is held back and acme.d listens elsewhere.
    EXPECT_NE(std::ranges::find(s.lines, "acme.a: Shared tasks with 1 plugins"), s.lines.end())
        << "the sharer's log counts who heard it";

    // A plugin without plugins.share has its share dropped on arrival.
    s.shares("acme.b", "x", "y");
    // acme.d does name acme.b, so only the sharer's lack of permission keeps this one from it.
    EXPECT_EQ(s.heard("acme.d"), Heard {});
    EXPECT_EQ(s.heard("acme.a"), Heard {});
}

TEST(ScriptShares, AHearerThatIsntTakingThemHoldsAtMost1024AndTheLogSaysSoOnce)
{
    Shares s;
    s.running("acme.a", "\"plugins.share\"", "");
    s.running("acme.b", "", "\"acme.a\"");
    // Shares 0 to 1023 fill the 1024 places; the six from 1024 to 1029 find no room.
    for (int i = 0; i < 1030; ++i)
        s.shares("acme.a", "n", std::to_string(i));
    std::string const said = "acme.b: 1024 shares waited unheard: what acme.a shares is dropped until its script "
                             "catches up";
    // Six were dropped, but the line is written for the first of them only.
    EXPECT_EQ(std::ranges::count(s.lines, said), 1);
    // This also empties the inbox, which is what makes room for the share further down.
    Heard const got = s.heard("acme.b");
    ASSERT_EQ(got.size(), 1024u);
    EXPECT_EQ(got.back(), "acme.a n 1023") << "the later ones were dropped, not the earlier";
    // Taken: room again, and a later run of drops is told again.
    s.shares("acme.a", "n", "again");
    EXPECT_EQ(s.heard("acme.b"), Heard { "acme.a n again" });
}

} // namespace script_shares_tests
