#pragma once
// The families a screen draws with, and which to take for a weight and style.

#include <memory>
#include <optional>

#include "gui/galley.hpp"

namespace wendle_ui::fonts {

/// The families a screen draws with, and which to take for a weight and style.
class FontSet {
public:
    /// Upright text of normal weight; always there.
    gui::FontFamily regular = gui::FontFamily::proportional();
    std::optional<gui::FontFamily> italic;
    std::optional<gui::FontFamily> bold;
    std::optional<gui::FontFamily> bold_italic;
    /// The picked text font's own set, for note text; none when no text font
    /// was picked or found. Never changed once made.
    std::shared_ptr<const FontSet> note;
    /// The regular font draws any weight through its "wght" axis.
    bool has_weight_axis = false;
    /// The regular font follows the text size through its "opsz" axis.
    bool has_size_axis = false;

    struct Pick {
        gui::FontFamily const& family;
        /// The family has no italic face for this: slant the glyphs.
        bool synthetic_italic;
    };

    /// The family for italic or upright text at a weight (100 to 900; 600 and
    /// more is bold, a NaN never). Bold comes from the weight axis when the set
    /// has one, else from a bold family; the caller sets the "wght" and
    /// "opsz" axes where the set has them.
    Pick family(bool italic, float weight) const;
};

} // namespace wendle_ui::fonts
