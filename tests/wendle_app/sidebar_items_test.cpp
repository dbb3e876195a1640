// The names vault entries are shown under, the favourites' items with their
// open folders, and drops that put an entry in its place among its siblings.

#include <gtest/gtest.h>

#include "opened.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/order.hpp"
#include "wendle_core/store.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace sidebar_items_tests {

namespace fs = std::filesystem;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::write_file;
using wendle_ui::icons::Icon;
using wendle_ui::sections::Item;

// Each row pairs a path with the name it must show. A title in the front matter wins, and a folder
// takes its title from the note inside it that bears the folder's name: Trips shows as Travel.
// Camps has such a note without a title and Empty has none, so both keep the folder's own name.
// Only the .md ending is dropped, and only the last one: a.b.md gives a.b, while cat.png stays
// whole.
TEST(ShownName, TitlesFolderNotesAndFileNames)
{
    Opened o(Files {
        { "a.b.md", "plain\n" },
        { "titled.md", "---\ntitle: Plans\n---\ntext\n" },
        { "Trips/Trips.md", "---\ntitle: Travel\n---\n" },
        { "Trips/Rome.md", "Rome\n" },
        { "Camps/Camps.md", "no title\n" },
        { "Empty/notes.txt", "" },
        { "img/cat.png", "png" },
        { "plan.canvas", "{}" },
        { ".hidden.md", "x\n" },
        { "bad\xff.md", "x\n" },
    });
    fs::path const& v = o.notes;
    // The byte 0xFF can't occur in UTF-8, so the expected name holds U+FFFD (EF BF BD) in its
    // place. Joining an empty path leaves a trailing separator and so an empty filename; that row
    // and the root both expect an empty name.
    std::pair<fs::path, std::string> const cases[] = {
        { v / "a.b.md", "a.b" },
        { v / "titled.md", "Plans" },
        { v / "Trips", "Travel" },
        { v / "Camps", "Camps" },
        { v / "Empty", "Empty" },
        { v / "img/cat.png", "cat.png" },
        { v / "plan.canvas", "plan.canvas" },
        { v / ".hidden.md", ".hidden" },
        { v / "bad\xff.md", "bad\xef\xbf\xbd" },
        { v / "", "" },
        { "/", "" },
    };
    for (auto const& [path, name] : cases)
        EXPECT_EQ(o.app->shown_name(path), name) << path;
}

// Garden is a favourite folder with its folder note, a hidden entry and a
// note whose front matter names an icon; Welcome a favourite note.
Files const GARDEN = {
    { "Garden/Garden.md", "---\ntitle: The garden\nicon: leaf\n---\n" },
    { "Garden/Beds.md", "---\ntitle: Raised beds\nicon: calendar\n---\n" },
    { "Garden/Seeds.md", "---\nicon: no-such-icon\n---\n" },
    { "Garden/Old/Notes.md", "x\n" },
    { "Garden/secret.md", "x\n" },
    { "Welcome.md", "# Welcome\n" },
};

// Handed to Opened as a setup step. It writes the favourites and the hidden entry into the vault's
// own storage instead of going through the app's actions.
void favourites_and_hidden(Opened& at)
{
    auto storage = std::make_shared<wendle_fs::disk::DiskFs>(at.notes);
    wendle_core::store::Store store;
    wendle_core::favourites::Favourites favourites;
    // Gone.md is not among GARDEN's files, which gives the test a favourite without an entry in
    // the tree. The order here is the order the items are expected in.
    for (char const* f : { "Welcome.md", "Garden", "Gone.md" })
        (void)favourites.set(at.notes, at.notes / f, wendle_core::favourites::Favourite::On);
    // The favourites travel as a blob inside the store, so they have to be put there before
    // save_in writes the store out.
    store.blobs().put(wendle_core::favourites::BLOB, favourites.to_bytes());
    store.save_in(storage);
    wendle_core::hidden::Hidden hidden;
    (void)hidden.set(at.notes, at.notes / "Garden/secret.md", wendle_core::hidden::Hide::Yes);
    hidden.save_in(storage);
    (void)wendle_core::later::wait();
}

// Keeps the order of the items, so comparing the result checks order and membership at once.
std::vector<std::string> ids(std::vector<Item> const& items)
{
    std::vector<std::string> out;
    for (Item const& item : items)
        out.push_back(item.id);
    return out;
}

