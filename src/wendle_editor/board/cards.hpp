#pragma once

// What text and note cards show, kept between frames: one note editor per
// card, rebuilt only when what it shows changes, and the texts of the notes
// note cards show, read again only when their file changed. Also the small
// painters cards are made of: placeholder bars, icon cards and pictures.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gui/color.hpp"
#include "gui/id.hpp"
#include "gui/kept.hpp"
#include "gui/math.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace wendle_editor {
class Editor;
} // namespace wendle_editor
namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts
namespace wendle_ui::images {
class Images;
} // namespace wendle_ui::images

namespace wendle_editor::board {

struct BoardContext;

/// The editor of one text or note card.
struct CardView {
    CardView();
    CardView(CardView&&) noexcept;
    CardView& operator=(CardView&&) noexcept;
    ~CardView();

    std::unique_ptr<Editor> editor;
    /// Of what the editor was built from.
    std::uint64_t hash = 0;
    /// The document's edit count last taken over by writing in the card.
    std::uint64_t kept_edits = 0;
    /// The frame time it was last shown at.
    double used = 0.0;
    /// What the editor painted when it was last shown, painted again in
    /// place of showing it while the card and what it draws with are as they
    /// were and nothing invites it to change (the pointer away, no repaint
    /// asked for, nothing from a worker).
    gui::KeptPaint painted;
};

/// The text of one note a card shows.
struct NoteText {
    std::optional<wendle_fs::atomic::Stamp> stamp;
    /// Empty when reading failed.
    std::string text;
    /// How often the text was read.
    std::uint64_t version = 0;
    /// When the stamp was last compared.
    double polled = -std::numeric_limits<double>::infinity();
    double used = 0.0;
};

using CardViews = std::unordered_map<std::string, CardView>;
using NoteTexts = std::map<std::filesystem::path, NoteText>;

/// The tuple a card view is keyed by, fed to SipHash-1-3 with zero keys: a
/// small number as one byte, a 64-bit number as eight little-endian bytes, a
/// text as its bytes and 0xFF, an optional value as the number 0 or 1 and
/// then the value.
class CardHash {
public:
    CardHash& small(std::uint8_t value);
    CardHash& number(std::uint64_t value);
    CardHash& text(std::string_view value);
    CardHash& maybe(std::optional<std::string_view> value);
    std::uint64_t finish() const { return m_hash.finish(); }

private:
    wendle_shared::hash::SipHash13 m_hash;
};

/// A text card's key: (0, text).
std::uint64_t text_hash(std::string_view text);
/// A note card's key: (1, the note's read count, its subpath).
std::uint64_t note_hash(std::uint64_t version, std::optional<std::string_view> subpath);

/// The card's view, built anew from `text` when it has none or `hash`
/// differs; the editor's widget id comes from `board` and the card's id, so
/// it stays across rebuilds. Marks the view used at `now`.
CardView& card_view(
    CardViews& views, gui::Id board, std::string const& card, std::uint64_t hash, std::string_view text, double now);

/// The note at `path` (absolute) as a card shows it at `now`: its stamp is
/// compared every 2 seconds on shared storage, and the file read again when
/// it changed; elsewhere it is read once. Unreadable notes show as empty.
NoteText const& note_text_at(NoteTexts& notes, std::filesystem::path const& path, wendle_fs::Fs const* fs, double now);

/// The part of a note a subpath asks for: from the heading "#Name" names
/// (ASCII case ignored) up to the next heading of as many or fewer "#". The
/// whole note for "#^…" blocks, other subpaths and headings not found.
std::string_view note_section(std::string_view text, std::optional<std::string_view> subpath);

/// Drops views and note texts not shown for 10 seconds, then keeps the 96
/// views shown latest (more when several share the 96th time).
void trim_card_caches(CardViews& views, NoteTexts& notes, double now);

/// Most card views kept while they are shown recently.
inline constexpr std::size_t CARD_VIEWS_KEPT = 96;

/// Where a card's text is laid out at `zoom`: a tenth below 1, a quarter
/// above, so laid-out text is reused while zooming.
float card_text_zoom(float zoom);
/// The corner radius of a card at `zoom`.
float card_radius(float zoom);
/// The caption over a file card: the file's name without a final ".md".
std::string_view file_caption(std::string_view file);
/// Where a file card's file lies: `file` joined to the vault folder, when
/// the vault's own place rule puts it in the vault (wendle_fs::vault_place);
/// none otherwise. A card's path comes with the board, from whoever wrote it.
std::optional<std::filesystem::path> card_file_place(
    wendle_fs::Fs const& fs, std::filesystem::path const& vault, std::string_view file);
/// A file card's path as a picture reference: '%' written "%25", so that
/// the decoding of link escapes gives back the path as it is written (a
/// card names its file plainly, and "%2e%2e" is no "..").
std::string picture_reference(std::string_view file);
/// A link card's title: the address's host.
std::string_view link_host(std::string_view url);

/// Placeholder bars standing for `count` lines of text (at least one).
void paint_lines(
    gui::painter::Painter& painter, gui::Rect const& rect, std::size_t count, wendle_ui::theme::Theme const& theme);

/// An icon with a title beside it and a subtitle below; two bars when the
/// card's font size `font` is too small to read.
void paint_icon_card(gui::ui::Ui const& ui, gui::Rect const& rect, wendle_ui::icons::Icon const& icon,
    std::string_view title, float font, std::string_view subtitle, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts);

/// The picture `reference` names, looked for from `base` and the vault's
/// folder, fitted into `rect`: a rounded `hover` fill while it loads, an
/// icon card with the cache's message when it can't be shown.
void paint_image(gui::ui::Ui const& ui, gui::Rect const& rect, BoardContext const& context, std::string_view reference,
    std::optional<std::filesystem::path> const& base, float radius, float font);

} // namespace wendle_editor::board
