#pragma once

// What the side panels keep between frames, and the small pure steps of the
// links and outline panels: a note's names, its unlinked mentions counted,
// heading keys and the title heading.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_app/app/chrome.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/links_panel.hpp"
#include "wendle_ui/outline_panel.hpp"
#include "wendle_ui/schema.hpp"

namespace wendle_core::document {
class Document;
} // namespace wendle_core::document
namespace wendle_ui::side_panel {
class PanelRegistry;
} // namespace wendle_ui::side_panel

namespace wendle_app::app {

/// The side panels' lists as last built, and what they were built from.
struct LastRead {
    std::optional<wendle_ui::links_panel::Cache> links;
    struct Outline {
        std::uint64_t tab = 0;
        std::uint64_t edits = 0;
        std::vector<wendle_ui::outline_panel::Heading> headings;
        /// How many of the headings are at each level, kept with them so the
        /// shallowest is known without reading them all.
        std::array<std::uint32_t, 256> levels {};

        void count(std::span<wendle_ui::outline_panel::Heading const> some, bool in);
        std::uint8_t shallowest() const;
    };
    std::optional<Outline> outline;
    /// The properties panel's front matter, read for one tab at one edit
    /// count, and the specs in force with what they were built from.
    struct Properties {
        std::uint64_t tab = 0;
        std::uint64_t edits = 0;
        std::optional<wendle_core::markdown::properties::FrontMatter> front;
        std::vector<wendle_ui::schema::PropertySpec> user_specs;
        std::uint64_t revision = 0;
        bool built = false;
        std::vector<wendle_ui::schema::PropertySpec> in_force;
    } properties;
    /// How often each list was built; tests and benchmarks watch them.
    struct Builds {
        std::uint64_t backlinks = 0;
        std::uint64_t unlinked = 0;
        std::uint64_t outgoing = 0;
        /// The outline read over the whole note, and brought up to date
        /// around an edit alone.
        std::uint64_t headings = 0;
        std::uint64_t headings_spliced = 0;
        std::uint64_t properties = 0;
        std::uint64_t specs = 0;
    } builds;

    /// A note was saved with `text`: marks what the links panel's lists
    /// must build again (app/links.cpp).
    void links_saved(std::filesystem::path const& path, std::string_view text, bool links_changed);
    /// Something across the vault changed: every list is built again.
    void links_all_stale();
};

/// The names a note is looked for under: its file name without the last
/// extension, then its title unless that is the same name up to ASCII case
/// and surrounding white space; names under 2 characters left out; longest
/// (in characters) first.
std::vector<std::string> note_names(std::filesystem::path const& path, std::optional<std::string> const& title);

/// A note's unlinked mentions of any of `names`: overlapping matches count
/// once, the earliest and then the longest winning.
struct Counted {
    std::size_t count = 0;
    /// The first three kept ranges, in text order.
    std::vector<wendle_core::markdown::ByteRange> first;
};
Counted count_unlinked(std::string_view text, std::span<std::string const> names);

/// Whether `range` is still one of the unlinked places of `names` in `text`.
bool still_unlinked(std::string_view text, std::span<std::string const> names, wendle_core::markdown::ByteRange range);

/// The text that replaces the words `mention` to link them to `target`.
std::string mention_link(std::string_view target, std::string_view mention);

/// The key heading names are compared under: trimmed, full Unicode lower
/// case, "-" as a space.
std::string heading_char(std::string_view text);

/// A heading's words as the outline lists them: trimmed, its leading and
/// trailing "#" runs removed, trimmed again.
std::string heading_words(std::string_view line);

/// The line of `text` a link's heading part names: the first line opening
/// with 1 to 6 "#" and a space whose key equals `name`'s.
std::optional<std::size_t> heading_named(std::string_view text, std::string_view name);

/// The note's title heading: the first line beginning with "# " among the
/// first five lines after the front matter, as (line index, title).
std::optional<std::pair<std::size_t, std::string>> heading_line(std::string_view text);

/// Whether the document's primary caret stands on the note's title heading.
bool caret_on_heading(wendle_core::document::Document const& doc, std::string_view text);

/// The heading the caret's line (from 0) lies under: the last one at or
/// above it.
std::optional<std::size_t> current_heading(
    std::span<wendle_ui::outline_panel::Heading const> headings, std::size_t caret_line);

/// The text the panel menu shows beside each registered panel, in order: its
/// owner's name, else the formatted shortcut of a built-in toggle command.
std::vector<std::optional<std::string>> panel_menu_texts(wendle_ui::side_panel::PanelRegistry const& panels,
    wendle_ui::keymap::Keymap const& keymap, wendle_ui::commands::CommandRegistry const& commands, ShortcutText write);

} // namespace wendle_app::app
