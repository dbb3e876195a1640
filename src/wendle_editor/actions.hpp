#pragma once
// What the application asks of an editor from outside its text: menus, the
// palette and shortcuts queue these, and the editor carries them out in its
// next frame, between pointer and keyboard input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "wendle_editor/table/ops.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_editor {

namespace action {
    /// Copies or cuts the selection as the clipboard keys would.
    struct Copy {
        bool operator==(Copy const&) const = default;
    };
    struct Cut {
        bool operator==(Cut const&) const = default;
    };
    /// Asks the window for the clipboard's text, which comes back as a paste
    /// event in a later frame.
    struct Paste {
        bool operator==(Paste const&) const = default;
    };
    struct Command {
        wendle_ui::keymap::Command command {};
        bool operator==(Command const&) const = default;
    };
    /// A command's snippet, date and time marks not yet filled.
    struct Snippet {
        std::string text;
        bool block = false;
        bool operator==(Snippet const&) const = default;
    };
    struct Table {
        table::CellPos cell;
        table::TableOp op;
        bool operator==(Table const&) const = default;
    };
    /// Chars [start, end) become `replacement`, but only while they still
    /// read `expected`: the note may have changed since the menu opened.
    struct Replace {
        std::string expected;
        std::string replacement;
        std::size_t start = 0;
        std::size_t end = 0;
        bool operator==(Replace const&) const = default;
    };
    /// Puts back the selections of the last context press.
    struct Restore {
        bool operator==(Restore const&) const = default;
    };
} // namespace action

using EditorAction = std::variant<action::Copy, action::Cut, action::Paste, action::Command, action::Snippet,
    action::Table, action::Replace, action::Restore>;

} // namespace wendle_editor
