// The menus that keys reach: opening the slash and link menus, and the keys
// an open menu answers.

#include <algorithm>

#include "wendle_editor/editor.hpp"

namespace wendle_editor {

using wendle_core::document::Selection;

void Editor::open_slash()
{
    std::vector<Selection> const& all = document.selections();
    std::size_t const head = all[std::min(document.primary(), all.size() - 1)].head;
    slash_menu = slash::MenuState { .start = head > 0 ? head - 1 : 0 };
    link_menu.reset();
}

void Editor::open_links()
{
    std::vector<Selection> const& all = document.selections();
    if (all.size() != 1 || !all.front().is_caret())
        return;
    std::size_t const head = all.front().head;
    rope::Rope const& text = document.text();
    auto bracket = [&](std::size_t back) { return head >= back && text.char_at(head - back) == U'['; };
    if (!bracket(1) || !bracket(2) || bracket(3))
        return;
    link_menu = slash::MenuState { .start = head };
    slash_menu.reset();
}

// Until the menus draw their lists, Escape is the one key they answer: it
// closes them, and every other key reaches the text.
bool Editor::slash_key(gui::input::KeyEvent const& key)
{
    if (key.key != gui::Key::Escape)
        return false;
    slash_menu.reset();
    return true;
}

bool Editor::link_key(gui::input::KeyEvent const& key)
{
    if (key.key != gui::Key::Escape)
        return false;
    link_menu.reset();
    return true;
}

} // namespace wendle_editor
