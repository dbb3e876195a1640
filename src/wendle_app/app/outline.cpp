// The outline panel's headings of the active note, read again only when the
// tab or its text changed, and the jumps to a heading: a click in the
// outline, or a link naming a heading after "#".

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/outline_steps.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_app::app {

namespace md = wendle_core::markdown;
using wendle_ui::outline_panel::Heading;

namespace {

    std::vector<Heading> read_headings(wendle_editor::Editor const& editor)
    {
        wendle_core::document::Document const& doc = editor.document;
        // The editor parses the note it draws; a tab not drawn since its last
        // edit is parsed here.
        std::vector<md::LineInfo> own;
        std::vector<md::LineInfo> const* lines = &editor.lines;
        if (editor.parsed_edit != doc.edits()) {
            static md::syntax::SyntaxRegistry const none;
            own = md::parse::parse_with(doc.text().to_string(), none);
            lines = &own;
        }
        std::vector<Heading> headings;
        std::size_t const count = std::min(lines->size(), doc.text().len_lines());
        for (std::size_t line = 0; line < count; ++line) {
            md::LineInfo const& info = (*lines)[line];
            if (info.kind != md::LineKind::Heading)
                continue;
            headings.push_back({ heading_words(wendle_core::motion::line_text(doc.text(), line)), info.level, line });
        }
        return headings;
    }

} // namespace

/// The outline panel of the note tab at `index` over `rect`.
void WendleApp::outline_panel(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect)
{
    if (index >= m_tabs.notes.size() || !m_tabs.notes[index].editor)
        return;
    Tab const& tab = m_tabs.notes[index];
    wendle_editor::Editor const& editor = *tab.editor;
    std::uint64_t const edits = editor.document.edits();
    std::optional<LastRead::Outline>& kept = m_last_read.outline;
    if (!kept || kept->tab != tab.id || kept->edits != edits) {
        kept = LastRead::Outline { tab.id, edits, read_headings(editor) };
        ++m_last_read.builds.headings;
    }
    std::size_t const caret_line = editor.caret_position().first;
    std::optional<std::size_t> const current = current_heading(kept->headings, caret_line > 0 ? caret_line - 1 : 0);
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    std::optional<std::size_t> const clicked = wendle_ui::outline_panel::show(ui, rect, kit, kept->headings, current);
    if (clicked)
        OutlineSteps::place_caret_on_line(*this, index, *clicked);
}

void OutlineSteps::place_caret_on_line(WendleApp& app, std::size_t index, std::size_t line)
{
    if (index >= app.m_tabs.notes.size() || !app.m_tabs.notes[index].editor)
        return;
    wendle_editor::Editor& editor = *app.m_tabs.notes[index].editor;
    rope::Rope const& text = editor.document.text();
    std::size_t const at = line < text.len_lines() ? wendle_core::motion::line_start(text, line) : text.len_chars();
    editor.document.set_selection(wendle_core::document::Selection::caret(std::min(at, text.len_chars())));
    editor.reveal_caret = true;
    editor.reveal_top = true;
    app.m_typing.focus_editor = true;
}

/// Puts the caret on the heading a link's "#" part names in the note tab
/// at `index`, or says there is none.
void WendleApp::go_to_heading(std::size_t index, std::string_view name, double now)
{
    if (index >= m_tabs.notes.size() || !m_tabs.notes[index].editor)
        return;
    Tab const& tab = m_tabs.notes[index];
    if (std::optional<std::size_t> const line = heading_named(tab.editor->document.text().to_string(), name)) {
        OutlineSteps::place_caret_on_line(*this, index, *line);
        return;
    }
    std::string const& title = tab.custom_title ? *tab.custom_title : tab.title ? *tab.title : tab.name;
    flash("\u201c" + title + "\u201d has no heading \u201c" + std::string(name) + "\u201d", now);
}

} // namespace wendle_app::app
