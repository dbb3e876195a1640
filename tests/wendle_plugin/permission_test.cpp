/*
 * Pins down plugin ids, the fixed list of permissions and the sets built from them. Ids are parsed
 * from text and refused with an exact message, then printed and hashed. Permissions are walked
 * against a full copy of their names, descriptions and read flags, so a changed word or order in
 * the library has to be matched here. The sets rest on that same order, since walking one gives
 * its members by their position in the list.
 */
#include "wendle_plugin/permission.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "support/result_matchers.hpp"
#include "wendle_plugin/manifest.hpp"

namespace permission_tests {

using wendle_plugin::manifest::PluginId;
using wendle_plugin::permission::Permission;
namespace permission = wendle_plugin::permission;

TEST(PluginIds, AcceptedAndRefused)
{
    // A part may have 40 characters and no more: forty is accepted below both as the author's part
    // and as the plugin's, and forty_one is refused after "author.".
    std::string const forty(40, 'a');
    std::string const forty_one(41, 'a');
    // Ids may have more than two parts, a part may start with a digit or hold doubled hyphens, and
    // the name wendle is reserved only as the whole first part, so "wendle-tools.x" and "x.wendle"
    // both pass.
    for (std::string const& id : { std::string("author.tasks"), std::string("author.tasks.two"), std::string("a.b"),
             std::string("7x.y-1"), std::string("author.a--b"), std::string("wendle-tools.x"), std::string("x.wendle"),
             "author." + forty, forty + ".x" }) {
        auto const parsed = PluginId::parse(id);
        ASSERT_THAT(parsed, wendle_test::IsOk()) << id;
        EXPECT_EQ(parsed->text(), id);
    }

    auto not_an_id = [](std::string const& text) {
        return "\u201c" + text
            + "\u201d isn't a plugin id: the author's name and the plugin's, like "
              "author.plugin-name, in lowercase";
    };
    auto own = [](std::string const& text) {
        return "\u201c" + text + "\u201d: ids starting with wendle. are wendle's own";
    };
    struct Case {
        std::string text;
        std::string problem;
    };
    // Too few parts, an empty part, a capital, an underscore, a hyphen at either end of a part, a
    // blank, a 41st character and a non-ASCII letter all get the same general message; a
    // well-formed id whose first part is wendle gets the other one.
    std::vector<Case> const cases {
        { "author", not_an_id("author") },
        { "", not_an_id("") },
        { "author.", not_an_id("author.") },
        { "author..tasks", not_an_id("author..tasks") },
        { ".author.tasks", not_an_id(".author.tasks") },
        { "Author.tasks", not_an_id("Author.tasks") },
        { "author.my_tasks", not_an_id("author.my_tasks") },
        { "author.-tasks", not_an_id("author.-tasks") },
        { "author.tasks-", not_an_id("author.tasks-") },
        { "author. tasks", not_an_id("author. tasks") },
        { "author." + forty_one, not_an_id("author." + forty_one) },
        { "author.t\u00e4sks", not_an_id("author.t\u00e4sks") },
        { "wendle.tasks", own("wendle.tasks") },
        { "wendle.a.b", own("wendle.a.b") },
        // The parts are looked at before the first one is compared.
        { "Wendle.tasks", not_an_id("Wendle.tasks") },
        { "wendle.Tasks", not_an_id("wendle.Tasks") },
    };
    for (Case const& c : cases) {
        EXPECT_THAT(PluginId::parse(c.text), wendle_test::FailedWith(wendle_shared::ErrorKind::InvalidInput, c.problem))
            << c.text;
    }
}

TEST(PluginIds, ShownWholeAndHashedByText)
{
    PluginId const id = *PluginId::parse("author.tasks");
    // The caller's width and precision don't cut or pad an id.
    EXPECT_EQ(fmt::format("[{}] [{:>20}] [{:.3}]", id, id, id), "[author.tasks] [author.tasks] [author.tasks]");
    std::ostringstream out;
    out << id;
    EXPECT_EQ(out.str(), "author.tasks");

    // Two separate parses of the same text must hash alike and compare equal, so three ids leave
    // two in the set.
    std::unordered_set<PluginId> const ids { id, *PluginId::parse("author.tasks"), *PluginId::parse("author.notes") };
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(ids.contains(*PluginId::parse("author.notes")));
}

TEST(Permissions, TheWholeTableInOrder)
{
    struct Row {
        std::string_view name;
        std::string_view description;
        bool reads;
    };
    // Row order is part of the check: the row index must equal the permission's value(), so a row
    // put in the middle shifts the expected value of those after it.
    Row const table[] = {
        { "notes.read", "Read your notes and their properties", true },
        { "notes.write", "Create, change, rename and delete notes", false },
        { "files.read", "Read the other files in your vault, like images and PDFs", true },
        { "files.write", "Add, change and delete the other files in your vault", false },
        { "editor", "Read and change the note you're editing, and where the caret is", true },
        { "keys", "Know when you press and let go of keys, not which ones", true },
        { "keys.which", "Know which keys you press in wendle, letters and all: what you type, as you type it", true },
        { "commands", "Add commands to the palette, with shortcuts, and run wendle's", false },
        { "templates", "Add functions your templates can call", false },
        { "ui",
            "Add panels, tabs, status bar items, settings pages, right-click menu items, hover card parts and dialogs",
            false },
        { "clipboard.read", "Read what you copy", true },
        { "clipboard.write", "Put things on your clipboard", false },
        { "notify", "Show notices", false },
        { "links.open", "Open web pages in your browser", false },
        { "accounts", "Sign you in to your accounts on the sites it names", false },
        { "plugins.share", "Share what it chooses with the plugins that ask to hear it", false },
        { "plugins.hear", "Hear what the plugins it names share", false },
        { "markdown", "Draw its own kinds of blocks in your notes, from what's written in them", true },
        { "net", "Connect to the internet, only to the sites it names", false },
        { "ipc", "Talk to programs on this computer, through the sockets it names", false },
        { "sound", "Play sounds", false },
        { "files.pick", "Read the files and folders you pick for it, from anywhere on this computer", true },
        { "files.save", "Save files on this computer, where you pick", false },
        { "keys.take", "Take what you type in the editor before wendle does, while it says it is, to act on it itself",
            true },
    };
    // Has to stop the test on a mismatch, since the loop indexes ALL by the table's length and
    // would run past its end if the table were longer.
    ASSERT_EQ(Permission::ALL.size(), std::size(table));
    std::size_t reading = 0;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        Permission const permission = Permission::ALL[i];
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(permission.value(), i);
        EXPECT_EQ(permission.name(), table[i].name);
        EXPECT_EQ(permission.description(), table[i].description);
        EXPECT_EQ(permission.reads(), table[i].reads);
        EXPECT_EQ(Permission::from_name(table[i].name), permission);
        EXPECT_EQ(fmt::format("{}", permission), table[i].name);
        reading += permission.reads() ? 1 : 0;
    }
    // A second tally of the read flags, 9 of the 24 rows, so flipping a flag in both the library
    // and the table still shows up.
    EXPECT_EQ(reading, 9u);

