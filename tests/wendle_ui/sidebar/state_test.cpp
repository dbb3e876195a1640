// The sidebar's state and its requests: the starting state, revealing a
// path, and the fixed order of the actions.

#include <gtest/gtest.h>

#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace state_tests {

using namespace wendle_ui::sidebar;
namespace fs = std::filesystem;

// Each optional, flag and set is checked by name, so a member added to Sidebar is covered here
// only once it is added to the expectations too.
TEST(SidebarState, StartsEmptyWideAndShown)
{
    Sidebar const s {};
    EXPECT_EQ(s.width, 260.0f);
    EXPECT_TRUE(s.shown);
    EXPECT_FALSE(s.vault_open);
    EXPECT_FALSE(s.over_section);
    // One joined condition stands for ten members: a failure says that something was set, not
    // which one.
    EXPECT_FALSE(s.tags_size || s.drop_folder || s.reveal || s.rename || s.focused || s.moving || s.spring
        || s.item_spring || s.dragged || s.section_target);
    EXPECT_TRUE(s.open_folders.empty() && s.closed_sections.empty() && s.open_items.empty() && s.open_groups.empty()
        && s.picked.empty());
}

TEST(SidebarState, PickedIsOrderedComponentByComponent)
{
    Sidebar s;
    // The three paths go in out of order, and copying the set from begin to end shows the order in
    // which the code will walk it.
    s.picked = { "/v/a.md", "/v/a/z.md", "/v/a b.md" };
    std::vector<fs::path> const order(s.picked.begin(), s.picked.end());
    // "a/z.md" sorts with the folder "a", before "a b.md" and "a.md", which a
    // byte-wise comparison ('/' after ' ' and '.') would not do.
    EXPECT_EQ(order, (std::vector<fs::path> { "/v/a/z.md", "/v/a b.md", "/v/a.md" }));
}

// The folders to open are those strictly between the vault and the path. For "/v/a/b/n.md" in "/v"
// they are "/v/a" and "/v/a/b": neither the vault itself nor the note is among them.
TEST(SidebarState, ShowPathOpensAncestorsInsideTheVaultOnly)
{
    struct Case {
        char const* name;
        fs::path path;
        std::optional<fs::path> vault;
        std::vector<fs::path> opened;
    };
    // The last case is why ancestors must be matched by whole components: "/vault2/a/n.md" begins
    // with the characters of "/vault", yet lies outside it.
    std::vector<Case> const cases {
        { "nested", "/v/a/b/n.md", fs::path("/v"), { "/v/a", "/v/a/b" } },
        { "vault with a trailing slash", "/v/a/n.md", fs::path("/v/"), { "/v/a" } },
        { "top level", "/v/n.md", fs::path("/v"), {} },
        { "outside the vault", "/w/a/n.md", fs::path("/v"), {} },
        { "no vault", "/v/a/n.md", std::nullopt, {} },
        { "a sibling named like the vault", "/vault2/a/n.md", fs::path("/vault"), {} },
    };
    for (Case const& c : cases) {
        Sidebar s;
        // A new Sidebar is already shown, so it is hidden first. Otherwise the check after the
        // call would pass even if show_path left the flag alone.
        s.shown = false;
        s.show_path(c.path, c.vault);
        EXPECT_TRUE(s.shown) << c.name;
        // The path is remembered for revealing even when it lies outside the vault or no vault is
        // open; just the opening of folders depends on the vault.
        EXPECT_EQ(s.reveal, c.path) << c.name;
        // The equal size together with the lookups below makes this an exact match, so an extra
        // folder such as the vault itself would fail.
        EXPECT_EQ(s.open_folders.size(), c.opened.size()) << c.name;
        for (fs::path const& folder : c.opened)
            EXPECT_TRUE(s.open_folders.contains(folder)) << c.name << ": " << folder;
    }
}

