#pragma once

// Boards and drawings of a vault as pictures for notes that embed them.

#include <optional>
#include <string>
#include <string_view>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_editor::board::export_ {

/// The board or drawing at vault path `path` as SVG text; none when it can't
/// be drawn. Nothing draws them yet, so every embed shows its placeholder.
std::optional<std::string> embedded(wendle_fs::Fs const& fs, std::string_view path);

} // namespace wendle_editor::board::export_
