#pragma once
// Text runs for the accessibility tree from laid-out text: one run per row of
// a galley, with each character's position and the word starts, so a screen
// reader can follow the caret through wrapped text.

#include <vector>

#include "gui/accessibility.hpp"
#include "gui/galley.hpp"

namespace gui::accessibility {

/// The rows of `galley`, shown with its top-left corner at `pos`, as runs.
std::vector<TextRun> text_runs(galley::Galley const& galley, math::Pos2 pos);

/// Where a caret at char `index` of the galley sits among the runs made by
/// `text_runs`.
TextPosition text_position(galley::Galley const& galley, std::size_t index);

} // namespace gui::accessibility
