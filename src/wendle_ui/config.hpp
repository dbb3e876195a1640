#pragma once

// Where the per-user files live; the session file with the window-level state
// and each vault's workspace file with its tab groups; and the line and number
// forms that these plain-text files and the settings file share.
//
// The configuration folder follows the desktop's convention for per-user
// configuration: $XDG_CONFIG_HOME when set to an absolute path, else
// ~/.config, each holding a folder "wendle" (or "wendle-NAME" for a named
// instance). Its inner layout is the same everywhere.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_ui::config {

/// Longest instance name, in bytes.
inline constexpr size_t INSTANCE_NAME_MAX = 32;

/// Makes this process a named instance, with a configuration folder of its
/// own. The name must be 1 to 32 ASCII letters, digits, "-" and "_". Gives
/// true when this call stored the name; false when the name breaks the rule
/// or a name was stored before (the earlier one stays for the process's life).
/// Safe to call from several threads: exactly one name is ever stored.
bool run_as(std::string_view name);

/// The instance name stored by run_as, if any.
std::optional<std::string> instance();

/// The configuration folder of the current instance: "$XDG_CONFIG_HOME/wendle"
/// when that variable holds an absolute path, else "$HOME/.config/wendle"
/// ("wendle-NAME" for a named instance). None when neither is known. The
/// environment is read afresh on every call; nothing is created or examined.
std::optional<std::filesystem::path> config_dir();

/// The folder "Notes" in the home folder ($HOME, else $USERPROFILE), made
/// with any missing parents when it does not exist; an existing folder is
/// left as it is. None when no home folder is known or the folder can't be
/// made.
std::optional<std::filesystem::path> default_vault();

/// A tab as a session or workspace file keeps it.
struct SavedTab {
    /// A file, by its path text (relative to the vault in a workspace file
    /// when the file lies inside the vault).
    struct File {
        std::string path;
        friend bool operator==(File const&, File const&) = default;
    };
    /// A tab of a registered view kind with the view's own state.
    struct View {
        std::string kind;
        std::string data;
        friend bool operator==(View const&, View const&) = default;
    };

    std::variant<File, View> tab;

    static SavedTab file(std::string path) { return { File { std::move(path) } }; }
    static SavedTab view(std::string kind, std::string data) { return { View { std::move(kind), std::move(data) } }; }

    /// The text form: a file's path as it is; a view as "view:", the kind,
    /// "=" and the data with backslash, TAB and LF written as "\\", "\t"
    /// and "\n".
    std::string encode() const;

    /// Reads the text form; never fails. Text of more than 4 bytes that starts
    /// with "view:" and holds a "=" after it is a view (a backslash before
    /// any character other than "t" or "n" stands for that character, and a
    /// final lone backslash stays); anything else is a file of the whole text.
    static SavedTab parse(std::string_view text);

    friend bool operator==(SavedTab const&, SavedTab const&) = default;
};

/// One tab group: its tabs in order and the index of the active one.
struct SavedGroup {
    std::optional<uint64_t> active;
    std::vector<SavedTab> tabs;

    friend bool operator==(SavedGroup const&, SavedGroup const&) = default;
};

/// The whole "group" line of a group, its LF included: the active index or
/// "-", then a TAB before each tab's text form ("group\t-\t" for a group
/// without tabs). File tabs whose path is empty, holds a TAB or LF or ends in
/// a CR are left out, and the active index follows its tab ("-" when it was
/// one).
std::string group_line(SavedGroup const& group);

/// Reads the value of a "group" line: the fields between TABs are the active
/// index (anything but an index gives none) and then the tabs; empty fields
/// are skipped.
SavedGroup parse_group(std::string_view value);

/// Where the window was and how big, in points.
struct WindowPlace {
    struct Position {
        float x = 0;
        float y = 0;
        friend bool operator==(Position const&, Position const&) = default;
    };

    float width = 0;
    float height = 0;
    std::optional<Position> position;
    bool maximized = false;

    friend bool operator==(WindowPlace const&, WindowPlace const&) = default;
};

/// The window-level state that survives a restart; every field is empty or
/// absent until set. Tabs, groups, layout, focus and active are an older
/// form that the application still reads but saves per vault instead.
struct Session {
    std::optional<std::string> vault;
    std::vector<std::string> tabs;
    std::vector<SavedGroup> groups;
    /// The tab-group tree's layout text, kept as it is.
    std::optional<std::string> layout;
    std::optional<uint64_t> focus;
    std::optional<uint64_t> active;
    std::optional<float> sidebar_width;
    std::optional<bool> sidebar_visible;
    std::optional<float> panel_width;
    std::vector<std::string> sidebar_collapsed;
    std::optional<WindowPlace> window;
    std::vector<std::string> recent_vaults;

