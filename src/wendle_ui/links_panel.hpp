#pragma once
// The links side panel: the notes that link to the shown note, the notes
// that name it without a link, and the links it makes itself. It draws the
// lists it is given and hands back what the user asked for; the application
// builds the lists and carries the answers out.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::links_panel {

/// One line of another note, cut short around the words it is listed for.
struct Mention {
    std::string snippet;
    /// The marked words, as bytes of `snippet`.
    std::size_t mark_start = 0;
    std::size_t mark_end = 0;
    /// Where the words start in the other note's text, in bytes.
    std::size_t place = 0;
    friend bool operator==(Mention const&, Mention const&) = default;
};

/// A note listed under backlinks or unlinked mentions.
struct Backlink {
    std::filesystem::path path;
    std::string title;
    /// The holding folder below the vault's root, parts joined by "/".
    std::string folder;
    /// At most three lines.
    std::vector<Mention> mentions;
    std::optional<gui::Color32> color;
    friend bool operator==(Backlink const&, Backlink const&) = default;
};

/// One link the shown note makes, one per target.
struct Outgoing {
    std::string label;
    /// As written in the note.
    std::string target;
    /// None when the target names nothing.
    std::optional<std::filesystem::path> path;
    std::optional<gui::Color32> color;
    /// Resolved: not a note. Unresolved: written as an embed.
    bool is_file = false;
    friend bool operator==(Outgoing const&, Outgoing const&) = default;
};

struct Links {
    std::vector<Backlink> backlinks;
    /// Most mentions first.
    std::vector<Backlink> unlinked;
    std::vector<Outgoing> outgoing;
    /// The notes' texts are still being read: an empty unlinked list means
    /// nothing yet.
    bool reading = false;
    friend bool operator==(Links const&, Links const&) = default;
};

/// The lists as last built, and what they were built from.
struct Cache {
    std::filesystem::path path;
    std::vector<std::string> names;
    Links links;
    std::uint64_t edit_count = 0;
    bool backlinks_stale = false;
    bool unlinked_stale = false;
};

namespace action {
    /// Open the file; for a note put the caret at `place` (bytes).
    struct Open {
        std::filesystem::path path;
        std::optional<std::size_t> place;
        friend bool operator==(Open const&, Open const&) = default;
    };
    /// Follow a written target that names no file yet, making the note.
    struct Follow {
        std::string target;
        friend bool operator==(Follow const&, Follow const&) = default;
    };
    /// Turn the words at [start, end) of the note at `path` into a link.
    struct LinkMention {
        std::size_t start = 0;
        std::size_t end = 0;
        std::filesystem::path path;
        friend bool operator==(LinkMention const&, LinkMention const&) = default;
    };
} // namespace action
using Action = std::variant<action::Open, action::Follow, action::LinkMention>;

/// About how many bytes of a line a snippet keeps.
inline constexpr std::size_t SNIPPET_BYTES = 160;

/// The line of `text` around the bytes [start, end), cut at character
/// boundaries to about 160 bytes with "…" where it was cut; the range is
/// clamped to the text.
Mention mention(std::string_view text, std::size_t start, std::size_t end);

/// The three sections into `ui` (the panel body's column); what the user
/// did this frame is added to `actions` in order.
void show(gui::ui::Ui& ui, widgets::Kit const& kit, Links const& links, std::vector<Action>& actions);

} // namespace wendle_ui::links_panel
