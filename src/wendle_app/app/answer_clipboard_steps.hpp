#pragma once

// Reading the clipboard off the frame for a script's question
// (app/answer_clipboard.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::AnswerClipboardSteps {
    /// Reads the clipboard through the desk on a thread of its own and hands
    /// `then` what it read there; false when no thread could start
    /// (app/answer_clipboard.cpp).
    static bool read_clipboard_aside(WendleApp const& app, std::function<void(ClipboardText)> then);
    /// What the frame reads the clipboard with when a worker asks; none
    /// leaves every question to time out. For tests, whose headless window
    /// has no clipboard of its own.
    static void read_with(WendleApp& app, ClipboardText (*reader)()) { app.m_read_clipboard_text = reader; }
};
using AnswerClipboardSteps = Steps::AnswerClipboardSteps;

} // namespace wendle_app::app
