// The approval question's words, built from a manifest and what it asks
// beyond its grant: the head, one row per group of permissions in a fixed
// order, the rows for new sites, new programs and heard plugins that gained
// permissions, and the warning about where what it reads can go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wendle_app/app/approvals.hpp"

namespace approvals_tests {

using wendle_app::app::approval;
using wendle_app::app::ApprovalItem;
using wendle_plugin::grants::Request;
using wendle_plugin::manifest::Manifest;
using wendle_plugin::manifest::PluginId;
using P = wendle_plugin::permission::Permission;
using Icon = wendle_ui::icons::Icon;
using Strings = std::vector<std::string>;

// approval() puts these words after the author in the first request's line, with the comma before
// them and the full stop after them added there, so this text carries neither. The line of a later
// request leaves them out.
std::string_view constexpr UNSIGNED = "not signed, so nothing says who made it";

// Builds a valid manifest around the part a test cares about. What extra holds lands after the
// top-level keys, so a top-level key in it, such as permissions, has to come before its first
// table header, or it would belong to that table. The id and name go between quotes unescaped and
// can't hold a quote themselves.
Manifest manifest(
    std::string const& extra = "", std::string const& id = "acme.tasks", std::string const& name = "Tasks")
{
    auto parsed = Manifest::parse("id = \"" + id + "\"\nname = \"" + name
        + "\"\nversion = \"1.2.0-beta.1+7\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n" + extra);
    // ADD_FAILURE records the first parse error and goes on, and a function that returns a value
    // can't use the ASSERT macros, so abort() ends the run before the empty result is
    // dereferenced.
    if (!parsed) {
        ADD_FAILURE() << parsed.error().front();
        std::abort();
    }
    return *parsed;
}

// Sets only the permissions and first; hosts, sockets and heard stay as Request makes them, and a
// test that needs them fills them in afterwards. The flag picks between the words for a new plugin
// and those for one that was allowed before.
Request asking(std::vector<P> permissions, bool first = true)
{
    Request request;
    request.permissions = std::move(permissions);
    request.first = first;
    return request;
}

// Keeps the rows' order, so comparing the result with an expected list checks the texts, their
// number and their order in one step.
Strings texts(std::vector<ApprovalItem> const& items)
{
    Strings out;
    for (ApprovalItem const& item : items)
        out.push_back(item.text);
    return out;
}

TEST(Approval, TheHeadSaysWhoMadeItOrWhichVersionWantsMore)
{
    Manifest const tasks = manifest();
    auto const first = approval(tasks, asking({ P::NotesRead }), UNSIGNED, {});
    EXPECT_EQ(first.title, "Allow Tasks to run?");
    EXPECT_EQ(first.line, "Tasks 1.2.0-beta.1+7 by Acme, not signed, so nothing says who made it.");
    EXPECT_EQ(first.heading, "IT WOULD BE ABLE TO");

    // A copy that differs in its version alone, so the other title and heading come from first
    // being false. The line now names the new version but neither the author nor the signature.
    Manifest later = tasks;
    later.version = *wendle_shared::semver::Version::parse("1.3.0");
    auto const more = approval(later, asking({ P::NotesRead }, false), UNSIGNED, {});
    EXPECT_EQ(more.title, "Tasks wants more");
    EXPECT_EQ(more.line, "Version 1.3.0 asks for more than you allowed.");
    EXPECT_EQ(more.heading, "IT WOULD ALSO BE ABLE TO");
}

// Rows come group by group in a fixed order whatever the request's order;
// inside a row the phrases are joined with "and", or with commas alone once
// a kept phrase has a comma of its own.
TEST(Approval, OneRowPerGroupInTheirOrder)
{
    // The lists icons and weighty run parallel to rows: entry i of each belongs to row i, so all
    // three need the same length.
    struct Case {
        char const* name;
        std::vector<P> asked;
        Strings rows;
        std::vector<Icon> icons;
        std::vector<bool> weighty;
    };
    // Icon and weight depend on the permissions inside a group, not on the group alone. FilesRead
    // gives "Your other files" the Image icon and no weight, FilesWrite gives it Folder and
    // weight. NotesRead with Markdown isn't weighty, NotesRead with NotesWrite and Markdown is. An
    // empty request still yields one row.
    std::vector<Case> const cases {
        { "notes, a comma in a phrase", { P::NotesRead, P::NotesWrite, P::Markdown },
            { "Your notes: read them, create, change, delete, draw its own blocks in them" }, { Icon::File },
            { true } },
        { "the comma is judged on the phrases kept", { P::NotesRead, P::Markdown },
            { "Your notes: read them and draw its own blocks in them" }, { Icon::File }, { false } },
        { "beyond wendle with and", { P::LinksOpen, P::Net },
            { "Beyond wendle: open pages in your browser and connect only to the sites shown" }, { Icon::Reveal },
            { true } },
        { "three phrases", { P::Commands, P::Notify, P::Sound }, { "It adds to wendle: commands, notices and sounds" },
            { Icon::Keyboard }, { false } },
        { "the groups' order, not the request's",
            { P::Sound, P::ClipboardWrite, P::FilesPick, P::Keys, P::FilesRead, P::NotesRead, P::Ipc, P::PluginsShare },
            { "Programs on this computer: talk to the ones it names", "Your notes: read them",
                "Your other files: read them", "Files on this computer: read the ones you pick",
                "What you're writing: know when you press a key, not which", "Your clipboard: put things on it",
                "Other plugins: share what it chooses", "It adds to wendle: sounds" },
            { Icon::Connector, Icon::File, Icon::Image, Icon::FolderOpen, Icon::Keyboard, Icon::Copy, Icon::ArrowRight,
                Icon::Bell },
            { true, false, false, false, false, false, false, false } },
        { "every phrase of the writing group", { P::KeysTake, P::Editor, P::KeysWhich, P::Keys },
            { "What you're writing: read it, change it, move the caret, know when you press a key, not which, know "
              "which keys you press, letters too, take what you type, while it says so" },
            { Icon::Text }, { true } },
        { "files written and saved", { P::FilesWrite, P::FilesSave, P::ClipboardRead, P::Templates, P::Ui },
            { "Your other files: add, change, delete", "Files on this computer: save where you pick",
                "Your clipboard: read what you copy",
                "It adds to wendle: template functions, panels, tabs, status bar items, settings pages, dialogs" },
            { Icon::Folder, Icon::Attachment, Icon::Copy, Icon::File }, { true, true, true, false } },
        { "nothing at all", {}, { "Nothing beyond itself" }, { Icon::Info }, { false } },
    };
    // One manifest serves every case because the rows here follow from the request: it lists no
    // hosts or sockets, and Net and Ipc get their phrases all the same.
    Manifest const tasks = manifest();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const asked = approval(tasks, asking(c.asked), UNSIGNED, {});
        EXPECT_EQ(texts(asked.items), c.rows);
        // This has to stop the test on a mismatch, since the loop indexes items by the length of
        // icons and would read past the end of a shorter list.
        ASSERT_EQ(asked.items.size(), c.icons.size());
        for (std::size_t i = 0; i < c.icons.size(); ++i) {
            EXPECT_EQ(asked.items[i].icon, c.icons[i]) << i;
            EXPECT_EQ(asked.items[i].weighty, c.weighty[i]) << i;
        }
    }
}

