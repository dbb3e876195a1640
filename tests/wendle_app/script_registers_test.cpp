// What a plugin's script registers for the whole application to read: math
// macros that reach every formula, template namespaces owned by the first
// plugin to ask, hover-card hooks; all gone when its script stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/scripts.hpp"

namespace script_registers_tests {

using wendle_test::Files;
using wendle_test::Opened;
namespace from = wendle_script::from_script;

// Feeds messages to the app as if a plugin's script had sent them, then reads back what the app
// kept. `said` hands a message straight to `script_asked`, so its effect can be checked on the
// next line without running a frame. Refusals show up as lines caught by the log sink, which
// `logged` counts by their exact text. Both tests end with `forget_script_ui`, which has to clear
// the state the messages built up. The sink captures `this`, so the fixture must stay where it was
// built.
struct Registers : Opened {
    Registers()
        : Opened(Files { { "Note.md", "" } })
    {
        plugins().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
    }
    std::vector<std::string> lines;
    std::size_t logged(std::string const& plugin, std::string const& text) const
    {
        return static_cast<std::size_t>(std::ranges::count(lines, plugin + ": " + text));
    }
    void said(std::string const& plugin, wendle_script::FromScript message)
    {
        wendle_app::app::script_asked(*app, headless.ctx(), plugin, std::move(message));
    }
    wendle_app::app::Plugins& plugins() { return app->plugins_mut(); }
    std::vector<std::string> hooks()
    {
        std::vector<std::string> out;
        for (auto const& hook : plugins().card_hooks)
            out.push_back(hook.plugin + " " + hook.name);
        return out;
    }
};

TEST(ScriptRegisters, AScriptsMacrosJoinThePreambleUpToItsLimit)
{
    Registers r;
    (void)wendle_test::install_plugin(r, "acme.math", "Math", "", "");
    r.said("acme.math", from::TexMacro { "R", "\\mathbb{R}" });
    EXPECT_EQ(r.plugins().looks.math_macros, "\\def\\R{\\mathbb{R}}");
    // R and the 63 names made here, from mx up to an m with 63 x's, fill the limit of 64, so the x
    // that follows is the 65th and is refused. The names grow by letters because a TeX control
    // word can't hold digits.
    for (int n = 1; n < 64; ++n)
        r.said("acme.math", from::TexMacro { "m" + std::string(n, 'x'), "x" });
    r.said("acme.math", from::TexMacro { "x", "y" });
    EXPECT_EQ(r.logged("acme.math", "Math macro x: a script defines 64 at most"), 1u);
    // A macro sent with no body takes its name away, and the joined preamble has to lose the
    // definition too.
    r.said("acme.math", from::TexMacro { "R", std::nullopt });
    EXPECT_EQ(r.plugins().looks.math_macros.find("\\def\\R"), std::string::npos);

    r.app->forget_script_ui("acme.math");
    EXPECT_TRUE(r.plugins().looks.script_macros.empty());
    EXPECT_EQ(r.plugins().looks.math_macros, "");
}

TEST(ScriptRegisters, ANamespaceIsTheFirstAskersAndCardHooksNeedUiAndNotes)
{
    Registers r;
    (void)wendle_test::install_plugin(r, "acme.tasks", "Tasks", "", "\"templates\", \"ui\", \"notes.read\"");
    (void)wendle_test::install_plugin(r, "tp.tasks", "Other tasks", "", "\"templates\", \"ui\"");
    (void)wendle_test::install_plugin(r, "acme.due-soon", "Due", "", "\"templates\"");
    r.said("acme.tasks", from::AddTemplate { "due" });
    r.said("acme.tasks", from::AddTemplate { "due" });
    r.said("tp.tasks", from::AddTemplate { "x" });
    r.said("acme.due-soon", from::AddTemplate { "next" });
    auto const& spaces = r.plugins().template_spaces;
    ASSERT_TRUE(spaces.contains("tasks"));
    // The namespace is the part of the id after the dot, so acme.tasks and tp.tasks ask for the
    // same one. The owner's repeated `due` is kept once, and the refused `x` leaves nothing in the
    // list.
    EXPECT_EQ(spaces.at("tasks"), (wendle_app::app::TemplateSpace { "acme.tasks", { "due" } }));
    EXPECT_EQ(r.logged("tp.tasks", "tp.tasks is acme.tasks's: its templates::add(\"x\") isn't added"), 1u);
    EXPECT_EQ(spaces.at("due_soon").plugin, "acme.due-soon") << "a dash becomes an underscore";

    r.said("acme.tasks", from::AddCard { "people", { "note" } });
    r.said("acme.tasks", from::AddCard { "places", { "folder" } });
    r.said("tp.tasks", from::AddCard { "spy", { "note" } });
    EXPECT_EQ(r.hooks(), (std::vector<std::string> { "acme.tasks people", "acme.tasks places" }))
        << "one that may not read notes adds none";
    // Plugin and hook name together pick the entry to replace: the list stays at two, and the new
    // kinds take the place of the old.
    r.said("acme.tasks", from::AddCard { "people", { "note", "file" } });
    EXPECT_EQ(r.hooks(), (std::vector<std::string> { "acme.tasks places", "acme.tasks people" }))
        << "added again, it moves to the end";
    EXPECT_EQ(r.plugins().card_hooks.back().kinds, (std::vector<std::string> { "note", "file" }));
    r.said("acme.tasks", from::RemoveCard { "places" });
    EXPECT_EQ(r.hooks(), (std::vector<std::string> { "acme.tasks people" }));

    r.app->forget_script_ui("acme.tasks");
    EXPECT_TRUE(r.hooks().empty());
    EXPECT_FALSE(spaces.contains("tasks"));
}

} // namespace script_registers_tests
