#pragma once

// The open tabs: note tabs with their editors, the tabs of boards and views,
// and the group that lists them. A tab is known by its id everywhere: calls
// may close or reorder tabs, so callers keep ids, never indexes, across calls.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "rope/rope.hpp"
#include "wendle_app/groups/groups.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_ui/tabs.hpp"

namespace wendle_editor {
class Editor;
} // namespace wendle_editor
namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_ui::views {
class View;
} // namespace wendle_ui::views
namespace wendle_core::board {
struct BoardDoc;
} // namespace wendle_core::board
namespace wendle_editor::board {
class BoardView;
} // namespace wendle_editor::board
namespace wendle_editor::drawing {
class DrawingView;
} // namespace wendle_editor::drawing

namespace wendle_core::typing::keeper {
class Keeper;
} // namespace wendle_core::typing::keeper

namespace wendle_app::app {

class KeptTyping;

/// One open note.
struct Tab {
    Tab();
    Tab(Tab&&) noexcept;
    Tab& operator=(Tab&&) noexcept;
    ~Tab();

    std::uint64_t id = 0;
    std::filesystem::path path;
    /// The folder of `path` as its editor is given it; kept between frames
    /// so a steady frame copies no path.
    std::optional<std::filesystem::path> folder;
    /// The file's name as the sidebar shows it.
    std::string name;
    std::optional<std::string> custom_title;
    /// From the note's front matter.
    std::optional<std::string> title;
    /// The hover text: the path below the vault, or the whole path.
    std::string detail;
    std::optional<gui::Color32> color;
    /// The plugin whose own file this is.
    std::optional<std::string> owner;
    /// Opened only for a look: the next such opening replaces it; an edit
    /// makes it an ordinary tab.
    bool passing = false;
    bool read_only = false;
    /// The file is named after the note's first heading at its next save: a
    /// new note's name is only provisional.
    bool follows_heading = false;
    std::optional<std::string> read_only_label;
    /// The undo steps the document held when it turned read-only: edits
    /// made before stay, only later ones are taken back.
    std::size_t read_only_depth = 0;
    /// It held unsaved edits when it turned read-only: they stay unsaved
    /// when later typing is taken back, to be saved once it may be written.
    bool read_only_unsaved = false;
    /// The edit count the frame last noticed, and when it changed.
    std::uint64_t seen = 0;
    double last_edit = 0.0;
    bool no_bar = false;
    /// The file as last read or written by us; an outside write changes it.
    std::optional<wendle_fs::atomic::Stamp> stamp;
    /// Where the looks for outside writes read the file's stamp: worked out
    /// once for `path` and the storage of that time, so a look at many tabs
    /// does no path arithmetic. `disk` is none for a file only the storage
    /// knows.
    struct StampSource {
        bool known = false;
        std::filesystem::path for_path;
        std::weak_ptr<wendle_fs::Fs> storage;
        std::optional<std::filesystem::path> disk;
    };
    StampSource stamp_source;
    /// The path whose version history was found to hold versions: the save
    /// needn't read the history's lists again to know.
    std::optional<std::filesystem::path> versions_for;
    std::unique_ptr<wendle_editor::Editor> editor;
    /// Keeps the document's typing in a journal until its saves are on the
    /// disk (app/kept_typing.cpp); none for a note no journal keeps.
    std::shared_ptr<KeptTyping> kept_typing;
    /// The path its journal last heard, so a move is told to it.
    std::filesystem::path kept_typing_for;
    /// The tags last read from the note, with the text and front matter
    /// they were read from at edit count `edits`: an edit that touches no
    /// tag keeps them without a walk over the note (app/autosave.cpp).
    struct Tagged {
        std::uint64_t edits = 0;
        rope::Rope text;
        std::string front;
        std::vector<std::string> tags;
    };
    std::optional<Tagged> tagged;
    /// The editor's count of link changes when the index last took the
    /// note's links from this tab's text, and the index's stamp of the note
    /// then: while both hold, a save hands the index the links it has.
    struct Linked {
        std::uint64_t links_rev = 0;
        std::optional<wendle_fs::atomic::Stamp> stamp;
    };
    std::optional<Linked> linked;

