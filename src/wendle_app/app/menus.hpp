#pragma once

// The window's dialogs and overlays, its one context menu and what that
// menu's entries do when picked.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "gui/math.hpp"
#include "wendle_app/app/board_export.hpp"
#include "wendle_app/app/new_vault.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_core/history/diff.hpp"
#include "wendle_editor/actions.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/menu.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/wizard.hpp"

namespace wendle_app::app {

/// What a board's menus and commands ask of a board tab. Points are in
/// board units; ids name cards or connections.
namespace board_act {
    struct AddText {
        gui::Pos2 at;
        bool operator==(AddText const&) const = default;
    };
    /// Around the selected cards, else a group of its own at `at`.
    struct AddGroup {
        gui::Pos2 at;
        bool operator==(AddGroup const&) const = default;
    };
    /// Asks the window for the clipboard; the board pastes what comes.
    struct Paste {
        bool operator==(Paste const&) const = default;
    };
    struct Copy {
        bool operator==(Copy const&) const = default;
    };
    struct Cut {
        bool operator==(Cut const&) const = default;
    };
    /// Writing in a text card, or renaming a group or a connection.
    struct Edit {
        std::string id;
        bool operator==(Edit const&) const = default;
    };
    /// What a file or link card points at.
    struct Open {
        std::string id;
        bool operator==(Open const&) const = default;
    };
    struct CopyLink {
        std::string id;
        bool operator==(CopyLink const&) const = default;
    };
    struct Delete {
        bool operator==(Delete const&) const = default;
    };
    struct Duplicate {
        bool operator==(Duplicate const&) const = default;
    };
    /// None takes the colour away.
    struct Color {
        std::optional<std::string> color;
        bool operator==(Color const&) const = default;
    };
    struct Raise {
        bool operator==(Raise const&) const = default;
    };
    struct Lower {
        bool operator==(Lower const&) const = default;
    };
    struct SetEnds {
        std::string id;
        bool from_arrow = false;
        bool to_arrow = false;
        bool operator==(SetEnds const&) const = default;
    };
    /// One style attribute of a connection; none removes it.
    struct SetStyle {
        std::string id;
        std::string key;
        std::optional<std::string> value;
        bool operator==(SetStyle const&) const = default;
    };
    struct Fit {
        bool operator==(Fit const&) const = default;
    };
    struct SelectAll {
        bool operator==(SelectAll const&) const = default;
    };
    /// A card of a kind a plugin registered, centred on `at`.
    struct AddPluginCard {
        gui::Pos2 at;
        std::string plugin;
        std::string kind;
        bool operator==(AddPluginCard const&) const = default;
    };
    struct Export {
        bool operator==(Export const&) const = default;
    };
} // namespace board_act
using BoardAct = std::variant<board_act::AddText, board_act::AddGroup, board_act::Paste, board_act::Copy,
    board_act::Cut, board_act::Edit, board_act::Open, board_act::CopyLink, board_act::Delete, board_act::Duplicate,
    board_act::Color, board_act::Raise, board_act::Lower, board_act::SetEnds, board_act::SetStyle, board_act::Fit,
    board_act::SelectAll, board_act::AddPluginCard, board_act::Export>;

namespace menu_action {
    /// Queued to the note in front's editor, which carries it out.
    struct Editor {
        wendle_editor::EditorAction action;
        bool operator==(Editor const&) const = default;
    };
    struct ExtractToNote {
        bool operator==(ExtractToNote const&) const = default;
    };
    struct PageTitle {
        std::string url;
        std::size_t position = 0;
        bool operator==(PageTitle const&) const = default;
    };
    struct LearnWord {
        std::string word;
        bool operator==(LearnWord const&) const = default;
    };
    struct IgnoreWord {
        std::string word;
        bool operator==(IgnoreWord const&) const = default;
    };
    // The tab menu's.
    struct CloseTab {
        std::uint64_t tab = 0;
        bool operator==(CloseTab const&) const = default;
    };
    struct CloseOthers {
        std::uint64_t tab = 0;
        bool operator==(CloseOthers const&) const = default;
    };
    struct CloseRight {
        std::uint64_t tab = 0;
        bool operator==(CloseRight const&) const = default;
    };
    /// Side: 0 left, 1 right, 2 above, 3 below.
    struct Split {
        std::uint64_t group = 0;
        std::uint8_t side = 1;
        std::uint64_t tab = 0;
        bool operator==(Split const&) const = default;
    };
    struct NextGroup {
        std::uint64_t tab = 0;
        bool operator==(NextGroup const&) const = default;
    };
    struct RunCommand {
        wendle_ui::keymap::Command command;
        bool operator==(RunCommand const&) const = default;
    };
    struct MergeInto {
        std::uint64_t tab = 0;
        bool operator==(MergeInto const&) const = default;
    };
    struct CopyMarkdown {
        std::uint64_t tab = 0;
        bool plain = false;
        bool operator==(CopyMarkdown const&) const = default;
    };
    struct CopyPath {
        std::uint64_t tab = 0;
        bool operator==(CopyPath const&) const = default;
    };
    struct Reveal {
        std::uint64_t tab = 0;
        bool operator==(Reveal const&) const = default;
    };
    struct SaveCopy {
        std::uint64_t tab = 0;
        bool operator==(SaveCopy const&) const = default;
    };
    /// From the title bar's menu of a pinned panel.
    struct Chrome {
        enum class What : std::uint8_t { TogglePanel, Mute, Unmute, Clear, Unpin, Pin };
        What what = What::TogglePanel;
        std::string panel;
        bool operator==(Chrome const&) const = default;
    };
    /// A sidebar request made from one of the sidebar's menus, carried out
    /// as if the sidebar had asked.
    struct Sidebar {
        wendle_ui::sidebar::Action action;
        bool operator==(Sidebar const&) const = default;
    };
    /// What an entry of the sidebar's menus does that the sidebar itself
    /// never asks for. Every payload is a copy: the sidebar may change
    /// before the pick.
    struct Item {
        enum class Op : std::uint8_t {
            OpenWith,
            OpenOutside,
            OpenFolderNote,
            CreateFolderNote,
            AddWaypoint,
            NewFromThisTemplate,
            UseTemplateFor,
            NewFromTemplate,
            NewBoard,
            NewDrawing,
            NewFolder,
            SortByName,
            MoveTo,
            Duplicate,
            CopyMarkdown,
            CopyPlain,
            CopyPath,
            Reveal,
            SaveCopy,
            Hide,
            DeleteForever,
            RenameTag,
            ToggleHidden,
            ShowInTree,
            MoveManyTo,
        };
        Op op = Op::OpenWith;
        std::filesystem::path path;
        /// The opener's plugin id, or the tag.
        std::string text;
        std::vector<std::filesystem::path> paths;
        bool operator==(Item const&) const = default;
    };
    /// The export entries every note menu shares.
    struct Page {
        enum class What : std::uint8_t { ExportPage, ExportMarkdown, Print };
        What what = What::ExportPage;
        std::filesystem::path path;
        bool operator==(Page const&) const = default;
    };
    /// An entry of a board tab's menu.
    struct Board {
        std::uint64_t tab = 0;
        BoardAct act;
        bool operator==(Board const&) const = default;
    };
    /// An entry a plugin added: its script is told which one was picked.
    struct PluginItem {
        std::string plugin;
        std::string menu;
        std::string item;
        std::map<std::string, std::string, std::less<>> value;
        bool operator==(PluginItem const&) const = default;
    };
} // namespace menu_action

using MenuAction = std::variant<menu_action::Editor, menu_action::ExtractToNote, menu_action::PageTitle,
    menu_action::LearnWord, menu_action::IgnoreWord, menu_action::CloseTab, menu_action::CloseOthers,
    menu_action::CloseRight, menu_action::Split, menu_action::NextGroup, menu_action::RunCommand,
    menu_action::MergeInto, menu_action::CopyMarkdown, menu_action::CopyPath, menu_action::Reveal,
    menu_action::SaveCopy, menu_action::Chrome, menu_action::Sidebar, menu_action::Item, menu_action::Page,
    menu_action::Board, menu_action::PluginItem>;

using MenuEntry = wendle_ui::menu::Entry<MenuAction>;

/// The window's one context menu.
struct OpenMenu {
    std::vector<MenuEntry> entries;
    gui::Pos2 at;
    /// The frame time it opened at.
    double opened = 0.0;
};

/// One text field of a plugin's dialog: its hint and what is typed in it.
struct PluginField {
    std::string hint {};
    std::string value {};
};

/// A plugin's wizard: the pages its script draws, the values it gathers,
/// the labels of its last page's button and of skipping, and where it is.
struct PluginWizard {
    std::shared_ptr<wendle_ui::wizard::Pages const> pages {};
    std::vector<std::string> values {};
    std::string finish = "Done";
    std::string skip = "Skip";
    wendle_ui::wizard::Wizard state {};
};

/// A plugin's own dialog or wizard, waiting its turn in the queue.
struct PluginDialog {
    std::string plugin {};
    /// Chosen by the plugin's script; its answer names it.
    std::uint64_t id = 0;
    std::string title {};
    std::optional<std::string> body {};
    /// Labels; the first is the default, the last the harmless one.
    std::vector<std::string> buttons {};
    /// The first button does something that can't be taken back.
    bool dangerous = false;
    std::vector<std::string> lines {};
    std::vector<PluginField> fields {};
    /// A built-in icon's name; the plugin icon when empty or unknown.
    std::string icon {};
    /// Set for a wizard, which is drawn instead of the dialog.
    std::optional<PluginWizard> wizard {};
    /// The plugin's view it shows from the hub: "dialog/…", or for a
    /// wizard the prefix of its pages' views, "wizard/…".
    std::optional<std::string> view {};
    /// The frame time it was queued at.
    double opened = 0.0;
    /// wendle's own question whether to stop the plugin, which opened one
    /// dialog after another; none of its dialogs shows before it is answered.
    bool asks_to_stop = false;
};

/// The welcome tour while it is open: its page, time and pause.
struct WelcomeTour {
    wendle_ui::wizard::Wizard wizard;
    /// Not shown yet: its first frame takes the keyboard from the note.
    bool fresh = true;
};

/// The version compare overlay: the note and the version it shows, named
/// and timed as the version list names it; what it is compared with, the
/// change blocks folded away, and the changes last worked out.
struct HistoryCompare {
    std::filesystem::path path;
    std::string name;
    std::uint64_t time = 0;
    /// 0: against the version before; 1: against the note now; 2: alone.
    std::uint8_t mode = 0;
    std::set<std::uint64_t> folded {};
    struct Worked {
        /// 1-based, oldest first.
        std::size_t position = 0;
        std::uint8_t mode = 0;
        /// The key of the note's plain text now, in mode 1.
        std::uint64_t revision = 0;
        std::vector<wendle_core::history::Change> changes;
    };
    std::optional<Worked> worked {};
    /// How often the changes were worked out; tests watch it.
    std::uint64_t workings = 0;
    /// The shown version's texts, taken from the history once for it: a
    /// long note's would otherwise be copied and its digest checked again
    /// in every frame the compare is open.
    struct Taken {
        /// 1-based, oldest first; 0 for texts still to be had.
        std::size_t position = 0;
        /// The version's digest, as `name` is.
        std::string name;
        /// Without the properties kept up to date by themselves.
        std::string plain;
        /// As it was kept, for restoring and copying.
        std::string whole;
        /// The key of the note's text `differs` was found for.
        std::optional<std::uint64_t> against;
        /// The version isn't the note as it is now.
        bool differs = false;
    };
    std::optional<Taken> taken {};
    /// How often the version's texts were taken from the history; tests watch it.
    std::uint64_t takings = 0;
    /// The same note and version.
    friend bool operator==(HistoryCompare const& a, HistoryCompare const& b)
    {
        return a.path == b.path && a.name == b.name && a.time == b.time;
    }
};

/// The window's dialogs and overlays. Those that come with later work are
/// flags here until then, so "is anything open" already asks all of them.
struct Modals {
    bool palette = false;
    bool settings = false;
    /// Oldest first; only the first is drawn.
    std::deque<PluginDialog> plugin_dialogs;
    bool pending = false;
    std::optional<NewVaultDialog> new_vault;
    std::optional<BoardExport> board_export;
    std::optional<WelcomeTour> welcome_tour;
    bool lightbox = false;
    std::optional<HistoryCompare> history_compare;
    /// The vault-wide tag rename or replace, while its dialog is open.
    std::optional<Rewrite> rewrite;
    std::optional<OpenMenu> menu;
    /// The group the every-tab list is open for.
    std::optional<std::uint64_t> tab_list;
    bool panel_picker = false;
    /// The group the panel picker was opened for; none when it hangs from
    /// the side panel's header.
    std::optional<std::uint64_t> picker_group;
    gui::Rect picker_anchor;

    /// An overlay that takes the keyboard from the note is open: every one
    /// but the palette and the context menu.
    bool blocks_keys() const
    {
        return lightbox || !plugin_dialogs.empty() || settings || history_compare.has_value() || rewrite
            || new_vault.has_value() || pending || board_export.has_value() || welcome_tour.has_value();
    }
    /// Something covers the window for the sidebar: the tab list and the
    /// panel menu hang beside it and don't count.
    bool covering() const { return blocks_keys() || palette || menu; }
    bool any_open() const { return covering() || tab_list || panel_picker; }
};

} // namespace wendle_app::app
