#pragma once
// The application's own mark: a violet rounded square with a lower-case w,
// kept as SVG text in code and rendered whenever pixels are needed (the
// window icon, and every icon file a release ships).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_ui::app_mark {

/// Straight (not premultiplied) RGBA, rows from the top.
using Pixels = std::vector<std::uint8_t>;

inline constexpr std::string_view PAPER = "#a78bfa";
inline constexpr std::string_view INK = "#19191d";

/// Marks are drawn up to this side; larger ones would need gigabytes, and the
/// rasteriser's surfaces stop well below what a caller may ask for.
inline constexpr std::uint32_t LARGEST_SIDE = 16384;

/// The letter as SVG: text in `family` when given, else a stroked path.
std::string mark(std::optional<std::string_view> family, std::string_view ink);

/// The whole mark's SVG document: shadowed, or `full` (filling the canvas).
std::string document(std::optional<std::string_view> family, bool full);

/// The mark at `size` by `size` pixels; none for a size of 0 or above
/// LARGEST_SIDE, or when it can't be drawn.
std::optional<Pixels> icon(std::uint32_t size, bool full);

/// The first family of the body font, which the SVG renderer can then use;
/// none without a body font or when it doesn't load. Making the font known
/// changes the process's font configuration, which no other thread may be
/// reading at the same time.
std::optional<std::string> body_family();

/// The mark as `icon` draws it, with the letter in `family` as
/// `body_family` gave it (none: drawn as a path). This only reads the font
/// configuration, so it may run beside threads that look fonts up.
std::optional<Pixels> icon(std::uint32_t size, bool full, std::optional<std::string> const& family);

/// Renders a square SVG document at `size` pixels.
std::optional<Pixels> draw(std::string_view svg, std::uint32_t size);

/// The letter alone in `ink`, 1024 pixels square, as PNG.
wendle_shared::Result<std::vector<std::uint8_t>> glyph(std::string_view ink);

/// 8-bit RGBA PNG, not interlaced, of straight pixels.
wendle_shared::Result<std::vector<std::uint8_t>> png_rect(
    Pixels const& rgba, std::uint32_t width, std::uint32_t height);

/// Writes `bytes` to `path` (creating its folders, replacing a file there)
/// and adds the path to `written`.
wendle_shared::Result<void> put(std::vector<std::filesystem::path>& written, std::filesystem::path const& path,
    std::vector<std::uint8_t> const& bytes);

/// The disk image window's background, 660 by 420 pixels.
std::optional<Pixels> dmg_background();

/// Writes every icon file a release needs into `folder`; gives the paths in
/// the order written, or the first error (files written before it stay).
wendle_shared::Result<std::vector<std::filesystem::path>> write_all(std::filesystem::path const& folder);

} // namespace wendle_ui::app_mark
