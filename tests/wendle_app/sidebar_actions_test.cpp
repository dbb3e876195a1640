// What the application does with each of the sidebar's requests, the
// sidebar's context menus entry by entry, and what plugins' sections are
// told, through recording stand-ins for their scripts.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "opened.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app/sidebar_menus.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/order.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace sidebar_actions_tests {

namespace fs = std::filesystem;
namespace sa = wendle_ui::sidebar::action;
namespace menus = wendle_app::app::sidebar_menus;
using wendle_app::app::MenuEntry;
using wendle_test::Files;
using wendle_test::Opened;

// The starting files for most tests here. It is constant, and each application starts out from
// these files anew, so a row that moves, renames or hides something doesn't disturb the next. Beds
// comes before Seeds by name, which the reordering row relies on.
Files const VAULT = {
    { "Garden/Seeds.md", "seeds\n" },
    { "Garden/Beds.md", "beds\n" },
    { "Journal/Ideas.md", "ideas\n" },
    { "Welcome.md", "# Welcome\n" },
    { "cat.png", "png" },
};

/// What plugins' scripts were told, one line each.
struct Plugins {
    // In the order the calls came, so a test can compare the whole list and see at once what was
    // told too much or too little.
    std::vector<std::string> told;
    // One script runs from the start. "someone.else" registers menu entries but isn't in this set,
    // and rows use "stopped.plugin" for a script that gets no word.
    std::set<std::string, std::less<>> running { "author.plugin" };
    // The plugins that may read notes. It is empty until a test adds one, so paths are withheld by
    // default.
    std::set<std::string, std::less<>> reading;

    // Puts the pairs on one line, with a space before each but the first: an item and a section
    // become "item=first section=inbox", and an empty table becomes nothing. The pairs keep the
    // table's own order, which the expected lines depend on.
    static std::string table(menus::PluginTable const& table)
    {
        std::string out;
        for (auto const& [key, value] : table)
            out += fmt::format("{}{}={}", out.empty() ? "" : " ", key, value);
        return out;
    }

    // Puts recording functions in place of the application's ways to reach plugins. They hold
    // `this`, so the object has to stay where it is for as long as the application may call them.
    // A test can change `running` and `reading` afterwards, as both are looked up at each call.
    void attach(wendle_app::app::WendleApp& app)
    {
        menus::PluginSeams& seams = app.plugin_seams();
        seams.running = [this](std::string_view plugin) { return running.contains(plugin); };
        // Any permission other than notes.read is refused, whichever plugin asks.
        seams.may = [this](std::string_view plugin, std::string_view permission) {
            return permission == "notes.read" && reading.contains(plugin);
        };
        seams.menu = [this](std::string_view plugin, std::string_view place, std::string_view key,
                         menus::PluginTable const& value) {
            // Doubled braces print as single ones, so a call with an empty table is kept as "menu
            // author.plugin header/own/inbox add {}".
            told.push_back(fmt::format("menu {} {} {} {{{}}}", plugin, place, key, table(value)));
        };
        // Events start with another word than menu calls, so the recorded list shows which of the
        // two ways a plugin was reached.
        seams.tell_one = [this](std::string_view plugin, std::string_view event, menus::PluginTable const& value) {
            told.push_back(fmt::format("event {} {} {{{}}}", plugin, event, table(value)));
        };
        // Two plugins register entries for every place; each entry's label
        // names its plugin and place.
        seams.entries = [](std::string const& place, std::optional<std::string> const& plugin, std::string const&) {
            std::vector<menus::PluginEntry> out;
            for (char const* who : { "author.plugin", "someone.else" }) {
                // With no plugin named both answer, which makes four entries; with one named only
                // its own two are left.
                if (plugin && *plugin != who)
                    continue;
                for (char const* id : { "one", "two" }) {
                    // The action is an empty one. These entries are there to be listed and
                    // compared by label, not to be chosen.
                    wendle_app::app::menu_action::Item const act {};
                    // The last value is the plugin's name for show, such as "author.plugin
                    // plugin". The tag menu uses it as the heading of that plugin's submenu.
                    out.push_back({ id, MenuEntry::item(fmt::format("{} {} {}", who, place, id), act), who,
                        fmt::format("{} plugin", who) });
                }
            }
            return out;
        };
    }
};

/// An entry list as text: labels, "—" for a rule, a submenu's entries
/// indented after it, a shortcut after a tab, "!" for a dangerous entry.
std::vector<std::string> shown(std::vector<MenuEntry> const& entries, std::string const& indent = "")
{
    std::vector<std::string> out;
    for (MenuEntry const& e : entries) {
        // A rule has no label, shortcut or submenu worth showing, so the rest of the loop is
        // skipped for it.
        if (e.kind == wendle_ui::menu::Kind::Rule) {
            out.push_back(indent + "—");
            continue;
        }
        std::string line = indent + e.label;
        // The shortcut goes before the mark for danger, so a dangerous entry with both reads
        // "Delete", a tab, "Ctrl+Shift+Backspace !".
        if (e.trailing)
            line += "\t" + *e.trailing;
        if (e.danger)
            line += " !";
        out.push_back(line);
        // Calls itself with two more spaces of indent, so a rule inside a submenu becomes "  —".
        // An entry without a submenu has an empty list and adds nothing.
        for (std::string& inner : shown(e.entries, indent + "  "))
            out.push_back(std::move(inner));
    }
    return out;
}