// A variant's index is its place in the type list, so inserting, removing or swapping an
// alternative shifts the ones after it and fails here.
TEST(SidebarActions, ThirtySixVariantsInTheirFixedOrder)
{
    // This stops the build when the number of alternatives changes, which points to the list below
    // before any test runs.
    static_assert(std::variant_size_v<Action> == 36);
    std::vector<std::pair<Action, std::string_view>> const pinned {
        { action::Open { "/v/n.md", true }, "Open" },
        { action::OpenFile { "/v/p.png" }, "OpenFile" },
        { action::NewNote {}, "NewNote" },
        { action::HideSidebar {}, "HideSidebar" },
        { action::ChangeVault {}, "ChangeVault" },
        { action::OpenEncryptedVault {}, "OpenEncryptedVault" },
        { action::NewVault {}, "NewVault" },
        { action::ConnectServer {}, "ConnectServer" },
        { action::SignOut {}, "SignOut" },
        { action::SwitchVault { "/w" }, "SwitchVault" },
        { action::RevealVault {}, "RevealVault" },
        { action::OpenSettings {}, "OpenSettings" },
        { action::OpenToday {}, "OpenToday" },
        { action::SearchTag { "x" }, "SearchTag" },
        { action::TagMenu { "x", { 1, 2 } }, "TagMenu" },
        { action::EntryMenu { "/v/a", { 1, 2 }, true }, "EntryMenu" },
        { action::NewFolder {}, "NewFolder" },
        { action::NewBoard {}, "NewBoard" },
        { action::SectionMenu { "notes", { 1, 2 } }, "SectionMenu" },
        { action::NewMenu { { 1, 2 } }, "NewMenu" },
        { action::HeaderButton { { "s", "p", "e" } }, "HeaderButton" },
        { action::HeaderMenu { { "s", "p", "e" }, { 1, 2 } }, "HeaderMenu" },
        { action::Unhide { "/v/a" }, "Unhide" },
        { action::SetFavourite { "/v/a", true }, "SetFavourite" },
        { action::ItemMenu {
              wendle_ui::sections::Open::of_note("/v/a"), "s", "i", std::vector<std::string> { "One" }, { 1, 2 } },
            "ItemMenu" },
        { action::Rename { "/v/a", "b" }, "Rename" },
        { action::StartRename { "/v/a" }, "StartRename" },
        { action::Trash { "/v/a" }, "Trash" },
        { action::TrashMany { { "/v/a", "/v/b" } }, "TrashMany" },
        { action::MoveMenu { { "/v/a" }, { 1, 2 } }, "MoveMenu" },
        { action::MoveInto { "/v/a", "/v/f" }, "MoveInto" },
        { action::MoveManyInto { { "/v/a" }, "/v/f" }, "MoveManyInto" },
        { action::DropInto { "/v/a", "b", true }, "DropInto" },
        { action::ItemDropped { "s", wendle_ui::sections::Dragged::path("/v/a", false), "i", Place::After },
            "ItemDropped" },
        { action::SaveSession {}, "SaveSession" },
        { action::ItemClicked { wendle_ui::sections::Open::of_command("c"), "s", "i" }, "ItemClicked" },
    };
    // The size is asserted before the loop, since a list that is too short would otherwise pass
    // with its missing tail unchecked. With 36 entries matching indices 0 to 35, each alternative
    // is covered once.
    ASSERT_EQ(pinned.size(), 36u);
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        EXPECT_EQ(pinned[i].first.index(), i) << pinned[i].second;
        EXPECT_EQ(name_of(pinned[i].first), pinned[i].second);
    }
}

TEST(SidebarActions, PayloadsOwnTheirTexts)
{
    // A default-constructed variant holds its first alternative, so this line also needs
    // action::Open to be default-constructible. The assignment below then switches it to Rename.
    Action kept;
    {
        std::string name = "renamed note";
        fs::path path = "/v/a.md";
        kept = action::Rename { path, name };
        // The sources are overwritten after the action is built and then go out of scope, so an
        // action that merely viewed them would no longer compare equal.
        name.assign(40, 'x');
        path = "/elsewhere";
    }
    EXPECT_EQ(kept, Action(action::Rename { "/v/a.md", "renamed note" }));
}

} // namespace state_tests
