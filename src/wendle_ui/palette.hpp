#pragma once
// The command palette: one text field over a short ranked list. The query's
// first character picks what is searched (note names, note text after "/",
// tags after "#", commands after ">"); other screens open it as a picker over
// their own choices and get live previews while the highlight moves. The
// application owns the `Palette` while it is open, calls `show` every frame
// and carries out the one action a frame may give.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/ui.hpp"
#include "wendle_core/search/doc.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_core::vault {
struct Node;
class NoteIndex;
} // namespace wendle_core::vault

namespace wendle_core::search {
class Corpus;
} // namespace wendle_core::search

namespace wendle_ui::palette {

/// What the query searches, from its first character.
enum class Mode : std::uint8_t { Notes, Text, Tags, Commands };

/// The mode of `query`: "/" Text, "#" Tags, ">" Commands, anything else Notes.
Mode mode_of(std::string_view query);
/// "Notes", "Text", "Tags" or "Commands".
std::string_view label_of(Mode mode);
/// The character that starts a query of the mode; empty for Notes.
std::string_view prefix_of(Mode mode);

/// One pickable entry of a picker.
struct Choice {
    /// Given back when the entry is picked or previewed.
    std::string value;
    std::string label;
    /// Shown after the label; may be empty.
    std::string detail;
    /// A miniature window: its fill, left strip, dot and text bars.
    std::optional<std::array<gui::Color32, 4>> swatch;
    /// The entry in use now.
    bool current = false;
};

/// A list of choices the palette is opened over.
struct Picker {
    /// Comes back with the pick and with previews ("theme", "move", ...).
    std::string kind;
    /// The caption over the list while the query is empty, in upper case.
    std::string title;
    /// The empty field's hint.
    std::string placeholder;
    std::vector<Choice> choices;
    icons::Icon icon = icons::Icon::Search;
};

namespace item {
    struct Note {
        std::string path;
        std::string name;
        std::string detail;
        /// The note's first two tags.
        std::vector<std::string> tags;
        std::optional<gui::Color32> color;
        bool operator==(Note const&) const = default;
    };
    struct Create {
        /// The name of the note to create.
        std::string text;
        bool operator==(Create const&) const = default;
    };
    struct Command {
        std::string id;
        std::string category;
        std::string title;
        std::optional<std::string> shortcut;
        bool operator==(Command const&) const = default;
    };
    struct Hit {
        std::string path;
        std::string name;
        std::string detail;
        std::optional<std::string> snippet;
        /// Byte ranges of `snippet` to stress, in order.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        /// Where in the note the snippet comes from, as the search gives it.
        std::size_t at = 0;
        std::optional<gui::Color32> color;
        std::uint64_t matches = 0;
        bool operator==(Hit const&) const = default;
    };
    struct Choice {
        std::string value;
        std::string label;
        std::string detail;
        std::optional<std::array<gui::Color32, 4>> swatch;
        bool current = false;
        bool operator==(Choice const&) const = default;
    };
} // namespace item

/// One listed row.
using Item = std::variant<item::Note, item::Create, item::Command, item::Hit, item::Choice>;

namespace action {
    struct Open {
        std::string path;
        bool operator==(Open const&) const = default;
    };
    struct OpenAt {
        std::size_t at = 0;
        std::string path;
        bool operator==(OpenAt const&) const = default;
    };
    struct Create {
        std::string text;
        bool operator==(Create const&) const = default;
    };
    struct Run {
        std::string id;
        bool operator==(Run const&) const = default;
    };
    struct Pick {
        std::string kind;
        std::string value;
        bool operator==(Pick const&) const = default;
    };
    struct Preview {
        std::string kind;
        std::string value;
        bool operator==(Preview const&) const = default;
    };
    struct Close {
        bool operator==(Close const&) const = default;
    };
} // namespace action

/// What the palette asks of the application; every text is the palette's own copy.
using Action = std::variant<action::Open, action::OpenAt, action::Create, action::Run, action::Pick, action::Preview,
    action::Close>;

/// A text search kept until the searched text changes.
struct TextSearch {
    std::string text;
    std::vector<wendle_core::search::Hit> hits;
};

/// Rows of the Notes, Tags and Commands modes kept for one query, tree
/// generation and number of recent files.
struct Listed {
    std::string query;
    std::uint64_t generation = 0;
    std::size_t recent = 0;
    std::vector<Item> rows;
};

/// Every note's lower-cased search text (folder, "/", title, and the file
/// name where the title differs), in tree order, kept while the tree and the
/// index stay the same: a keystroke then scores notes without looking each
/// one up in the index and lower-casing it again.
struct Haystacks {
    struct Entry {
        wendle_core::vault::Node const* node = nullptr;
        std::uint32_t from = 0;
        std::uint32_t name_from = 0;
        std::uint32_t name_to = 0;
        std::uint32_t to = 0;
    };
    std::vector<char32_t> text;
    std::vector<Entry> entries;
    // What they were built from.
    wendle_core::vault::Node const* tree = nullptr;
    std::size_t tree_size = 0;
    std::uint64_t generation = 0;
    std::uint64_t changes = 0;
    std::string root;
    bool built = false;
};

/// The palette's state while it is open.
struct Palette {
    /// The input time of the first frame shown.
    std::optional<double> opened_at;
    std::string query;
    std::optional<TextSearch> search;
    std::optional<Picker> picker;
    /// The value last sent as a preview, or current when the picker opened.
    std::optional<std::string> previewed;
    std::optional<Listed> listed;
    Haystacks haystacks;
    /// The highlighted row.
    std::size_t selected = 0;
    /// The first row shown while a picker is open.
    std::size_t top = 0;
    /// The field has been given the keyboard with the caret at the end.
    bool focused = false;
    /// The keys or typing moved the highlight since the pointer last did.
    bool preview_due = false;

