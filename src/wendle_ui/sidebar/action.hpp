#pragma once
// The sidebar's requests: it changes no application state itself, but
// appends one of these for each thing the user asked for, in the order it
// happened; the application carries the list out right after the frame.
// Every payload owns its texts, so the list outlives the frame's borrows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/math.hpp"
#include "wendle_ui/sections.hpp"

namespace wendle_ui::sidebar {

/// Where a drop on a section item goes; stored as one byte.
enum class Place : std::uint8_t { Before = 0, After = 1, Into = 2 };

/// The three texts naming a plugin's section header entry (its plugin, its
/// place and its id), handed back as given.
struct HeaderKey {
    std::string plugin;
    std::string place;
    std::string id;
    bool operator==(HeaderKey const&) const = default;
};

namespace action {

    using Path = std::filesystem::path;
    using Paths = std::vector<std::filesystem::path>;

    /// A new tab when `new_tab`; otherwise one only while the command key is held.
    struct Open {
        Path path;
        bool new_tab = false;
        bool operator==(Open const&) const = default;
    };
    struct OpenFile {
        Path path;
        bool operator==(OpenFile const&) const = default;
    };
    /// No folder leaves the choice to the application.
    struct NewNote {
        std::optional<Path> folder;
        bool operator==(NewNote const&) const = default;
    };
    struct HideSidebar {
        bool operator==(HideSidebar const&) const = default;
    };
    struct ChangeVault {
        bool operator==(ChangeVault const&) const = default;
    };
    struct OpenEncryptedVault {
        bool operator==(OpenEncryptedVault const&) const = default;
    };
    struct NewVault {
        bool operator==(NewVault const&) const = default;
    };
    struct ConnectServer {
        bool operator==(ConnectServer const&) const = default;
    };
    struct SignOut {
        bool operator==(SignOut const&) const = default;
    };
    /// Another vault's folder.
    struct SwitchVault {
        Path path;
        bool operator==(SwitchVault const&) const = default;
    };
    struct RevealVault {
        bool operator==(RevealVault const&) const = default;
    };
    struct OpenSettings {
        bool operator==(OpenSettings const&) const = default;
    };
    struct OpenToday {
        bool operator==(OpenToday const&) const = default;
    };
    struct SearchTag {
        std::string tag;
        bool operator==(SearchTag const&) const = default;
    };
    struct TagMenu {
        std::string tag;
        gui::Pos2 at;
        bool operator==(TagMenu const&) const = default;
    };
    struct EntryMenu {
        Path path;
        gui::Pos2 at;
        bool is_folder = false;
        bool operator==(EntryMenu const&) const = default;
    };
    struct NewFolder {
        bool operator==(NewFolder const&) const = default;
    };
    struct NewBoard {
        bool operator==(NewBoard const&) const = default;
    };
    /// Section "notes" is the notes list and the empty space below it.
    struct SectionMenu {
        std::string section;
        gui::Pos2 at;
        bool operator==(SectionMenu const&) const = default;
    };
    struct NewMenu {
        gui::Pos2 at;
        bool operator==(NewMenu const&) const = default;
    };
    struct HeaderButton {
        HeaderKey key;
        bool operator==(HeaderButton const&) const = default;
    };
    struct HeaderMenu {
        HeaderKey key;
        gui::Pos2 at;
        bool operator==(HeaderMenu const&) const = default;
    };
    struct Unhide {
        Path path;
        bool operator==(Unhide const&) const = default;
    };
    struct SetFavourite {
        Path path;
        bool on = false;
        bool operator==(SetFavourite const&) const = default;
    };
    struct ItemMenu {
        /// What the item stands for, handed back as the section gave it.
        sections::Open target;
        std::string section;
        std::string item;
        std::optional<std::vector<std::string>> menu;
        gui::Pos2 at;
        bool operator==(ItemMenu const&) const = default;
    };
    struct Rename {
        Path path;
        std::string name;
        bool operator==(Rename const&) const = default;
    };
    struct StartRename {
        Path path;
        bool operator==(StartRename const&) const = default;
    };
    struct Trash {
        Path path;
        bool operator==(Trash const&) const = default;
    };
    struct TrashMany {
        Paths paths;
        bool operator==(TrashMany const&) const = default;
    };
    struct MoveMenu {
        Paths paths;
        gui::Pos2 at;
        bool operator==(MoveMenu const&) const = default;
    };
    struct MoveInto {
        Path path;
        Path folder;
        bool operator==(MoveInto const&) const = default;
    };
    struct MoveManyInto {
        Paths paths;
        Path folder;
        bool operator==(MoveManyInto const&) const = default;
    };
    /// Just before (`after` false) or just after the neighbour, in the manual
    /// order of the neighbour's folder.
    struct DropInto {
        Path path;
        std::string neighbour;
        bool after = false;
        bool operator==(DropInto const&) const = default;
    };
    /// No item: dropped on the section as a whole.
    struct ItemDropped {
        std::string section;
        sections::Dragged dragged;
        std::optional<std::string> item;
        Place place = Place::Into;
        bool operator==(ItemDropped const&) const = default;
    };
    struct SaveSession {
        bool operator==(SaveSession const&) const = default;
    };
    struct ItemClicked {
        sections::Open target;
        std::string section;
        std::string item;
        bool operator==(ItemClicked const&) const = default;
    };

} // namespace action

/// One request from the sidebar to the application. The order of the
/// alternatives is fixed: their indices are what tests and logs name.
using Action = std::variant<action::Open, action::OpenFile, action::NewNote, action::HideSidebar, action::ChangeVault,
    action::OpenEncryptedVault, action::NewVault, action::ConnectServer, action::SignOut, action::SwitchVault,
    action::RevealVault, action::OpenSettings, action::OpenToday, action::SearchTag, action::TagMenu, action::EntryMenu,
    action::NewFolder, action::NewBoard, action::SectionMenu, action::NewMenu, action::HeaderButton, action::HeaderMenu,
    action::Unhide, action::SetFavourite, action::ItemMenu, action::Rename, action::StartRename, action::Trash,
    action::TrashMany, action::MoveMenu, action::MoveInto, action::MoveManyInto, action::DropInto, action::ItemDropped,
    action::SaveSession, action::ItemClicked>;

using Actions = std::vector<Action>;

/// The variant's name, for logs.
std::string_view name_of(Action const& action);

} // namespace wendle_ui::sidebar