TEST(Approval, SitesAccountsAndHeardPlugins)
{
    Manifest const mail = manifest("[net]\nhosts = [\"api.mail.test\"]\n", "acme.mail", "Mail");
    Manifest const board = manifest("", "acme.board", "Board");
    Manifest const sync = manifest(R"(permissions = ["accounts"]
[net]
hosts = ["api.acme.test", "*.acme.test"]
[ipc]
sockets = ["run:agent"]
[plugins]
hears = ["acme.mail", "zed.gone"]
[[accounts]]
id = "work"
name = "Work"
authorize_url = "https://api.acme.test/auth"
token_url = "https://api.acme.test/token"
client_id = "x"
[[accounts]]
id = "home"
name = "Home"
authorize_url = "https://api.acme.test/auth"
token_url = "https://api.acme.test/token"
client_id = "y"
)",
        "acme.sync", "Sync");
    // The plugin sync doesn't hear board, which stands first, so the name Mail can't come from the
    // list's first entry. No manifest here has the id zed.gone, so its row shows the id itself and
    // says it isn't installed.
    std::vector<Manifest> const installed { board, mail };

    Request first = asking({ P::LinksOpen, P::Accounts, P::Net, P::Ipc, P::PluginsHear });
    // The sites under a row are the request's, not the manifest's: the later request below names
    // only "*.acme.test", and its row shows that one although the manifest lists two.
    first.hosts = { "api.acme.test", "*.acme.test" };
    first.sockets = { "run:agent" };
    auto const asked = approval(sync, first, UNSIGNED, installed);
    ASSERT_EQ(asked.items.size(), 3u);
    EXPECT_EQ(asked.items[0].text, "Programs on this computer: talk to the ones it names");
    EXPECT_EQ(asked.items[0].sites, Strings { "run:agent" });
    EXPECT_EQ(asked.items[1].text,
        "Beyond wendle: open pages in your browser, sign you in to Work, Home, connect only to the sites shown")
        << "the accounts' comma makes the whole row commas";
    EXPECT_EQ(asked.items[1].sites, (Strings { "api.acme.test", "*.acme.test" }));
    EXPECT_EQ(asked.items[2].text, "Other plugins: hear what Mail, zed.gone (not installed) shares");
    EXPECT_TRUE(asked.items[2].sites.empty());

    // Approved before: only new sites and programs, and a heard plugin that
    // gained permissions since.
    Request later = asking({}, false);
    later.hosts = { "*.acme.test" };
    later.sockets = { "run:agent" };
    // Each entry pairs a heard plugin with the permissions it gained. Their phrases are longer
    // than in the group rows, "play sounds" against "sounds", and semicolons part them, which
    // stays readable when a phrase has an "and" of its own.
    later.heard = { { *PluginId::parse("acme.mail"), { P::NotesRead, P::Notify } },
        { *PluginId::parse("zed.gone"), { P::Sound } } };
    auto const more = approval(sync, later, UNSIGNED, installed);
    EXPECT_EQ(texts(more.items),
        (Strings { "Also connect to these sites", "Also talk to these programs on this computer",
            "Hear from Mail, which can now also: read your notes and their properties; show notices",
            "Hear from zed.gone (not installed), which can now also: play sounds" }));
    EXPECT_EQ(more.items[0].sites, Strings { "*.acme.test" });
    EXPECT_EQ(more.items[0].icon, Icon::Link);
    EXPECT_EQ(more.items[1].sites, Strings { "run:agent" });
    EXPECT_EQ(more.items[1].icon, Icon::Connector);
    EXPECT_EQ(more.items[2].icon, Icon::ArrowLeft);
    // A gained Sound is enough to make a row weighty here, while a plugin's own row "It adds to
    // wendle: sounds" isn't.
    for (ApprovalItem const& item : more.items)
        EXPECT_TRUE(item.weighty) << item.text;
    EXPECT_FALSE(more.warning) << "nothing read is asked again";

    // Without names to give, the two phrases say so plainly.
    auto const plain = approval(manifest(), asking({ P::Accounts, P::PluginsHear }), UNSIGNED, {});
    EXPECT_EQ(texts(plain.items), (Strings { "Beyond wendle: sign you in", "Other plugins: hear what they share" }));
}

