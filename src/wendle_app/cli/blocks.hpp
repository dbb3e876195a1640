#pragma once

// Drawing a note's rendered blocks without a window: each fenced block a
// renderer draws (math, Typst, Mermaid) and each "$$" formula is rendered and
// rasterised as the window's worker would, and its picture's size or its
// failure said. How an installed copy is checked to find its renderers; the
// data files it reads are listed beside it.

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_app::cli::blocks {

/// A block of a note to draw: its fence language ("math" for a "$$" formula)
/// and its text.
struct Block {
    std::string lang;
    std::string source;
    bool operator==(Block const&) const = default;
};

/// The fenced blocks (``` or ~~~, with a language word) and "$$" display
/// formulas of `note`, in order. An unclosed one runs to the end.
std::vector<Block> of(std::string_view note);

/// Draws the blocks of the note at `note` that a built-in renderer draws: a
/// line "{lang} {width}x{height}" on `out` for each picture, or "{lang}:
/// {message}" on `err` for each failure. 0 when every block drew and there
/// was one; 1 otherwise.
int draw(std::filesystem::path const& note, std::ostream& out, std::ostream& err);

/// The data files the application reads, one a line, relative to its data
/// folder; then 0.
int list_data_files(std::ostream& out);

/// A line on `out` for each block renderer that can't draw because a file it
/// reads is missing (an install made without the renderers' modules): what it
/// draws and the file. Nothing when every renderer has its files.
void say_missing_renderers(std::ostream& out);

} // namespace wendle_app::cli::blocks
