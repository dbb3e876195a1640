#pragma once
// What the mark's renderer and its file writer share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_ui/app_mark.hpp"

namespace wendle_ui::app_mark {

/// The body font's file, if the system has one.
std::optional<std::filesystem::path> body_font_file();

/// Renders an SVG document into `width` by `height` straight RGBA pixels.
std::optional<Pixels> render(std::string_view svg, std::uint32_t width, std::uint32_t height);

} // namespace wendle_ui::app_mark