// Runs one frame without events. The rows below call sidebar_action outside a frame, so whether
// Ctrl is held has to be made known to the application by a frame run before the call.
void frame(Opened& o, bool ctrl = false)
{
    gui::input::RawInput raw;
    raw.modifiers.ctrl = ctrl;
    o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
}

// Every row gets its own application and its own recorder, asks for one kind of thing and looks at
// what changed. Most rows run no frame, so they see what the request did by itself, before a later
// frame could carry it further.
TEST(SidebarActions, EachRequestReachesItsOperation)
{
    struct Row {
        char const* what;
        std::function<void(Opened&, Plugins&)> run;
    };
    auto at = [](Opened& o, char const* name) { return o.notes / name; };
    // Gives an empty list when no menu is open, so a comparison fails plainly instead of reading a
    // menu that isn't there.
    auto menu_labels = [](Opened& o) {
        auto const& menu = o.app->modals().menu;
        return menu ? shown(menu->entries) : std::vector<std::string> {};
    };
    Row const rows[] = {
        { "Open: the flag clear with Ctrl held opens a tab of its own and the sidebar keeps the keys",
            [&](Opened& o, Plugins&) {
                frame(o, true);
                o.app->sidebar_action(sa::Open { at(o, "Garden/Seeds.md"), false });
                o.app->sidebar_action(sa::Open { at(o, "Garden/Beds.md"), false });
                // The second note didn't take the place of the first, as it would have in a
                // passing tab.
                EXPECT_EQ(o.app->tab_paths().size(), 2u);
                EXPECT_FALSE(o.app->front_tab()->passing);
                EXPECT_FALSE(o.app->focus_editor_asked());
            } },
        { "Open: the flag set opens a tab of its own whatever the keys",
            [&](Opened& o, Plugins&) {
                frame(o, false);
                o.app->sidebar_action(sa::Open { at(o, "Garden/Seeds.md"), true });
                o.app->sidebar_action(sa::Open { at(o, "Garden/Beds.md"), true });
                EXPECT_EQ(o.app->tab_paths().size(), 2u);
                // This is where the flag and Ctrl differ: both open a tab of their own, but only
                // the flag gives the note the keys.
                EXPECT_TRUE(o.app->focus_editor_asked());
            } },
        { "Open: the flag clear without keys looks in the passing tab",
            [&](Opened& o, Plugins&) {
                frame(o, false);
                o.app->sidebar_action(sa::Open { at(o, "Garden/Seeds.md"), false });
                o.app->sidebar_action(sa::Open { at(o, "Garden/Beds.md"), false });
                // Both notes went through the one passing tab, so only the second is left.
                EXPECT_EQ(o.app->tab_paths(), (std::vector<fs::path> { at(o, "Garden/Beds.md") }));
                EXPECT_TRUE(o.app->front_tab()->passing);
            } },
        { "OpenFile",
            [&](Opened& o, Plugins&) {
                // A picture no plugin opens goes to the lightbox.
                o.app->sidebar_action(sa::OpenFile { at(o, "cat.png") });
                ASSERT_TRUE(o.app->lightbox());
                EXPECT_EQ(o.app->lightbox()->shown(), at(o, "cat.png"));
            } },
        { "NewNote in a folder",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::NewNote { at(o, "Journal") });
                ASSERT_TRUE(o.app->shown_path());
                // Only the folder is checked, since the name of the new note is the application's
                // to choose.
                EXPECT_EQ(o.app->shown_path()->parent_path(), at(o, "Journal"));
            } },
        { "HideSidebar",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::HideSidebar {});
                EXPECT_FALSE(o.app->sidebar().shown);
            } },
        { "SwitchVault to the open folder spelt otherwise does nothing",
            [&](Opened& o, Plugins&) {
                // The folder as it is, with a slash at its end, and by way of Garden and back. All
                // three name the open vault, though the first alone is written the same.
                for (fs::path const& same :
                    { o.notes, fs::path(o.notes.string() + "/"), o.notes / "." / "Garden" / ".." })
                    o.app->sidebar_action(sa::SwitchVault { same });
                EXPECT_TRUE(o.take("set_vault").empty());
                fs::create_directories(o.home.path() / "Other");
                // A folder that really is another one does get opened. Without this the row would
                // also pass if the request did nothing at all.
                o.app->sidebar_action(sa::SwitchVault { o.home.path() / "Other" });
                EXPECT_EQ(o.app->vault_path(), o.home.path() / "Other");
            } },
        { "RevealVault",
            [&](Opened& o, Plugins&) {
                std::vector<std::string> opened;
                o.app->stand_ins().open_url = [&](std::string const& url) {
                    opened.push_back(url);
                    return true;
                };
                o.app->sidebar_action(sa::RevealVault {});
                // The address is that of the home folder, not of `notes`: the vault is shown in
                // the folder around it.
                EXPECT_EQ(opened, (std::vector<std::string> { "file://" + o.home.path().string() }));
            } },
        { "NewVault",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::NewVault {});
                EXPECT_TRUE(o.app->modals().new_vault);
            } },
        { "ConnectServer",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::ConnectServer {});
                // Whether anything is pending is asked first, as the type can only be looked at
                // when there is a value.
                EXPECT_TRUE(
                    o.app->pending() && std::holds_alternative<wendle_app::app::pending::Connect>(*o.app->pending()));
            } },
        { "OpenToday runs its command with the next frame",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::OpenToday {});
                // The request only puts the command's id in the queue. No frame has run yet, so it
                // is still there to be seen.
                EXPECT_EQ(o.app->chrome().taken.ids, (std::vector<std::string> { "open_today" }));
            } },
        { "FindTag opens a fresh palette on the tag",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::SearchTag { "garden" });
                ASSERT_TRUE(o.app->chrome().palette);
                // The tag is followed by a space, so what is typed next starts a word of its own
                // and doesn't lengthen the tag.
                EXPECT_EQ(o.app->chrome().palette->query, "#garden ");
                EXPECT_TRUE(o.app->modals().palette);
            } },
        { "TagMenu",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::TagMenu { "garden", { 10, 20 } });
                // The two entries of the application come first, then a rule, then a submenu for
                // each plugin under its name. Section menus list plugins' entries without
                // submenus.
                EXPECT_EQ(menu_labels(o),
                    (std::vector<std::string> { "Notes tagged #garden", "Rename tag…", "—", "author.plugin plugin",
                        "  author.plugin tag one", "  author.plugin tag two", "someone.else plugin",
                        "  someone.else tag one", "  someone.else tag two" }));
                EXPECT_EQ(o.app->modals().menu->at, (gui::Pos2 { 10, 20 }));
            } },
        { "EntryMenu",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::EntryMenu { at(o, "Welcome.md"), { 5, 5 }, false });
                ASSERT_FALSE(menu_labels(o).empty());
                // Only the first entry is looked at, enough to tell whose menu opened. The full
                // lists are checked with item_menu further down.
                EXPECT_EQ(menu_labels(o).front(), "Open in new tab");
            } },
        { "NewBoard",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::NewBoard {});
                EXPECT_TRUE(fs::exists(o.notes / "Untitled.canvas"));
            } },
        { "SectionMenu of a plugin's own section lists only its entries",
            [&](Opened& o, Plugins&) {
                // The part before the slash is the plugin that owns the section. The place asked
                // for then becomes "heading/own/inbox", and the other plugin's entries for it are
                // left out.
                o.app->sidebar_action(sa::SectionMenu { "author.plugin/inbox", { 1, 1 } });
                EXPECT_EQ(menu_labels(o),
                    (std::vector<std::string> {
                        "author.plugin heading/own/inbox one", "author.plugin heading/own/inbox two" }));
            } },
        { "NewMenu",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::NewMenu { { 1, 1 } });
                // The second entry is read next, so there have to be at least two.
                ASSERT_GE(menu_labels(o).size(), 2u);
                // The vault has no templates here. The heading's menu differs, as it lists this
                // entry only when there are some.
                EXPECT_EQ(menu_labels(o)[1], "New note from template…") << "listed without templates too";
            } },
        { "HeaderButton for a running script tells it; for a stopped one nothing",
            [&](Opened& o, Plugins& p) {
                o.app->sidebar_action(sa::HeaderButton { { "author.plugin", "header/own/inbox", "add" } });
                o.app->sidebar_action(sa::HeaderButton { { "stopped.plugin", "header/own/inbox", "add" } });
                // The second press leaves no line, as "stopped.plugin" isn't among the running
                // ones.
                EXPECT_EQ(p.told, (std::vector<std::string> { "menu author.plugin header/own/inbox add {}" }));
            } },
        { "HeaderMenu: only the plugin's entries for its button",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::HeaderMenu { { "someone.else", "notes", "more" }, { 1, 1 } });
                // The place is put together from the section and the button's key: "notes" and
                // "more" give "button/notes/more".
                EXPECT_EQ(menu_labels(o),
                    (std::vector<std::string> {
                        "someone.else button/notes/more one", "someone.else button/notes/more two" }));
            } },
        { "Unhide flashes only on a change",
            [&](Opened& o, Plugins&) {
                // This note isn't hidden, so nothing changes and no message may appear.
                o.app->sidebar_action(sa::Unhide { at(o, "Welcome.md") });
                EXPECT_FALSE(o.app->toast());
                ASSERT_TRUE(o.app->set_hidden(at(o, "Garden/Seeds.md"), true));
                o.app->sidebar_action(sa::Unhide { at(o, "Garden/Seeds.md") });
                ASSERT_TRUE(o.app->toast());
                // The message names the note without its folder and without ".md".
                EXPECT_EQ(o.app->toast()->first, "“Seeds” shows in the sidebar again");
                EXPECT_FALSE(o.app->vault().hidden_paths.contains(at(o, "Garden/Seeds.md")));
            } },
        { "SetFavourite",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::SetFavourite { at(o, "Welcome.md"), true });
                EXPECT_TRUE(o.app->starred().paths.contains(at(o, "Welcome.md")));
                // The set of starred paths and the section drawn from it are kept apart, so both
                // are checked.
                ASSERT_EQ(o.app->starred().section.items.size(), 1u);
                o.app->sidebar_action(sa::SetFavourite { at(o, "Welcome.md"), false });
                EXPECT_TRUE(o.app->starred().section.items.empty());
            } },
        { "ItemMenu of a favourite",
            [&](Opened& o, Plugins&) {
                o.app->set_favourite(at(o, "Welcome.md"), true);
                // The id is read back from the section, so the request carries exactly the one the
                // application gave this favourite.
                std::string const id = o.app->starred().section.items.at(0).id;
                o.app->sidebar_action(sa::ItemMenu { wendle_ui::sections::Open::of_note(at(o, "Welcome.md")),
                    "favourites", id, std::nullopt, { 1, 1 } });
                // The attached plugins add nothing here, since the favourites belong to the
                // application and not to a plugin.
                EXPECT_EQ(menu_labels(o),
                    (std::vector<std::string> { "Open in new tab", "Show in sidebar", "Remove from favourites" }));
            } },
        { "StartRename",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::StartRename { at(o, "Garden/Seeds.md") });
                ASSERT_TRUE(o.app->sidebar().rename);
                // The field starts with the name as the sidebar shows it, without the extension.
                EXPECT_EQ(o.app->sidebar().rename->text, "Seeds");
            } },
        { "Rename gives the note the keys again",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::Rename { at(o, "Garden/Seeds.md"), "Sprouts" });
                EXPECT_TRUE(o.app->focus_editor_asked());
            } },
        { "MoveMenu",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::MoveMenu { { at(o, "Welcome.md"), at(o, "cat.png") }, { 1, 1 } });
                // The labels carry the count of the paths given, here 2.
                EXPECT_EQ(
                    menu_labels(o), (std::vector<std::string> { "Move 2 items to…", "—", "Move 2 items to Trash !" }));
            } },
        { "MoveInto",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::MoveInto { at(o, "Welcome.md"), at(o, "Journal") });
                EXPECT_TRUE(fs::exists(o.notes / "Journal/Welcome.md"));
            } },
        { "MoveManyInto",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_action(sa::MoveManyInto { { at(o, "Welcome.md"), at(o, "cat.png") }, at(o, "Journal") });
                EXPECT_TRUE(fs::exists(o.notes / "Journal/Welcome.md"));
                EXPECT_TRUE(fs::exists(o.notes / "Journal/cat.png"));
            } },
        { "DropInto reorders",
            [&](Opened& o, Plugins&) {
                // Beds.md is dropped after Seeds.md, which the last value says. By name it would
                // come first, so being last below can only be the drop's doing.
                o.app->sidebar_action(
                    sa::DropInto { at(o, "Garden/Beds.md"), at(o, "Garden/Seeds.md").string(), true });
                auto const* children = wendle_core::vault::folder_of(o.app->tree(), o.notes, o.notes / "Garden");
                // folder_of gives a pointer, which has to be checked before the children are read.
                ASSERT_TRUE(children);
                EXPECT_EQ(children->back().path.filename(), "Beds.md");
            } },
        { "ItemClicked on a plugin's section tells that plugin, then follows",
            [&](Opened& o, Plugins& p) {
                o.app->sidebar_action(sa::ItemClicked {
                    wendle_ui::sections::Open::of_note(at(o, "Welcome.md")), "author.plugin/inbox", "first" });
                // The section's id is split at the slash: the first part picks the plugin that is
                // told, and the plugin gets the rest as its section.
                EXPECT_EQ(p.told,
                    (std::vector<std::string> { "event author.plugin sidebar.item {item=first section=inbox}" }));
                // Telling the plugin doesn't replace the click's own work, and the note is opened
                // as well.
                EXPECT_EQ(o.app->shown_path(), at(o, "Welcome.md"));
                // This section has no owner, so nobody is told, yet its command still goes into
                // the queue.
                o.app->sidebar_action(
                    sa::ItemClicked { wendle_ui::sections::Open::of_command("open_today"), "inbox", "second" });
                o.app->sidebar_action(
                    sa::ItemClicked { wendle_ui::sections::Open::nothing(), "Not An Id/inbox", "third" });
                EXPECT_EQ(p.told.size(), 1u) << "no owner, or one that isn't a plugin id, is told nothing";
                EXPECT_EQ(o.app->chrome().taken.ids, (std::vector<std::string> { "open_today" }));
            } },
        { "ItemDropped on a plugin's section",
            [&](Opened& o, Plugins& p) {
                using wendle_ui::sections::Dragged;
                using wendle_ui::sidebar::Place;
                // A folder dragged from the tree would give away a path, and the plugin hasn't
                // been granted notes.read yet.
                o.app->sidebar_action(
                    sa::ItemDropped { "author.plugin/inbox", Dragged::path(at(o, "Garden"), true), std::nullopt });
                EXPECT_TRUE(p.told.empty()) << "without notes.read a path isn't told";
                // An item of a section is known by its id alone and holds no path, so this drop is
                // told even without the permission.
                o.app->sidebar_action(sa::ItemDropped {
                    "author.plugin/inbox", Dragged::item("author.plugin/inbox", "a"), std::string("b"), Place::After });
                p.reading.insert("author.plugin");
                // The same drop as the first, now with the permission. Nothing is named to drop it
                // onto, so the line has no "onto" and its place is "into".
                o.app->sidebar_action(
                    sa::ItemDropped { "author.plugin/inbox", Dragged::path(at(o, "Garden"), true), std::nullopt });
                // The path told is the one inside the vault, "Welcome.md", and not the full path
                // on disk.
                o.app->sidebar_action(sa::ItemDropped { "author.plugin/inbox",
                    Dragged::path(at(o, "Welcome.md"), false), std::string("b"), Place::Before });
                // A section without a plugin in its id has nobody to tell.
                o.app->sidebar_action(sa::ItemDropped { "inbox", Dragged::item("inbox", "a"), std::nullopt });
                // From here the owner's script counts as stopped, so the last drop isn't told
                // either, though it is of a kind that was told before.
                p.running.clear();
                o.app->sidebar_action(
                    sa::ItemDropped { "author.plugin/inbox", Dragged::item("author.plugin/inbox", "a"), std::nullopt });
                // Three lines from six drops. The first lacked the permission, the fifth had no
                // owner and the sixth came after the script had stopped.
                EXPECT_EQ(p.told,
                    (std::vector<std::string> {
                        "menu author.plugin drop/inbox drop {item=a kind=item onto=b place=after}",
                        "menu author.plugin drop/inbox drop {kind=folder path=Garden place=into}",
                        "menu author.plugin drop/inbox drop {kind=note onto=b path=Welcome.md place=before}",
                    }));
            } },
        { "SaveSession",
            [&](Opened& o, Plugins&) {
                o.app->sidebar_state().width = 321.0f;
                o.app->sidebar_action(sa::SaveSession {});
                // Loaded afresh instead of asked of the application, so the width has to have been
                // written out.
                EXPECT_EQ(wendle_ui::config::load().sidebar_width, 321.0f);
            } },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        // A new vault for each row, so no open tab, menu or moved file is carried over from the
        // row before.
        Opened o(VAULT);
        Plugins p;
        p.attach(*o.app);
        // A failed ASSERT inside a row returns from that row's function only, so the loop goes on
        // and the remaining rows are still tried.
        row.run(o, p);
    }
}