    bool dirty() const;
    /// Shows the note for reading only from now on.
    void set_read_only(std::optional<std::string> label);
};

/// An open board. Boards are drawn by their own view, which comes later; the
/// tab already lists, closes and moves like any other.
struct BoardTab {
    std::uint64_t id = 0;
    std::filesystem::path path;
    /// The file's name without its last extension, and the hover text.
    std::string title;
    std::string detail;
    std::uint64_t edits = 0;
    std::uint64_t saved = 0;
    /// The edit count the frame last noticed, and when it changed.
    std::uint64_t seen = 0;
    double last_edit = 0.0;
    /// The file as last read or written by us; an outside write changes it.
    std::optional<wendle_fs::atomic::Stamp> stamp {};
    /// The latest save failed: the autosave tries again once a delay and
    /// tells only the first failure.
    bool failing = false;
    /// The board as read; none until it could be read and parsed.
    std::shared_ptr<wendle_core::board::BoardDoc> doc {};
    /// Shows and edits `doc`; none until it could be read and parsed.
    std::shared_ptr<wendle_editor::board::BoardView> view {};
};

/// An open drawing.
struct DrawingTab {
    std::uint64_t id = 0;
    std::filesystem::path path;
    /// The file's name without its last extension, and the hover text.
    std::string title;
    std::string detail;
    std::optional<wendle_fs::atomic::Stamp> stamp {};
    std::shared_ptr<wendle_editor::drawing::DrawingView> view {};
    /// The view's revision last written, the one the frame last noticed,
    /// and when that changed.
    std::uint64_t saved_revision = 0;
    std::uint64_t seen_revision = 0;
    double changed_at = 0.0;
    bool failing = false;
};

/// A registered view shown in a tab.
struct ViewTab {
    std::uint64_t id = 0;
    std::string key;
    /// None for a view whose kind made nothing yet.
    std::shared_ptr<wendle_ui::views::View> view {};
    /// The view's title as it was made, which the strip borrows.
    std::string title {};
};

/// A view tab a workspace named whose kind isn't registered yet (its plugin
/// starts later): kept so the next save puts it back where it was.
struct PendingView {
    std::string kind;
    std::string state;
    std::size_t group = 0;
    std::size_t position = 0;
    bool active = false;
    friend bool operator==(PendingView const&, PendingView const&) = default;
};

/// One entry of a tab strip, as the frame draws it; borrows from the tab.
using TabData = wendle_ui::tabs::TabInfo;

struct Tabs {
    static constexpr std::size_t RECENT_MAX = 12;
    static constexpr std::size_t CLOSED_MAX = 20;

    std::vector<Tab> notes;
    std::vector<BoardTab> boards;
    std::vector<DrawingTab> drawings;
    std::vector<ViewTab> views;
    std::vector<PendingView> pending_views;
    /// The note tab the focused group shows: an index into `notes`. Derived
    /// from the groups by `derive_active`, never set on its own.
    std::optional<std::size_t> active;
    groups::Groups groups;
    /// Files inside the vault made active lately, newest first.
    std::vector<std::filesystem::path> recent;
    /// Files of closed tabs, oldest first, for reopening.
    std::vector<std::filesystem::path> closed;
    /// Ids of every kind of tab come from here and are never given twice
    /// while the application lives, across vault switches too.
    std::uint64_t next_id = 1;
    /// The tabs in front as the session was last saved with them
    /// (`WorkspaceSteps::fronts`).
    std::uint64_t fronts_saved = 0;

