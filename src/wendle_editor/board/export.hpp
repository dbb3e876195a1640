#pragma once

// Boards as documents of their own: one self-contained SVG picture of a board
// or of some of its cards (pictures inlined as base64), and JSON Canvas text
// of the same. Everything here is a pure function of its inputs apart from
// reading pictures through the vault's storage, keeps nothing between calls
// and runs on any thread: the export dialog calls it on the frame thread, the
// picture cache's workers call `embedded`, several at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "wendle_core/vault/resolve.hpp"

namespace wendle_fs {
class Fs;
namespace path {
    class VPath;
} // namespace path
using path::VPath;
} // namespace wendle_fs
namespace wendle_core::board {
struct Board;
} // namespace wendle_core::board
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_editor::board::export_ {

/// What of the board a picture holds.
struct Options {
    /// The ids of the cards to draw; empty draws the whole board.
    std::vector<std::string> only;
    /// Paint the theme's page colour behind the board.
    bool background = false;
};

/// The board (or the cards `options.only` lists, with the connections between
/// two of them) as an SVG document in board units with a margin of 40.
/// Pictures are looked for from `folder` (the board file's own folder), then
/// from `vault` (the vault's folder), then by name anywhere in the vault;
/// one that can't be found or read is left out. Never fails.
std::string svg(wendle_core::board::Board const& board, wendle_ui::theme::Theme const& theme, wendle_fs::Fs const& fs,
    std::optional<std::filesystem::path> const& vault, std::optional<std::filesystem::path> const& folder,
    Options const& options);

/// The board at vault path `path` as SVG text in the dark or light look, its
/// page painted; none when the file can't be read, isn't UTF-8, isn't a board
/// or holds no card.
std::optional<std::string> embedded(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark);

/// The board as JSON Canvas text. With `only` empty, the whole board;
/// otherwise just the cards listed (in board order), the connections running
/// between two of them, and every other key of the board.
std::string json(wendle_core::board::Board const& board, std::span<std::string const> only);

// The pieces the document is written from, each held to its exact form.

/// How one text element is drawn.
struct TextStyle {
    /// "start" or "middle".
    std::string_view anchor = "start";
    float size = 14.0f;
    int weight = 400;
    gui::Color32 colour;
};

/// Numbers as the document writes them: rounded to nearest from the exact
/// value with ties to even (0.25 gives "0.2"), and a value that rounds to
/// zero written without a sign ("0.0", never "-0.0").
void one_decimal(std::string& out, float value);
void three_decimals(std::string& out, float value);
void no_decimals(std::string& out, float value);
/// The shortest text that reads back as the same float, without exponent
/// ("2", "1.5", "0.035").
void shortest(std::string& out, float value);
/// "#rrggbb" in lower case of the colour's unmultiplied channels.
void colour_text(std::string& out, gui::Color32 colour);
/// The colour's alpha ÷ 255 with three decimals.
void opacity_text(std::string& out, gui::Color32 colour);

/// The document's opening: the root element over the view box x, y, w, h
/// and, with a `background` colour, a rectangle of it over the same box.
void head(std::string& out, std::optional<gui::Color32> background, float x, float y, float w, float h);
/// One text element at `at`. Characters XML can't carry are left out, and
/// & < > " escaped.
void line_of_text(std::string& out, std::string_view text, TextStyle const& style, gui::Pos2 at);
/// A filled arrowhead 12 long and 10.08 wide, its point at `tip`, pointing
/// along `direction`.
void arrow_head(std::string& out, gui::Color32 colour, gui::Pos2 tip, gui::Vec2 direction);

/// The vault's files by name, built the first time a picture is looked up by
/// its name and kept for the rest of one export.
struct LazyNames {
    std::optional<wendle_core::vault::NameMap> names;
};

/// The picture a link target names as a "data:" address, read whole; none
/// when it can't be found, isn't a picture kind the document carries, or
/// can't be read or converted. AVIF and BMP pictures go in as PNG.
std::optional<std::string> picture_data(std::string_view target, wendle_fs::Fs const& fs,
    std::optional<std::filesystem::path> const& vault, std::optional<std::filesystem::path> const& folder,
    LazyNames& names);

/// Standard base64 with "=" padding.
std::string base64(std::span<std::uint8_t const> bytes);
void append_base64(std::string& out, std::span<std::uint8_t const> bytes);

} // namespace wendle_editor::board::export_
