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
#include <vector>

#include "gui/color.hpp"
#include "wendle_app/groups/groups.hpp"
#include "wendle_fs/atomic.hpp"

namespace wendle_editor {
class Editor;
} // namespace wendle_editor
namespace wendle_ui::views {
class View;
} // namespace wendle_ui::views
namespace wendle_core::board {
struct BoardDoc;
} // namespace wendle_core::board

namespace wendle_app::app {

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
    std::optional<std::string> read_only_label;
    /// The undo steps the document held when it turned read-only: edits
    /// made before stay, only later ones are taken back.
    std::size_t read_only_depth = 0;
    /// The edit count the frame last noticed, and when it changed.
    std::uint64_t seen = 0;
    double last_edit = 0.0;
    bool no_bar = false;
    /// The file as last read or written by us; an outside write changes it.
    std::optional<wendle_fs::atomic::Stamp> stamp;
    std::unique_ptr<wendle_editor::Editor> editor;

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
    /// The board as read; none until it could be read and parsed.
    std::shared_ptr<wendle_core::board::BoardDoc> doc {};
};

/// A registered view shown in a tab.
struct ViewTab {
    std::uint64_t id = 0;
    std::string key;
    /// None for a view whose kind made nothing yet.
    std::shared_ptr<wendle_ui::views::View> view {};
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

struct Tabs {
    std::vector<Tab> notes;
    std::vector<BoardTab> boards;
    std::vector<ViewTab> views;
    std::vector<PendingView> pending_views;
    /// The current note tab: an index into `notes`.
    std::optional<std::size_t> active;
    groups::Groups groups;
    /// Note paths opened lately, newest first.
    std::vector<std::filesystem::path> recent;
    std::uint64_t next_id = 1;

    std::optional<std::size_t> note_index(std::uint64_t id) const;
    Tab* note(std::uint64_t id);
    std::optional<std::size_t> index_of_path(std::filesystem::path const& path) const;
    bool holds(std::uint64_t id) const;
    bool empty() const { return notes.empty() && boards.empty() && views.empty(); }
};

/// One finished background write of a note.
struct Written {
    std::filesystem::path path;
    /// Which write of the path this was: a newer one replaces the entry in
    /// flight, so the report of an older one is told apart and dropped.
    std::uint64_t write = 0;
    std::uint64_t edits = 0;
    /// Empty when it was written.
    std::optional<std::string> error;
    std::optional<wendle_fs::atomic::Stamp> stamp;
};

/// Writes of notes in flight, and those finished, taken in by the frame.
struct Writing {
    struct Shared {
        std::mutex mutex;
        std::vector<Written> done;
    };
    /// The latest write queued per path: its identity and the edit count it
    /// carries.
    struct InFlight {
        std::uint64_t write = 0;
        std::uint64_t edits = 0;
    };
    std::map<std::filesystem::path, InFlight> in_flight;
    std::uint64_t next_write = 1;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

} // namespace wendle_app::app
