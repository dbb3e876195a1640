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
#include "wendle_core/markdown/style.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::links_panel {

/// One line of another note, cut short around the link or name it is
/// listed for.
struct Mention {
    /// The cut line, with "…" at an end where it was cut.
    std::string line;
    /// The highlighted bytes of `line`.
    std::size_t from = 0;
    std::size_t to = 0;
    /// Where the link or name starts in the other note's text, in bytes.
    std::size_t at = 0;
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
    /// The link points to a file that is not a note (a picture, a PDF, any
    /// attachment).
    bool file = false;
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
    /// Open the note; when `at` is given, at that byte of its text.
    struct Open {
        std::filesystem::path path;
        std::optional<std::size_t> at;
        friend bool operator==(Open const&, Open const&) = default;
    };
    /// Make the note an unresolved link points to, from its written target.
    struct Create {
        std::string target;
        friend bool operator==(Create const&, Create const&) = default;
    };
    /// Turn the unlinked mention at `range` (bytes) of the note at `path`
    /// into a link.
    struct Link {
        wendle_core::markdown::ByteRange range;
        std::filesystem::path path;
        friend bool operator==(Link const&, Link const&) = default;
    };
} // namespace action
using Action = std::variant<action::Open, action::Create, action::Link>;

/// The line of `text` around the link or name at [start, end) (start <= end
/// <= text.size(), both on character boundaries), cut to a window of about
/// 160 bytes with "…" where it was cut. A wikilink's brackets (and an embed's
/// "!") join the highlight.
Mention mention(std::string_view text, std::size_t start, std::size_t end);

/// The three sections into `ui` (the panel body's column); what the user
/// did this frame is added to `actions` in order.
void show(gui::ui::Ui& ui, widgets::Kit const& kit, Links const& links, std::vector<Action>& actions);

/// One linked note's card with its lines.
void backlink(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Backlink const& note,
    std::vector<Action>& actions);
/// One unlinked note's card, each line offering "Link it".
void unlinked(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Backlink const& note,
    std::vector<Action>& actions);
/// One link the shown note makes.
void outgoing(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Outgoing const& link,
    std::vector<Action>& actions);

} // namespace wendle_ui::links_panel
