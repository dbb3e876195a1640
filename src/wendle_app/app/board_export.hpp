#pragma once

// The "Export the board" dialog's state and measures, and the export that
// waits for the file chooser's answer.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_app::app {

struct BoardTab;

/// The board export dialog of one board tab.
struct BoardExport {
    std::uint64_t tab = 0;
    /// An index into `board_export::FORMATS`.
    std::uint8_t format = 0;
    /// "Drawn at", for PNG.
    float scale = 2.0f;
    bool picked_only = false;
    /// Paint the page behind the cards (SVG and PNG).
    bool background = true;
    friend bool operator==(BoardExport const&, BoardExport const&) = default;
};

/// An export whose file is being chosen: what to write once a path comes.
struct ExportJob {
    std::uint64_t tab = 0;
    std::uint8_t format = 0;
    float scale = 2.0f;
    bool background = true;
    /// The cards to keep; none keeps every card.
    std::optional<std::vector<std::string>> picked;
};

namespace board_export {

    struct Format {
        std::string_view label;
        std::string_view extension;
    };
    inline constexpr std::array<Format, 3> FORMATS { {
        { "JSON Canvas", "canvas" },
        { "SVG", "svg" },
        { "PNG", "png" },
    } };
    inline constexpr std::uint8_t JSON_CANVAS = 0;
    inline constexpr std::uint8_t SVG = 1;
    inline constexpr std::uint8_t PNG = 2;

    inline constexpr float WIDTH = 470.0f;
    /// 268, and 36 more for PNG's scale row, 36 less for JSON Canvas (no
    /// background row) and 36 less without picked cards (no "only" row).
    float height(std::uint8_t format, bool any_picked);

    /// The file name offered: the board file's name without its extension
    /// ("Board" without a name) and the format's extension.
    std::string proposed_name(std::filesystem::path const& board, std::uint8_t format);

    /// The board of `tab` as an SVG picture in `theme`: its pictures looked
    /// for from the board's folder, the vault's folder and the vault's
    /// storage; `picked` keeps only those cards. None when the tab holds no
    /// board or there is no storage to read pictures through.
    std::optional<std::string> picture(BoardTab const& tab, wendle_ui::theme::Theme const& theme,
        std::shared_ptr<wendle_fs::Fs> const& fs, std::optional<std::filesystem::path> const& vault,
        std::optional<std::vector<std::string>> const& picked, bool background);

} // namespace board_export

} // namespace wendle_app::app