TEST(Approval, TheWarningNamesWhereWhatItReadsCanGo)
{
    struct Case {
        char const* name;
        std::vector<P> asked;
        std::string hosts;
        std::optional<std::string> warning;
    };
    // Two of these three hosts are local, yet the sentence about them is expected once. They are
    // taken from the manifest: the case that asks for no permission at all still gets that
    // sentence.
    std::string const local = "[net]\nhosts = [\"api.acme.test\", \"localhost:8080\", \"192.168.1.4\"]\n";
    // The sentence about leaving wendle needs both a permission that reads and one that leads out;
    // Net with NotesWrite gives no warning, nor does Editor with ClipboardRead. The local network
    // sentence depends on neither and comes second when both apply.
    std::vector<Case> const cases {
        { "read and net", { P::NotesRead, P::Net }, "",
            "What it reads can leave wendle: it reaches the sites it names." },
        { "four exits in their order", { P::LinksOpen, P::PluginsShare, P::Net, P::Ipc, P::NotesRead }, "",
            "What it reads can leave wendle: it reaches a program on this computer, the sites it names, the plugins "
            "that ask to hear it and a link it opens in your browser." },
        { "an exit but nothing read", { P::Net, P::NotesWrite }, "", std::nullopt },
        { "read but no exit", { P::Editor, P::ClipboardRead }, "", std::nullopt },
        { "a local host alone, once", {}, local, "It can reach this computer or your local network." },
        { "both", { P::KeysWhich, P::Net }, local,
            "What it reads can leave wendle: it reaches the sites it names. It can reach this computer or your local "
            "network." },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so no warning and a warning with an empty text would count as
        // different.
        EXPECT_EQ(approval(manifest(c.hosts), asking(c.asked), UNSIGNED, {}).warning, c.warning);
    }
}

TEST(Approval, JoinAnd)
{
    struct Case {
        Strings in;
        std::string out;
    };
    // The last case shows that join_and doesn't look inside its parts: "a, b" and "c" come out
    // just like three separate parts. The switch to commas alone that the rows make for such
    // phrases isn't made here.
    std::vector<Case> const cases {
        { {}, "" },
        { { "a" }, "a" },
        { { "a", "b" }, "a and b" },
        { { "a", "b", "c" }, "a, b and c" },
        { { "a, b", "c" }, "a, b and c" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_app::app::join_and(c.in), c.out);
}

} // namespace approvals_tests
