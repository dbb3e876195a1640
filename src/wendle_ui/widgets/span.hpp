#pragma once
// A run of styled text: what the kit lays out wherever one text mixes looks
// (markdown lines, log messages, card lines).

#include <string_view>

#include "gui/color.hpp"

namespace wendle_ui::widgets {

struct Span {
    std::string_view text;
    gui::Color32 color;
    /// 100 to 900.
    float weight = 420.0f;
    /// A fill behind the run; transparent for none.
    gui::Color32 background = gui::Color32::TRANSPARENT;
    bool strike = false;
    bool italic = false;
    /// Monospace.
    bool code = false;
};

} // namespace wendle_ui::widgets
