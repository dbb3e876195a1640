// The outline panel's headings of the active note, read again only when the
// tab or its text changed, and the jumps to a heading: a click in the
// outline, or a link naming a heading after "#".

#include <algorithm>

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/outline_steps.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/partial.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_app::app {

namespace md = wendle_core::markdown;
using wendle_ui::outline_panel::Heading;

namespace {

    /// The headings on lines [from, to) of `lines`, the records of the
    /// editor's text, in line order.
    void headings_in(wendle_editor::Editor const& editor, md::RecordsView lines, std::size_t from, std::size_t to,
        std::vector<Heading>& out)
    {
        rope::Rope const& text = editor.document.text();
        to = std::min({ to, lines.size(), text.len_lines() });
        for (std::size_t line = from; line < to; ++line) {
            md::LineInfo const& info = lines[line];
            if (info.kind != md::LineKind::Heading)
                continue;
            out.push_back({ heading_words(wendle_core::motion::line_text(text, line)), info.level, line });
        }
    }

    std::vector<Heading> read_headings(wendle_editor::Editor const& editor)
    {
        wendle_core::document::Document const& doc = editor.document;
        // The editor parses the note it draws; a tab not drawn since its last
        // edit is parsed here.
        std::vector<md::LineInfo> own;
        md::RecordsView lines = editor.lines;
        if (editor.parsed_edit != doc.edits()) {
            static md::syntax::SyntaxRegistry const none;
            own = md::parse::parse_with(doc.text().to_string(), none);
            lines = own;
        }
        std::vector<Heading> headings;
        headings_in(editor, lines, 0, lines.size(), headings);
        return headings;
    }

    /// Brings `headings`, read at the parse the editor's records `changed`
    /// since, up to date: the headings of the lines made again are read
    /// again, and those below them move with the line count, so an edit
    /// costs what it touched, not what the note holds.
    void splice_headings(
        LastRead::Outline& outline, wendle_editor::Editor const& editor, md::partial::EditedLines const& changed)
    {
        std::vector<Heading>& headings = outline.headings;
        auto const from = std::ranges::lower_bound(headings, changed.first, {}, &Heading::line);
        auto const to = std::lower_bound(from, headings.end(), changed.old_end,
            [](Heading const& heading, std::size_t line) { return heading.line < line; });
        if (changed.new_end != changed.old_end) {
            for (auto below = to; below != headings.end(); ++below)
                below->line = below->line - changed.old_end + changed.new_end;
        }
        std::vector<Heading> fresh;
        headings_in(editor, editor.lines, changed.first, changed.new_end, fresh);
        if (fresh.empty() && from == to)
            return;
        outline.count({ from, to }, false);
        outline.count(fresh, true);
        auto const at = headings.erase(from, to);
        headings.insert(at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    }

} // namespace

void LastRead::Outline::count(std::span<Heading const> some, bool in)
{
    for (Heading const& heading : some) {
        if (in)
            ++levels[heading.level];
        else
            --levels[heading.level];
    }
}

std::uint8_t LastRead::Outline::shallowest() const
{
    auto const least = std::ranges::find_if(levels, [](std::uint32_t n) { return n > 0; });
    return least == levels.end() ? 255 : static_cast<std::uint8_t>(least - levels.begin());
}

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
        std::optional<md::partial::EditedLines> const changed
            = kept && kept->tab == tab.id ? editor.records_since(kept->edits) : std::nullopt;
        if (changed) {
            splice_headings(*kept, editor, *changed);
            kept->edits = edits;
            ++m_last_read.builds.headings_spliced;
        } else {
            kept = LastRead::Outline { tab.id, edits, read_headings(editor) };
            kept->count(kept->headings, true);
            ++m_last_read.builds.headings;
        }
        // While a long note's whole parse is made behind the window, the
        // headings are those of the lines at its top: read again each frame
        // until the rest are in.
        if (editor.parse_pending())
            kept->edits = ~std::uint64_t { 0 };
    }
    std::size_t const caret_line = editor.caret_position().first;
    std::optional<std::size_t> const current = current_heading(kept->headings, caret_line > 0 ? caret_line - 1 : 0);
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    std::optional<std::size_t> const clicked
        = wendle_ui::outline_panel::show(ui, rect, kit, kept->headings, current, kept->shallowest());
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