    std::uint64_t take_id() { return next_id++; }
    std::optional<std::size_t> note_index(std::uint64_t id) const;
    Tab* note(std::uint64_t id);
    BoardTab* board(std::uint64_t id);
    DrawingTab* drawing(std::uint64_t id);
    std::optional<std::size_t> index_of_path(std::filesystem::path const& path) const;
    bool holds(std::uint64_t id) const;
    bool empty() const { return notes.empty() && boards.empty() && drawings.empty() && views.empty(); }
    /// Points `active` at the focused group's active tab when that is a note.
    void derive_active();
    /// Moves `path` to the front of `recent` (once), keeping the newest 12.
    void remember_recent(std::filesystem::path const& path);
    /// Appends `path` to `closed`, keeping the newest 20.
    void remember_closed(std::filesystem::path path);
    /// What a strip shows for the tab; none when no tab has the id.
    std::optional<TabData> data(std::uint64_t id) const;
    /// The file shown in the focused group, where its tab keeps it.
    std::filesystem::path const* shown_file() const;
    /// A read-only tab shows the path.
    bool shown_to_read(std::filesystem::path const& path) const;
    /// The tab that shows the note and may change it; none when it is
    /// closed or only shown to read.
    Tab* editable(std::filesystem::path const& path);
    /// Everything goes but the id counter, as for another vault.
    void clear();
};

/// How a file is opened: the code language of a text file that isn't a
/// note (none: its extension's), and whether only to read it.
struct OpenOptions {
    std::optional<std::string> language = std::nullopt;
    bool read_only = false;
};

/// A plugin's offer to open a kind of file, from its manifest's `[[opens]]`.
struct Opener {
    std::string plugin;
    /// The entry's label, else the plugin's name.
    std::string label;
    /// Only "code" opens anything yet: a text tab.
    std::string view;
    bool read_only = false;
    friend bool operator==(Opener const&, Opener const&) = default;
};

/// One row of the choice of opener per kind of file: the key a choice is
/// stored under, the row's text, and each plugin's id with its entry's text.
struct OpenerRow {
    std::string key;
    std::string label;
    std::vector<std::pair<std::string, std::string>> choices;
    friend bool operator==(OpenerRow const&, OpenerRow const&) = default;
};

/// A tab's colour from a front-matter `color`: a theme colour's name, else
/// a written colour.
std::optional<gui::Color32> tab_color(std::optional<std::string> const& field);

/// One finished background write of a note.
struct Written {
    std::filesystem::path path;
    /// The file's stamp taken right after the write (none when it couldn't
    /// be taken), or the failure's text.
    std::variant<std::optional<wendle_fs::atomic::Stamp>, std::string> result;
    /// Which write of the path this was: a newer one replaces the entry in
    /// flight, so the report of an older one is told apart and dropped.
    std::uint64_t write_number = 0;
};

/// Writes of notes in flight, and those finished, taken in by the frame.
struct Writing {
    /// The reports of finished writes, from the writer's thread to the frame.
    struct Shared {
        std::mutex mutex;
        std::vector<Written> done;
    };
    /// The latest write queued per path: its number and the edit count it
    /// carries.
    struct InFlight {
        std::uint64_t write_number = 0;
        std::uint64_t edits = 0;
    };
    std::map<std::filesystem::path, InFlight> in_flight;
    /// Each background write takes the next number; the first is 1.
    std::uint64_t write_count = 0;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    /// Keeps the open notes' typing in journals beside the vault; none for a
    /// vault kept elsewhere (remote), or a run that keeps no files.
    std::shared_ptr<wendle_core::typing::keeper::Keeper> keeper;
    /// Keeps the typing of notes opened from outside the vault, in a folder
    /// of the user's own; none for a run with no configuration folder.
    std::shared_ptr<wendle_core::typing::keeper::Keeper> outside_keeper;
    /// Whether journals are kept at all: by default when the run keeps its
    /// files (`WendleApp::keep_typing`).
    std::optional<bool> typing_kept;
    /// The notices that told of this vault's typing put back, by id.
    std::vector<std::uint64_t> typing_told;

    /// A finished write that is still the latest of its path, and the edit
    /// count it carried.
    struct Landed {
        Written written;
        std::uint64_t edits = 0;
    };
    /// Takes the finished writes in, holding the writer back only while the
    /// list is swapped out; a report of a write a newer one replaced is
    /// dropped (its failure too: the newer one's report counts).
    std::vector<Landed> drain();
};

} // namespace wendle_app::app