TEST(FavouriteItems, AClosedFolderHasNoChildrenAnOpenOneHasItsOwn)
{
    Opened o(GARDEN, favourites_and_hidden);
    fs::path const& v = o.notes;
    // A reference to the app's own list, read again after each rebuild below. References to single
    // items or their children must not be used past a rebuild, which is why later checks go
    // through items[1] anew.
    std::vector<Item> const& items = o.app->starred().section.items;
    // The favourite that left the tree keeps a plain item, so it can still
    // be let go of.
    ASSERT_EQ(ids(items), (std::vector<std::string> { "0:Welcome.md", "1:Garden", "2:Gone.md" }));
    EXPECT_EQ(items[2].name, "Gone");
    EXPECT_EQ(items[2].open, wendle_ui::sections::Open::of_note(v / "Gone.md"));
    // Children without a value mean the item is no folder; an empty list, as for Garden below,
    // means a folder that is closed.
    EXPECT_FALSE(items[2].children);
    Item const& garden = items[1];
    EXPECT_EQ(garden.name, "The garden");
    EXPECT_EQ(garden.path, v / "Garden");
    ASSERT_TRUE(garden.children);
    EXPECT_TRUE(garden.children->empty()) << "closed, but still a folder";
    // The fallback keeps the expectation valid if the icon set has no leaf: the folder icon is
    // then expected.
    EXPECT_EQ(garden.icon, Icon::by_name("leaf").value_or(Icon::Folder));
    EXPECT_EQ(garden.open, wendle_ui::sections::Open::nothing());
    EXPECT_EQ(garden.drag, true);
    Item const& welcome = items[0];
    EXPECT_FALSE(welcome.children);
    EXPECT_EQ(welcome.open, wendle_ui::sections::Open::of_note(v / "Welcome.md"));
    EXPECT_EQ(welcome.icon, o.app->theme().icon_pack.file("Welcome.md"));

    // Opened in the sidebar: the children, keyed under the folder's key,
    // without the folder note and the hidden entry.
    o.app->sidebar_state().open_items.insert("favourites/1:Garden");
    // The changed open state reaches the items through an update, so one frame is run with empty
    // input.
    gui::input::RawInput raw;
    o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
    ASSERT_TRUE(items[1].children);
    std::vector<Item> const& children = *items[1].children;
    // Ids are paths from the vault's root behind the favourite's prefix, so everything below
    // Garden starts with 1:. The folder Old comes before the notes.
    EXPECT_EQ(ids(children), (std::vector<std::string> { "1:Garden/Old", "1:Garden/Beds.md", "1:Garden/Seeds.md" }));
    std::vector<std::string> names;
    for (Item const& child : children) {
        names.push_back(child.name);
        EXPECT_EQ(child.name, o.app->shown_name(*child.path)) << child.id;
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Old", "Raised beds", "Seeds" }));
    EXPECT_EQ(children[1].icon, Icon::Calendar) << "an icon the front matter names";
    EXPECT_EQ(children[2].icon, o.app->theme().icon_pack.file("Seeds.md")) << "an unknown one is passed over";
    EXPECT_TRUE(children[0].children && children[0].children->empty());
    EXPECT_EQ(children[0].icon, o.app->theme().icon_pack.folder("Old", false));

    // A nested folder's key is again "favourites/" followed by its item id.
    o.app->sidebar_state().open_items.insert("favourites/1:Garden/Old");
    o.app->settings_mut().show_hidden = true;
    o.app->refresh_favourites();
    // With hidden entries shown, secret.md appears but the folder note stays out. It sorts between
    // Beds and Seeds because case is ignored; by plain bytes the capital S would come first.
    EXPECT_EQ(ids(*items[1].children),
        (std::vector<std::string> { "1:Garden/Old", "1:Garden/Beds.md", "1:Garden/secret.md", "1:Garden/Seeds.md" }));
    EXPECT_EQ(ids(*(*items[1].children)[0].children), (std::vector<std::string> { "1:Garden/Old/Notes.md" }));
    EXPECT_EQ((*items[1].children)[0].icon, o.app->theme().icon_pack.folder("Old", true));
}

// --- Reordering.

struct Listed : Opened {
    explicit Listed(Files const& files)
        : Opened(files)
    {
    }
    // Reads the app's tree, not the disk, so it shows the order the app holds. A folder the tree
    // doesn't have gives an empty list.
    std::vector<std::string> names(std::string const& folder = "List") const
    {
        std::vector<std::string> out;
        auto const* children = wendle_core::vault::folder_of(app->tree(), notes, notes / folder);
        if (children) {
            for (auto const& node : *children)
                out.push_back(node.path.filename().string());
        }
        return out;
    }
    // Waits for deferred work first; otherwise a write still pending would look like no write at
    // all.
    bool order_written() const
    {
        (void)wendle_core::later::wait();
        return fs::exists(notes / wendle_core::order::FILE_PATH);
    }
    // Takes the route of a real sidebar drop: the target travels as a string, and below picks the
    // side of it.
    void drop(std::string const& dragged, std::string const& target, bool below)
    {
        app->sidebar_action(wendle_ui::sidebar::action::DropInto { notes / dragged, (notes / target).string(), below });
    }
};

// Both folders hold a b.md, so moving one beside the other's siblings clashes.
Files const LIST = {
    { "List/a.md", "a\n" },
    { "List/b.md", "b\n" },
    { "List/c.md", "c\n" },
    { "List/d.md", "d\n" },
    { "Other/x.md", "x\n" },
    { "Other/b.md", "the other b\n" },
};

TEST(Reorder, ADropPlacesTheEntryAndTheOthersKeepTheirPlaces)
{
    struct Case {
        char const* dragged;
        char const* target;
        bool below;
        std::vector<std::string> after;
    };
    // Each result is the list without the dragged entry, with it put back beside the target: a
    // below d leaves b, c, d and then adds a at the end. The third and fourth rows reach the same
    // order from either side.
    Case const cases[] = {
        { "List/d.md", "List/a.md", false, { "d.md", "a.md", "b.md", "c.md" } },
        { "List/a.md", "List/d.md", true, { "b.md", "c.md", "d.md", "a.md" } },
        { "List/b.md", "List/c.md", true, { "a.md", "c.md", "b.md", "d.md" } },
        { "List/c.md", "List/b.md", false, { "a.md", "c.md", "b.md", "d.md" } },
        { "Other/x.md", "List/b.md", false, { "a.md", "x.md", "b.md", "c.md", "d.md" } },
        { "Other/x.md", "List/d.md", true, { "a.md", "b.md", "c.md", "d.md", "x.md" } },
        // Onto itself it isn't among its siblings: it goes last.
        { "List/b.md", "List/b.md", false, { "a.md", "c.md", "d.md", "b.md" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + (c.below ? " below " : " above ") + c.target);
        // A fresh vault for each row, since a drop changes the files and the saved order.
        Listed l(LIST);
        ASSERT_EQ(l.names(), (std::vector<std::string> { "a.md", "b.md", "c.md", "d.md" }));
        std::uint64_t const walks = l.app->vault().rescans;
        l.drop(c.dragged, c.target, c.below);
        EXPECT_EQ(l.names(), c.after);
        EXPECT_GT(l.app->vault().rescans, walks);
        // It keeps its place in the next run.
        l.start();
        EXPECT_EQ(l.names(), c.after);
    }
}

TEST(Reorder, AnUnchangedOrderWritesNothingAndAFailedMoveChangesNothing)
{
    Listed l(LIST);
    std::uint64_t const walks = l.app->vault().rescans;
    // Both drops land b where it already is: without b the list is a, c, d, and below a or above c
    // is the same gap.
    for (auto [dragged, target, below] :
        { std::tuple { "List/b.md", "List/a.md", true }, std::tuple { "List/b.md", "List/c.md", false } }) {
        l.drop(dragged, target, below);
        EXPECT_EQ(l.names(), (std::vector<std::string> { "a.md", "b.md", "c.md", "d.md" })) << dragged;
    }
    EXPECT_EQ(l.app->vault().rescans, walks);
    EXPECT_FALSE(l.order_written());

    // List has a b.md already: Other's stays where it is.
    l.drop("Other/b.md", "List/a.md", false);
    // The refusal names the file with its ending, unlike the message for a successful move, which
    // uses the shown name.
    EXPECT_EQ(l.app->toast()->first, "\u201cList\u201d already has a \u201cb.md\u201d");
    EXPECT_TRUE(fs::exists(l.notes / "Other/b.md"));
    EXPECT_EQ(l.names("Other"), (std::vector<std::string> { "b.md", "x.md" }));
    EXPECT_EQ(l.names(), (std::vector<std::string> { "a.md", "b.md", "c.md", "d.md" }));
    // The count was taken before the first drop, so this covers all three.
    EXPECT_EQ(l.app->vault().rescans, walks);
    EXPECT_FALSE(l.order_written());
}

TEST(Reorder, AMoveIntoTheFolderIsToldAndAnEntryAddedLaterCanBeDroppedBeside)
{
    Listed l(LIST);
    l.drop("Other/x.md", "List/a.md", true);
    EXPECT_EQ(l.app->toast()->first, "Moved \u201cx\u201d to \u201cList\u201d");
    EXPECT_FALSE(fs::exists(l.notes / "Other/x.md"));
    EXPECT_TRUE(fs::exists(l.notes / "List/x.md"));
    EXPECT_EQ(l.names(), (std::vector<std::string> { "a.md", "x.md", "b.md", "c.md", "d.md" }));

    // A note that came after the order shows last, unranked; a drop below
    // it still lands there.
    write_file(l.notes / "List/e.md", "e\n");
    // The file was written behind the app's back, so the tree learns of it only by a rescan.
    l.app->rescan_from(std::nullopt, std::nullopt);
    ASSERT_EQ(l.names(), (std::vector<std::string> { "a.md", "x.md", "b.md", "c.md", "d.md", "e.md" }));
    l.drop("List/a.md", "List/e.md", true);
    EXPECT_EQ(l.names(), (std::vector<std::string> { "x.md", "b.md", "c.md", "d.md", "e.md", "a.md" }));

    // A name that isn't UTF-8 moves by its own bytes and is shown replaced,
    // in its place, also after a restart.
    write_file(l.notes / "Other/caf\xff.md", "caf\n");
    l.app->rescan_from(std::nullopt, std::nullopt);
    l.drop("Other/caf\xff.md", "List/b.md", false);
    EXPECT_EQ(l.app->toast()->first, "Moved \u201ccaf\xef\xbf\xbd\u201d to \u201cList\u201d");
    EXPECT_TRUE(fs::exists(l.notes / "List/caf\xff.md"));
    EXPECT_FALSE(fs::exists(l.notes / "Other/caf\xff.md"));
    // The tree's paths carry the replacement character while the file on disk keeps its raw byte,
    // so this list differs from the names checked on disk above.
    std::vector<std::string> const placed { "x.md", "caf\xef\xbf\xbd.md", "b.md", "c.md", "d.md", "e.md", "a.md" };
    EXPECT_EQ(l.names(), placed);
    l.start();
    EXPECT_EQ(l.names(), placed);
}

// Without a saved order folders come before notes. The first drop must keep Sub in front, yet Sub
// can then be dropped below a note, so folders aren't pinned to the top.
TEST(Reorder, TheFirstDropKeepsFoldersWhereTheyWereShown)
{
    Listed l(Files { { "List/a.md", "a\n" }, { "List/b.md", "b\n" }, { "List/Sub/x.md", "x\n" } });
    ASSERT_EQ(l.names(), (std::vector<std::string> { "Sub", "a.md", "b.md" }));
    l.drop("List/b.md", "List/a.md", false);
    EXPECT_EQ(l.names(), (std::vector<std::string> { "Sub", "b.md", "a.md" }));
    l.drop("List/Sub", "List/a.md", true);
    EXPECT_EQ(l.names(), (std::vector<std::string> { "b.md", "a.md", "Sub" }));
    l.start();
    EXPECT_EQ(l.names(), (std::vector<std::string> { "b.md", "a.md", "Sub" }));
}

TEST(Reorder, NothingWithoutAVaultOrAParentOrBesideAnEntryOutsideTheVault)
{
    Listed l(LIST);
    std::uint64_t const walks = l.app->vault().rescans;
    // Beside an entry of the home the vault lies in, and beside "/": neither
    // folder is the vault's, and the note stays where it is.
    l.app->reorder(l.notes / "List/a.md", l.home.path() / "other.md", false);
    // The parent of "/" is "/" itself, and an empty path has an empty parent.
    l.app->reorder(l.notes / "List/a.md", "/", false);
    l.app->reorder(l.notes / "List/a.md", "", false);
    // The joined target starts with the vault's path as text, but its ".." leads to the folder
    // above.
    l.drop("List/b.md", "../outside.md", true);
    EXPECT_EQ(l.app->vault().rescans, walks);
    EXPECT_FALSE(l.order_written());
    EXPECT_TRUE(fs::exists(l.notes / "List/a.md"));
    EXPECT_TRUE(fs::exists(l.notes / "List/b.md"));
    // Had a drop been carried out, the note would have landed here, beside its target.
    EXPECT_FALSE(fs::exists(l.home.path() / "a.md"));
    EXPECT_FALSE(fs::exists(l.home.path() / "b.md"));
}

} // namespace sidebar_items_tests
