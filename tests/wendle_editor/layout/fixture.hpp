#pragma once
// One frame's services for laying out note lines in tests and tools.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/context.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout::testing {

/// A note parsed the way the editor parses it.
struct Note {
    explicit Note(std::string_view text)
        : rope(text)
        , lines(wendle_core::markdown::parse::parse_with(text, wendle_core::markdown::syntax::SyntaxRegistry {}))
    {
    }
    rope::Rope rope;
    std::vector<wendle_core::markdown::LineInfo> lines;
};

struct Frame {
    explicit Frame(bool dark = true)
        : theme(dark ? wendle_ui::theme::Theme::dark() : wendle_ui::theme::Theme::light())
    {
        // Weights go through as given, as with a variable body font.
        fonts.has_weight_axis = true;
    }

    Layouter layouter(float scale = 1.0f, float width = 600.0f)
    {
        return Layouter { .ctx = ctx,
            .theme = theme,
            .fonts = fonts,
            .images = images,
            .width = width,
            .scale = scale,
            .top_inset = 44.0f };
    }

    gui::context::Context ctx;
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    /// Uploads what it decodes into `ctx`, so tests reach every state.
    wendle_ui::images::Images images { ctx };
};

} // namespace wendle_editor::layout::testing