TEST(SidebarActions, AMenuThatWouldBeEmptyLeavesTheOpenOne)
{
    Opened o(VAULT);
    o.app->sidebar_action(sa::TagMenu { "garden", { 10, 20 } });
    ASSERT_TRUE(o.app->modals().menu);
    // No plugin adds to a plain section's heading, and an item without a
    // note or a plugin owner has no entries.
    o.app->sidebar_action(sa::SectionMenu { "inbox", { 1, 1 } });
    // The target opens nothing, and the section names no plugin that could add an entry.
    o.app->sidebar_action(sa::ItemMenu { wendle_ui::sections::Open::nothing(), "inbox", "x", std::nullopt, { 1, 1 } });
    // The id names a favourite that isn't there, so there is no note behind it to make entries
    // for.
    o.app->sidebar_action(sa::ItemMenu { {}, "favourites", "9:Gone.md", std::nullopt, { 1, 1 } });
    ASSERT_TRUE(o.app->modals().menu);
    // The label shows that the tag's menu is still the open one, and not merely that some menu is.
    EXPECT_EQ(shown(o.app->modals().menu->entries).front(), "Notes tagged #garden");
}

// --- The menus' entries, from their facts.

menus::ItemFacts facts_of(fs::path path, bool folder)
{
    menus::ItemFacts f;
    // Worked out before the next line moves `path` away. A folder doesn't count as a note whatever
    // its name, and neither does a file such as cat.png.
    f.note = !folder && wendle_core::vault::is_note(path);
    f.path = std::move(path);
    f.folder = folder;
    f.vault_open = true;
    f.on_disk = true;
    // The first and the third come out after Rename and Delete in the lists below.
    f.keys = { "F2", "", "Ctrl+Shift+Backspace", "" };
    return f;
}

