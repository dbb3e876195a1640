#pragma once

// Whether a code tab's colouring has come back from the highlighting
// thread, for what waits to show it (the window checks shoot a code tab only
// once it is coloured).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include <algorithm>

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/highlight/highlighter.hpp"

namespace wendle_app::app {

struct Steps::HighlightSteps {
    /// Whether the highlighter holds a finished colouring of the code file
    /// `tab` shows that colours something; never asks for one.
    static bool coloured(WendleApp& app, Tab const& tab)
    {
        if (!app.m_highlighter || !tab.editor || !tab.editor->code_blocks || tab.editor->code_blocks->empty())
            return false;
        wendle_ui::theme::SharedLineSpans const lines = app.m_highlighter->ready(tab.editor->code_blocks->front().key);
        return lines && std::ranges::any_of(*lines, [](auto const& line) { return !line.empty(); });
    }
};
using HighlightSteps = Steps::HighlightSteps;

} // namespace wendle_app::app