    /// A palette over `picker`'s choices, the first current one highlighted
    /// and counted as previewed.
    static Palette pick(Picker picker);
};

/// What the palette reads each frame; borrowed for the call.
struct Sources {
    std::span<wendle_core::vault::Node const> tree;
    wendle_core::vault::NoteIndex const& index;
    /// Filled only while the query starts with ">".
    std::span<commands::PaletteCommand const> commands;
    /// Ids of commands run before, most recent first.
    std::span<std::string const> recent_commands;
    /// Recently opened files, most recent first.
    std::span<std::filesystem::path const> recent_files;
    wendle_core::search::Corpus const& corpus;
    widgets::Kit const& kit;
    /// The vault's root folder, if it has one.
    std::filesystem::path const* root = nullptr;
    /// Goes up each time the tree changes (a rescan replacing it included).
    std::uint64_t generation = 0;
    /// The search corpus is still being read.
    bool reading = false;
};

// --- Scoring.

/// The text lower-cased as a whole, without any white space, as characters.
std::vector<char32_t> needle(std::string_view text);

/// The fuzzy score of `needle_text` against `candidate`: none when the
/// needle's characters are not a subsequence of the lower-cased candidate.
std::optional<std::int32_t> score(std::string_view needle_text, std::string_view candidate);

/// The sum of what each needle character earns in `hay` (greedy, leftmost),
/// or none when one is missing; an empty needle earns 0.
std::optional<std::int32_t> earnings(std::span<char32_t const> hay, std::span<char32_t const> needle);

// --- Rows.

/// A note's shown name and folder, borrowed from the path or the index where
/// they can be.
struct Place {
    std::string_view name;
    std::string_view detail;
    /// Hold the texts when they could not be borrowed.
    std::string owned_name;
    std::string owned_detail;
};
/// The note's title (or file stem) and the folder holding it, relative to
/// `root` when under it. The result borrows from `path` and `index`.
Place place_borrowed(
    std::filesystem::path const& path, std::filesystem::path const* root, wendle_core::vault::NoteIndex const& index);
/// The same as owned texts.
std::pair<std::string, std::string> place(
    std::filesystem::path const& path, std::filesystem::path const* root, wendle_core::vault::NoteIndex const& index);
/// The `Note` row of a tree node.
item::Note note_item(wendle_core::vault::Node const& node, std::filesystem::path const* root,
    wendle_core::vault::NoteIndex const& index);

/// The tag at the start of `text` and the rest after it.
std::pair<std::string_view, std::string_view> split_tag(
    std::string_view text, std::span<std::pair<std::string, std::size_t> const> tags);

/// The Notes rows of `query`, or the Tags rows when it starts with "#";
/// `kept` holds the notes' search texts from one call to the next.
std::vector<Item> items(std::string_view query, Sources const& sources, Haystacks& kept);
std::vector<Item> items(std::string_view query, Sources const& sources);
/// The Commands rows of `query` (which starts with ">").
std::vector<Item> command_items(std::string_view query, Sources const& sources);
/// The picker's rows for the query.
std::vector<Item> choice_items(std::string_view query, Picker const& picker);
/// The Text rows of `query` (which starts with "/"), searching only when
/// the text differs from the cached search's.
std::vector<Item> hit_items(std::string_view query, std::optional<TextSearch>& search, Sources const& sources);

/// The rows for this frame: from the cache for Notes, Tags and Commands
/// unless the query, generation or number of recent files changed.
std::vector<Item> const& rows(Palette& palette, Sources const& sources, std::vector<Item>& scratch);

/// What choosing `row` asks for.
Action action_of(Item const& row, Picker const* picker);
/// Keeps ten rows around the highlight in view in a picker of `count` rows.
std::size_t top_for(std::size_t top, std::size_t selected, std::size_t count);
/// The preview due after a frame without an action, if any; records it.
/// With no rows, that of the choice in use.
std::optional<Action> preview(Palette& palette, std::span<Item const> rows);

// --- The window.

/// Draws the palette for this frame and gives at most one action.
std::optional<Action> show(gui::Context& ctx, Palette& palette, Sources const& sources);

/// Where the panel goes.
struct Placement {
    gui::Pos2 pos;
    float width = 620.0f;
    float query_height = 40.0f;
    /// North-west, north-east, south-west, south-east.
    std::array<std::uint8_t, 4> radii { 12, 12, 12, 12 };
    /// Dropped down from the title bar's search field.
    bool anchored = false;
};
/// The panel's place over `content` at opening progress `eased`, or under
/// the title bar's search field when one is published.
Placement placement(
    gui::Rect const& content, float eased, std::optional<std::pair<gui::Rect, gui::Rect>> const& search_field);
/// The opening progress `seconds` after opening: 1 − (1 − t)³ over 0.16 s.
float eased(double seconds);

/// The query row at the region's cursor; true when the text changed.
bool query_field(gui::ui::Ui& ui, Palette& palette, Mode mode, gui::Color32 accent, float height,
    widgets::Kit const& kit, std::string_view hint, icons::Icon icon);
/// The row of four mode pills; a click on another mode rewrites the query.
void mode_pills(gui::ui::Ui& ui, Palette& palette, Mode mode, gui::Color32 accent, widgets::Kit const& kit);
/// The query after switching from `from` to `to` by a pill.
std::string switched(std::string_view query, Mode from, Mode to);
/// A row's name from `x` and, room permitting, its detail, ending at `right`.
void name_and_detail(gui::ui::Ui& ui, widgets::Kit const& kit, float x, float right, float cy, std::string_view name,
    std::string_view detail, bool selected, bool current);
/// The row's accessibility: a list-box option named, described and selected.
void describe_item(gui::Context& ctx, gui::Id id, Item const& row, bool selected);

} // namespace wendle_ui::palette