TEST(SidebarMenus, ItemMenusForEachKindOfEntry)
{
    // These four stand together in nearly every case, so they are written once and joined in.
    std::vector<std::string> const create
        = { "New note here", "New canvas here", "New drawing here", "New folder here" };
    // What follows the create entries for a note that lies on disk in an open vault. The cases
    // that differ from this write their own tail.
    std::vector<std::string> const tail_note = { "—", "Rename\tF2", "Move to…", "Duplicate", "Copy its markdown",
        "Copy as plain markdown", "Copy path", "Reveal in file manager", "Add to favourites", "Hide from sidebar", "—",
        "Delete\tCtrl+Shift+Backspace !", "Delete permanently… !" };
    auto joined = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    struct Case {
        char const* what;
        menus::ItemFacts facts;
        std::vector<std::string> expected;
    };
    menus::ItemFacts picture = facts_of("/v/cat.png", false);
    menus::ItemFacts opened_with = picture;
    // One plugin that can open the file is enough to add both "Open in Viewer" and the entry for
    // the computer's own app.
    opened_with.openers = { { "a.viewer", "Viewer" } };
    menus::ItemFacts folder = facts_of("/v/Garden", true);
    folder.folder_note = "/v/Garden/Garden.md";
    // The folder has its note and the note has its waypoint, so neither is offered again and "Open
    // folder note" stands alone before the rule.
    folder.folder_note_has_waypoint = true;
    menus::ItemFacts bare_folder = facts_of("/v/Garden", true);
    // Something that isn't on disk has no path to copy and nothing to reveal, so both entries are
    // missing from this case's list.
    bare_folder.on_disk = false;
    // Adds "Sort by name again" between two rules, after the create entries.
    bare_folder.manual_order = true;
    menus::ItemFacts templ = facts_of("/v/Templates/Day.md", false);
    // The two facts bring different entries. Being a template gives "New note from this template"
    // and "Use for new notes in…", and there being any at all gives "New note from template…".
    templ.is_template = templ.any_templates = true;
    menus::ItemFacts loose = facts_of("/v/Welcome.md", false);
    loose.vault_open = false;
    // This fact and the manual order leave no trace in the expected list: without a vault it still
    // says "Add to favourites", and a note gets no "Sort by name again". The hidden fact does
    // show, as "Show in sidebar".
    loose.favourite = true;
    loose.manual_order = true;
    loose.on_disk = false;
    loose.hidden = true;
    Case const cases[] = {
        { "a note", facts_of("/v/Welcome.md", false), joined({ { "Open in new tab", "—" }, create, tail_note }) },
        { "a file without openers", picture,
            joined({ { "Open", "—" }, create,
                { "—", "Rename\tF2", "Move to…", "Copy path", "Reveal in file manager", "Add to favourites",
                    "Hide from sidebar", "—", "Delete\tCtrl+Shift+Backspace !", "Delete permanently… !" } }) },
        { "a file with an opener", opened_with,
            std::vector<std::string> { "Open", "Open in Viewer", "Open in this computer's app", "—" } },
        { "a folder whose note has a waypoint", folder, joined({ { "Open folder note", "—" }, create }) },
        { "a folder off disk with a manual order", bare_folder,
            joined({ { "Create folder note", "Add waypoint", "—" }, create,
                { "—", "Sort by name again", "—", "Rename\tF2", "Move to…", "Add to favourites", "Hide from sidebar",
                    "—", "Delete\tCtrl+Shift+Backspace !", "Delete permanently… !" } }) },
        { "a template", templ,
            joined({ { "Open in new tab", "—", "New note from this template", "Use for new notes in…", "—",
                         "New note here", "New note from template…", "New canvas here", "New drawing here",
                         "New folder here" },
                tail_note }) },
        { "without a vault", loose,
            joined({ { "Open in new tab", "—" }, create,
                { "—", "Rename\tF2", "Move to…", "Duplicate", "Copy its markdown", "Copy as plain markdown",
                    "Save a copy…", "Add to favourites", "Show in sidebar", "—", "Delete\tCtrl+Shift+Backspace !",
                    "Delete permanently… !" } }) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> const got = shown(menus::item_menu(c.facts));
        // Compares only as many entries as the case lists, so the opener's case can stop after its
        // four. The smaller size is taken so that a menu that came out too short fails the
        // comparison instead of being read past its end.
        std::vector<std::string> const head(got.begin(), got.begin() + std::min(got.size(), c.expected.size()));
        EXPECT_EQ(head, c.expected);
        if (c.facts.folder) {
            // Looked for in the whole menu, as the comparison above may have stopped before its
            // end.
            for (char const* never : { "Duplicate", "Copy its markdown", "Copy as plain markdown", "Save a copy…" })
                EXPECT_EQ(std::ranges::count(got, std::string(never)), 0) << never;
        }
    }
}

TEST(SidebarMenus, ItemMenuEntriesCarryTheirRequestsByValue)
{
    menus::ItemFacts f = facts_of("/v/Garden/Seeds.md", false);
    std::vector<MenuEntry> const entries = menus::item_menu(f);
    // Changed after the menu was built. An entry that still looked at `f` would now carry the
    // other path and fail below.
    f.path = "/v/elsewhere.md";
    // Finds the entry by its label and gives a reference into `entries`, which outlives every
    // comparison here.
    auto action_of = [&](std::string const& label) -> wendle_app::app::MenuAction const& {
        auto at = std::ranges::find(entries, label, &MenuEntry::label);
        EXPECT_NE(at, entries.end()) << label;
        return *at->action;
    };
    using wendle_app::app::menu_action::Item;
    using wendle_app::app::menu_action::Sidebar;
    EXPECT_EQ(
        action_of("Open in new tab"), wendle_app::app::MenuAction(Sidebar { sa::Open { "/v/Garden/Seeds.md", true } }));
    // Asked for on a note, a new note goes into the folder around it: /v/Garden for
    // /v/Garden/Seeds.md.
    EXPECT_EQ(
        action_of("New note here"), wendle_app::app::MenuAction(Sidebar { sa::NewNote { fs::path("/v/Garden") } }));
    EXPECT_EQ(action_of("Delete"), wendle_app::app::MenuAction(Sidebar { sa::Trash { "/v/Garden/Seeds.md" } }));
    // Making a folder isn't a request of the sidebar but an operation of the menu itself, so the
    // entry holds another type of action. It gets the same folder as the new note.
    EXPECT_EQ(
        action_of("New folder here"), wendle_app::app::MenuAction(Item { Item::Op::NewFolder, "/v/Garden", {}, {} }));
}

TEST(SidebarMenus, HeadingMenus)
{
    menus::HeadingFacts notes;
    notes.section = "notes";
    notes.vault = "/v";
    // Given out of order, with the flag set for the folder. The submenu has to list them as A, b
    // and c.png.
    notes.hidden = { { "/v/b.md", "b", false }, { "/v/A", "A", true }, { "/v/c.png", "c.png", false } };
    std::vector<std::string> const start = { "New note", "New canvas", "New drawing", "New folder" };
    std::vector<std::string> hidden = start;
    hidden.insert(hidden.end(),
        { "—", "Hidden items (3)", "  Show hidden items", "  —", "  A\tShow again", "  b\tShow again",
            "  c.png\tShow again" });
    EXPECT_EQ(shown(menus::heading_menu(notes)), hidden);

    // The same facts are used on, so the three hidden items are still there, and only the first
    // entry of their submenu turns round.
    notes.show_hidden = true;
    notes.any_templates = true;
    notes.manual_order = true;
    std::vector<std::string> const got = shown(menus::heading_menu(notes));
    EXPECT_EQ(got[1], "New note from template…");
    // With the template entry there are five ways to create at 0 to 4. The first rule is then at
    // 5, the sorting at 6, the second rule at 7 and the hidden items at 8.
    EXPECT_EQ(std::vector<std::string>(got.begin() + 5, got.begin() + 9),
        (std::vector<std::string> { "—", "Sort by name again", "—", "Hidden items (3)" }));
    // Index 9 is the first line of the submenu, which `shown` puts right after the entry that
    // opens it.
    EXPECT_EQ(got[9], "  Stop showing hidden items");

    menus::HeadingFacts closed;
    closed.section = "notes";
    EXPECT_TRUE(menus::heading_menu(closed).empty()) << "nothing for the tree without a vault";

    Opened o(VAULT);
    Plugins p;
    p.attach(*o.app);
    // The id names no plugin, so both may add their entries. With nothing from the application
    // before them there is no rule either.
    menus::HeadingFacts inbox;
    inbox.section = "inbox";
    EXPECT_EQ(shown(menus::heading_menu(inbox, o.app->plugin_seams().entries)),
        (std::vector<std::string> { "author.plugin heading/inbox one", "author.plugin heading/inbox two",
            "someone.else heading/inbox one", "someone.else heading/inbox two" }));
    std::vector<std::string> const with_plugins = shown(menus::heading_menu(notes, o.app->plugin_seams().entries));
    // Two plugins add two entries each, so the last four lines are theirs and the fifth from the
    // end is the rule.
    EXPECT_EQ(with_plugins.at(with_plugins.size() - 5), "—") << "a rule before what plugins add";
}

TEST(SidebarMenus, SectionItemMenusKeepThePluginsListedEntries)
{
    Opened o(VAULT);
    Plugins p;
    p.attach(*o.app);
    auto const& plugins = o.app->plugin_seams().entries;
    // Of the ids a plugin has registered for the place, the item lists only "two".
    sa::ItemMenu ask { wendle_ui::sections::Open::of_note("/v/a.md"), "author.plugin/inbox", "x",
        std::vector<std::string> { "two" }, {} };
    EXPECT_EQ(shown(menus::section_item_menu({ ask, std::nullopt, false }, plugins)),
        (std::vector<std::string> { "Open in new tab", "—", "author.plugin section/inbox two" }));
    // An empty list isn't the same as none: the item wants no plugin entries at all, and the rule
    // before them goes too.
    ask.menu = std::vector<std::string> {};
    EXPECT_EQ(shown(menus::section_item_menu({ ask, std::nullopt, false }, plugins)),
        (std::vector<std::string> { "Open in new tab" }));
    // Without a list, all of the owner's entries are shown. The other plugin's still are not, as
    // the section isn't its own.
    ask.menu.reset();
    // A command can't be opened in a tab, so the application's entry goes, and the plugin's stand
    // without a rule.
    ask.target = wendle_ui::sections::Open::of_command("x");
    EXPECT_EQ(shown(menus::section_item_menu({ ask, std::nullopt, false }, plugins)),
        (std::vector<std::string> { "author.plugin section/inbox one", "author.plugin section/inbox two" }));
}

TEST(SidebarMenus, TheAppsItemMenuReadsTheVault)
{
    Opened o(Files { { "Garden/Garden.md", "x\n" }, { "Plain/a.md", "a\n" }, { "Welcome.md", "w\n" } });
    // Garden holds a note with the folder's own name, which is what makes it the folder note.
    // Plain has only a.md and is offered one to be created below.
    EXPECT_EQ(shown(o.app->item_menu(o.notes / "Garden", true)).front(), "Open folder note");
    std::vector<std::string> const plain = shown(o.app->item_menu(o.notes / "Plain", true));
    EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 3),
        (std::vector<std::string> { "Create folder note", "Add waypoint", "—" }));
    o.app->set_favourite(o.notes / "Welcome.md", true);
    std::vector<std::string> const note = shown(o.app->item_menu(o.notes / "Welcome.md", false));
    // The star set just above has turned the entry round, so the menu is made from the vault's
    // present state.
    EXPECT_EQ(std::ranges::count(note, std::string("Remove from favourites")), 1);
    EXPECT_EQ(std::ranges::count(note, std::string("Rename\tF2")), 1) << "the keymap's binding";

    // A note's export entries follow its copies; a folder has none.
    auto const copies = std::ranges::find(note, std::string("Copy as plain markdown"));
    // The three entries after the copies are cut out next, so the menu has to reach that far.
    ASSERT_LE(copies + 4, note.end());
    EXPECT_EQ(std::vector<std::string>(copies + 1, copies + 4),
        (std::vector<std::string> { "Export as a web page…", "Export as plain markdown…", "Print…" }));
    for (char const* never : { "Export as a web page…", "Export as plain markdown…", "Print…" })
        EXPECT_EQ(std::ranges::count(plain, std::string(never)), 0) << never;
}

} // namespace sidebar_actions_tests

