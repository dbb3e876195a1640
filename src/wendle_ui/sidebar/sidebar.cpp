/*
 * Opens the folders that lead to a path and leaves that path as the tree's scroll target, and
 * names an action by its position in the variant.
 */
#include "wendle_ui/sidebar/sidebar.hpp"

#include <array>

#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sidebar/action.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;

void Sidebar::show_path(fs::path const& path, std::optional<fs::path> const& vault)
{
    shown = true;
    follow_path(path, vault);
}

void Sidebar::follow_path(fs::path const& path, std::optional<fs::path> const& vault)
{
    if (vault) {
        fs::path folder = path.parent_path();
        // A path's parent stops changing at its root, and an ancestor outside
        // the vault ends the walk anyway; the guard keeps odd paths finite.
        using wendle_core::vault::starts_with;
        while (!folder.empty() && starts_with(folder, *vault) && !starts_with(*vault, folder)) {
            open_folders.insert(folder);
            fs::path up = folder.parent_path();
            if (up == folder)
                break;
            folder = std::move(up);
        }
    }
    reveal = path;
}

std::string_view name_of(Action const& action)
{
    // Indexed by the variant's position, so the names must keep the order in which Action lists
    // its alternatives; a missing last name would still compile and come out empty.
    static constexpr std::array<std::string_view, std::variant_size_v<Action>> NAMES { "Open", "OpenFile", "NewNote",
        "HideSidebar", "ChangeVault", "OpenEncryptedVault", "NewVault", "ConnectServer", "SignOut", "SwitchVault",
        "RevealVault", "OpenSettings", "OpenToday", "SearchTag", "TagMenu", "EntryMenu", "NewFolder", "NewBoard",
        "SectionMenu", "NewMenu", "HeaderButton", "HeaderMenu", "Unhide", "SetFavourite", "ItemMenu", "Rename",
        "StartRename", "Trash", "TrashMany", "MoveMenu", "MoveInto", "MoveManyInto", "DropInto", "ItemDropped",
        "SaveSession", "ItemClicked" };
    return NAMES[action.index()];
}

} // namespace wendle_ui::sidebar