    // Names match whole and exactly, with no trimming, case folding or prefixes, so "notes"
    // doesn't stand for notes.read and notes.write.
    for (std::string_view other : { "Notes.read", " notes.read", "notes.read ", "notes", "", "net.all" })
        EXPECT_EQ(Permission::from_name(other), std::nullopt) << other;
}

TEST(Permissions, SetsGoInTheirOwnOrder)
{
    // Given as Net, NotesRead, Ui, at positions 18, 0 and 9 of the table, the set walks as
    // NotesRead, Ui, Net. The second insert of Net changes nothing, which the size of 3 shows.
    permission::Set set { Permission::Net, Permission::NotesRead, Permission::Ui };
    set.insert(Permission::Net);
    std::vector<Permission> const walked(set.begin(), set.end());
    EXPECT_EQ(walked, (std::vector<Permission> { Permission::NotesRead, Permission::Ui, Permission::Net }));
    EXPECT_EQ(set.size(), 3u);

    // The last permission has a bit of its own too.
    permission::Set every;
    for (Permission p : Permission::ALL)
        every.insert(p);
    EXPECT_EQ(std::vector<Permission>(every.begin(), every.end()),
        std::vector<Permission>(Permission::ALL.begin(), Permission::ALL.end()));
    EXPECT_TRUE(every.includes(set));
    EXPECT_FALSE(set.includes(every));

    // Ui is taken out; KeysTake isn't in the set, and subtracting it has no effect.
    permission::Set const less = set - permission::Set { Permission::Ui, Permission::KeysTake };
    EXPECT_EQ(less, (permission::Set { Permission::NotesRead, Permission::Net }));
    EXPECT_FALSE(less.contains(Permission::Ui));
    EXPECT_EQ((set & permission::Set { Permission::Ui, Permission::Sound }), (permission::Set { Permission::Ui }));
    set.erase(Permission::NotesRead);
    EXPECT_EQ(*set.begin(), Permission(Permission::Ui));
}

} // namespace permission_tests