    /// Reads a session file's text; never fails. A line without a TAB, with
    /// an unknown key or that is not UTF-8 is skipped; a value that does not
    /// read leaves its field absent (also when an earlier line had set it).
    static Session parse(std::string_view text);

    /// The file's text: one line per present field or list entry.
    std::string to_text() const;

    friend bool operator==(Session const&, Session const&) = default;
};

/// The session saved in the configuration folder, once every queued write
/// has landed. The empty session when there is no folder or file, or the file
/// cannot be read. Blocks until the background writer is idle.
Session load();

/// Queues the session's write to the configuration folder's "session" file
/// (the folder is made when missing) and returns at once. A newer save that
/// comes while this one still waits replaces it. Does nothing without a
/// configuration folder; a failing write is dropped and leaves the old file.
void save(Session const& session);

/// A vault's saved tab groups, kept in its ".wendle/workspace" file. File
/// tabs hold absolute paths in memory.
struct Workspace {
    std::vector<SavedGroup> groups;
    /// The tab-group tree's layout text, kept as it is.
    std::optional<std::string> layout;
    /// The focused group's index among `groups`.
    std::optional<uint64_t> focus;
    /// In a synced vault, the id each file tab's item is known by, by the
    /// tab's path: a note moved or renamed while wendle was closed is found
    /// where it is now. Lines of their own ("page", the place, the id), which
    /// a reader that doesn't know them passes by.
    std::map<std::string, std::string> pages;

    /// Reads a workspace file's text for the vault at `root`. A file tab whose
    /// place is not a plain path inside the vault (absolute, or with ".."
    /// parts, or starting with ".") is dropped and the group's active index
    /// follows its tab; the others are joined to the root.
    static Workspace parse(std::string_view text, std::filesystem::path const& root);

    /// The file's text for the vault at `root`: file tabs inside the vault as
    /// paths relative to it, others as they are.
    std::string to_text(std::filesystem::path const& root) const;

    friend bool operator==(Workspace const&, Workspace const&) = default;
};

/// The first line of every workspace file.
inline constexpr std::string_view WORKSPACE_HEADER
    = "# wendle's state for this vault: the tabs it had open, and how they were laid out.\n";

/// The ".gitignore" written beside a new workspace file.
inline constexpr std::string_view WORKSPACE_GITIGNORE
    = "# The tabs wendle had open: they change as you work, so git leaves them be.\nworkspace\n";

/// The vault's saved workspace, once every queued write has landed; none when
/// the file is missing or cannot be read. Blocks until the background writer
/// is idle.
std::optional<Workspace> load_workspace_in(std::shared_ptr<wendle_fs::Fs> const& fs);

/// Queues the workspace's write into the vault and returns at once. The file
/// is written only when its text changed; the ".gitignore" beside it only
/// then, and only where nothing exists. The job keeps the vault's storage
/// alive until it has run; failures are dropped and leave the old file.
void save_workspace_in(std::shared_ptr<wendle_fs::Fs> fs, Workspace const& workspace);

/// The shortest decimal text that reads back as the same single-precision
/// value, never with an exponent and without a point for whole numbers
/// ("16", "740", "0.25", "280.5").
std::string format_float(float value);

/// Reads a decimal number (an optional sign, digits with an optional point
/// and fraction, an optional exponent) that must fill the whole text; nothing
/// is trimmed. None for anything else and for results that are not finite
/// ("inf", "nan", 1e39).
std::optional<float> parse_float(std::string_view text);

/// Reads an unsigned index: an optional "+" and then decimal digits only,
/// within 64 bits; none for anything else.
std::optional<uint64_t> parse_index(std::string_view text);

/// How many carriage returns a line loses at its end when read.
enum class TrailingCr { One, All };

/// Cuts text into lines at each LF, dropping the line's final CR (or all its
/// final CRs); calls `each` with every line that is valid UTF-8 and skips the
/// others, so that a damaged byte costs only its own line. A final line
/// without its LF counts.
template<typename Each> void for_each_line(std::string_view text, TrailingCr crs, Each&& each);

namespace detail {
    std::string_view without_trailing_cr(std::string_view line, TrailingCr crs);
    bool is_valid_utf8(std::string_view line);
} // namespace detail

template<typename Each> void for_each_line(std::string_view text, TrailingCr crs, Each&& each)
{
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = detail::without_trailing_cr(line, crs);
        if (detail::is_valid_utf8(line))
            each(line);
    }
}

} // namespace wendle_ui::config