// The sidebar's rows clicked with the pointer in whole frames of the window:
// what each click opens or picks, as the README tells a new user.
namespace sidebar_clicks_tests {

namespace fs = std::filesystem;
namespace input = gui::input;
using wendle_test::Files;
using wendle_test::Opened;

// An application driven by whole frames with pointer input, on a clock of its own. Rows are found
// by their label in the accessibility tree, and clicks are sent to the middle of where the row was
// last drawn.
struct Clicks : Opened {
    double clock = 1.0;

    explicit Clicks(Files const& files)
        : Opened(files)
    {
        app->settings_mut().caret_blink = false;
        app->settings_mut().motion = wendle_ui::settings::Motion::Off;
        // The animations read this shared setting, which is set here directly as well. With motion
        // off and a caret that doesn't blink, rows stand where they belong as soon as they are
        // drawn.
        wendle_ui::anim::SETTING.store(static_cast<std::uint8_t>(wendle_ui::settings::Motion::Off));
        // Turned on before the first frame, because row() reads the tree that the frames put out.
        gui::set_accessibility(headless.ctx(), true);
        frame();
        frame();
    }

    void frame(std::vector<input::Event> events = {}, input::Modifiers modifiers = {}, double step = 0.02)
    {
        input::RawInput raw;
        raw.events = std::move(events);
        raw.modifiers = modifiers;
        // Time goes on by `step` alone, not by the machine's clock, so whether two presses count
        // as a double click doesn't depend on how fast the test runs.
        clock += step;
        raw.time = clock;
        // The application sees the input first and may change it, so this comes before the input
        // is moved into the frame.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    // Where the sidebar's row named `label` is on screen; none when it isn't.
    std::optional<gui::Rect> row(std::string_view label) const
    {
        for (auto const& node : headless.output().accessibility->nodes) {
            // The role is checked too, so that another widget with the same label isn't taken for
            // the row.
            if (node.role == gui::accessibility::Role::TreeItem && node.label == label)
                return node.bounds;
        }
        return std::nullopt;
    }
    void click(gui::Pos2 at, input::Modifiers modifiers = {}, int times = 1)
    {
        // The pointer gets a frame of its own to arrive, so the row is already under it when the
        // button goes down.
        frame({ input::PointerMovedEvent { at } }, modifiers);
        // A press and a release take a frame each. With two clicks the presses are two frames
        // apart, which is 0.04 seconds at the usual step.
        for (int i = 0; i < times; ++i) {
            frame({ input::PointerButtonEvent { at, input::PointerButton::Primary, true, modifiers } }, modifiers);
            frame({ input::PointerButtonEvent { at, input::PointerButton::Primary, false, modifiers } }, modifiers);
        }
        // Four quiet frames let the click's work be finished and shown before the test looks. No
        // keys are held in them, so a Ctrl from the click is let go.
        for (int i = 0; i < 4; ++i)
            frame({}, {});
    }
};

input::Modifiers ctrl()
{
    input::Modifiers m;
    // Both flags are set, so code that asks for Ctrl and code that asks for the command key both
    // see it held.
    m.ctrl = m.command = true;
    return m;
}

// Each step checks what a click does and then that the README says the same, so neither can change
// without the other.
TEST(SidebarClicks, EachClickDoesWhatTheReadmeSays)
{
    Clicks c(Files { { "Seeds.md", "seeds\n" }, { "Beds.md", "beds\n" }, { "Roots.md", "roots\n" } });
    std::string const readme = wendle_test::read_file(wendle_test::source_path("README.md"));
    auto says = [&](std::string_view words) {
        std::string flat = readme;
        // The README's lines are wrapped, so a sentence may run over a line's end. With line
        // breaks turned into spaces it is still found.
        std::ranges::replace(flat, '\n', ' ');
        return flat.find(words) != std::string::npos;
    };

    // Checked once before the row's place is used, as row() gives nothing when the label isn't on
    // screen.
    ASSERT_TRUE(c.row("Seeds"));
    c.click(c.row("Seeds")->center());
    ASSERT_EQ(c.app->tab_paths(), std::vector<fs::path> { c.notes / "Seeds.md" });
    EXPECT_TRUE(c.app->front_tab()->passing);
    EXPECT_TRUE(says("A click in the sidebar opens a note for a look"));

    // Ctrl+click picks rows and opens nothing.
    c.click(c.row("Beds")->center(), ctrl());
    // The row is looked up anew for each click, as what was opened or picked before may have moved
    // it.
    c.click(c.row("Roots")->center(), ctrl());
    EXPECT_EQ(c.app->tab_paths(), std::vector<fs::path> { c.notes / "Seeds.md" });
    EXPECT_EQ(c.app->sidebar().picked.size(), 3u) << "the row in focus, then both clicked";
    EXPECT_TRUE(c.app->sidebar().picked.contains(c.notes / "Roots.md"));
    EXPECT_TRUE(says("Ctrl+click adds a row to the sidebar's picked set or takes it out"));
    // The README mustn't promise a tab for Ctrl+click in the sidebar, where it picks rows.
    EXPECT_FALSE(says("Ctrl+click opens it in a tab of its own"));

    // A double click opens a tab of its own, and starts renaming.
    c.click(c.row("Beds")->center(), {}, 2);
    ASSERT_TRUE(c.app->front_tab());
    EXPECT_EQ(c.app->front_tab()->path, c.notes / "Beds.md");
    // The earlier single click left a passing tab. This one is kept, which tells the double click
    // from two looks at the same note.
    EXPECT_FALSE(c.app->front_tab()->passing);
    EXPECT_TRUE(c.app->sidebar().rename);
    EXPECT_TRUE(says("a double click (or Enter on the row the keyboard is on) opens it in a tab of its own"));
}

} // namespace sidebar_clicks_tests
