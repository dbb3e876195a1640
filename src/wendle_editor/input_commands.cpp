// The commands and menus that keys reach. The editor carries out here only
// what needs nothing beyond the document and the caret motions; every other
// id goes to the application unchanged, so no shortcut is ever lost.

#include <algorithm>

#include "wendle_editor/editor.hpp"

namespace wendle_editor {

using wendle_core::document::LineDirection;
using wendle_core::document::Selection;

namespace {

    bool is_formatting(std::string_view id)
    {
        static constexpr std::string_view FORMATTING[] = { "bold", "italic", "strikethrough", "highlight",
            "inline_code", "heading_1", "heading_2", "heading_3", "heading_4", "heading_5", "heading_6", "bullet_list",
            "numbered_list", "quote", "toggle_task", "link" };
        return std::find(std::begin(FORMATTING), std::end(FORMATTING), id) != std::end(FORMATTING);
    }

    /// Carries out an editor command on the document; false when it is not one
    /// this editor runs by itself.
    bool run_on_document(Editor& e, layout::Layouter const& lay, std::string_view id)
    {
        wendle_core::document::Document& doc = e.document;
        // Markdown formatting means nothing in a code file.
        if (e.code_lang && is_formatting(id))
            return true;
        if (id == "undo")
            return doc.undo(), true;
        if (id == "redo")
            return doc.redo(), true;
        if (id == "duplicate_line")
            return doc.duplicate_lines(), true;
        if (id == "move_line_up" || id == "move_line_down")
            return doc.move_lines(id == "move_line_up" ? LineDirection::Up : LineDirection::Down), true;
        if (id == "delete_line")
            return doc.delete_lines(), true;
        if (id == "bold" || id == "italic" || id == "strikethrough" || id == "highlight" || id == "inline_code") {
            std::string_view const marker = id == "bold" ? "**"
                : id == "italic"                         ? "*"
                : id == "strikethrough"                  ? "~~"
                : id == "highlight"                      ? "=="
                                                         : "`";
            doc.toggle_wrap(marker);
            return true;
        }
        if (id.starts_with("heading_") && id.size() == 9 && id[8] >= '1' && id[8] <= '6')
            return doc.toggle_heading(static_cast<std::uint8_t>(id[8] - '0')), true;
        if (id == "bullet_list" || id == "quote")
            return doc.toggle_line_prefix(id == "quote" ? "> " : "- "), true;
        if (id == "numbered_list")
            return doc.toggle_numbered(), true;
        if (id == "toggle_task")
            return doc.toggle_task(), true;
        if (id == "link")
            return doc.insert_link(), true;
        if (id == "select_all")
            return doc.select_all(), true;
        if (id == "select_line")
            return e.select_full_lines(), true;
        if (id == "select_next_occurrence")
            return doc.select_next_occurrence(), true;
        if (id == "add_cursor_above" || id == "add_cursor_below")
            return e.add_cursor_vertical(lay, id == "add_cursor_above"), true;
        return false;
    }

} // namespace

void Editor::run_id(
    layout::Layouter const& lay, std::string_view id, std::vector<wendle_ui::commands::CommandSpec> const&)
{
    if (id == "find_in_note" || id == "replace_in_note") {
        m_find_command_ran = true;
        (void)open_find();
        if (id == "replace_in_note") {
            find->replace_shown = true;
            if (!find->query.empty())
                find->focus = wendle_editor::find::Focus::ReplaceField;
        }
        return;
    }
    if (run_on_document(*this, lay, id))
        return;
    app_commands.emplace_back(id);
}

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
