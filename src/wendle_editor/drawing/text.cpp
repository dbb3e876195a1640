// Text written in place: a Text click places an element and opens a field
// over it, a double click opens a text or a shape's label, and committing
// puts the typed text into the element sized to it, or removes the element
// when nothing but blanks was typed. Placing or opening to committing is one
// undo step, and none when nothing changed.

#include <algorithm>
#include <cmath>

#include "gui/galley.hpp"
#include "gui/interact.hpp"
#include "gui/text_edit.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_ui/fonts.hpp"

namespace wendle_editor::drawing {

using wendle_core::excalidraw::Kind;

namespace {

    constexpr float TEXT_LINE = 1.25f;
    constexpr float FIELD_LINE = 1.4f;
    constexpr float LEAST_FIELD_WIDTH = 80.0f;
    constexpr std::uint32_t MONOSPACE_FAMILY = 3;

    // Lines as a reader of the text counts them: a last line break ends the
    // last line rather than starting one.
    std::size_t line_count(std::string_view text)
    {
        if (text.empty())
            return 0;
        std::size_t lines = static_cast<std::size_t>(std::ranges::count(text, '\n'));
        if (!text.ends_with('\n'))
            ++lines;
        return lines;
    }

    bool blank(std::string_view text)
    {
        return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    }

    gui::FontFamily family_of(Element const& element, gui::FontFamily const& text)
    {
        return element.font_family == MONOSPACE_FAMILY ? gui::FontFamily::monospace() : text;
    }

    void caret_at_end(gui::Context& ctx, gui::Id field, std::string const& text)
    {
        gui::text_edit::State state = gui::text_edit::State::load(ctx, field).value_or(gui::text_edit::State {});
        state.selection = gui::text_edit::Selection::at(gui::text_edit::char_count(text));
        state.store(ctx, field);
    }

} // namespace

void DrawingView::place_text(gui::ui::Ui& ui, Pos2 at, DrawingOutput& out)
{
    commit_text(ui, out);
    Element element = styled(Element::create(Kind::Text, at.x, at.y, 10.0f, style.font_size * TEXT_LINE));
    remember();
    std::string id = element.id;
    drawing.elements.push_back(std::move(element));
    writing = Writing { std::move(id), {} };
    m_field_focused = false;
}

void DrawingView::open_text(gui::ui::Ui& ui, std::size_t index, DrawingOutput& out)
{
    if (index >= drawing.elements.size())
        return;
    std::string const id = drawing.elements[index].id;
    commit_text(ui, out);
    Element const* element = find(id);
    if (!element)
        return;
    remember();
    selected.clear();
    writing = Writing { element->id, element->text };
    m_field_focused = false;
    caret_at_end(ui.ctx(), gui::id::child(m_id, "writing"), element->text);
}

void DrawingView::text_field(
    gui::ui::Ui& ui, Rect const& rect, wendle_ui::fonts::FontSet const& fonts, bool dark, DrawingOutput& out)
{
    // Whether the field held the keyboard at the end of the last frame: one
    // that did and holds it no more was just left, and that commits.
    bool const had = std::exchange(m_field_focused, false);
    if (!writing)
        return;
    Element const* element = find(writing->id);
    if (!element) {
        writing.reset();
        return;
    }
    gui::Context& ctx = ui.ctx();
    m_text_family = fonts.family(false, 400.0f).family;
    float const size = font_points(ctx, element->font_size * zoom);
    gui::Color32 const color = color_of(element->stroke_color, dark);
    std::size_t lines = std::max<std::size_t>(line_count(writing->text), 1);
    if (writing->text.ends_with('\n'))
        ++lines;
    Pos2 const at = to_screen(rect.min, { element->x, element->y });
    Rect const field = Rect::from_min_size(
        at, { std::max(rect.max.x - at.x - 20.0f, LEAST_FIELD_WIDTH), size * FIELD_LINE * static_cast<float>(lines) });
    gui::Id const field_id = gui::id::child(m_id, "writing");
    if (!gui::has_focus(ctx, field_id) && !had) {
        gui::request_focus(ctx, field_id);
        caret_at_end(ctx, field_id, writing->text);
    }
    gui::TextFormat format;
    format.font_id = { size, family_of(*element, m_text_family) };
    format.color = color;
    gui::text_edit::Output const shown
        = gui::TextEdit(writing->text, field_id).format(format).multiline(true).show(ui, field);
    // The field selects everything when it gains the focus; writing goes on
    // after what the text holds.
    if (shown.response.gained_focus)
        caret_at_end(ctx, field_id, writing->text);
    bool const escape = shown.exit == gui::text_edit::Exit::Escape;
    bool const focused = gui::has_focus(ctx, field_id);
    m_field_focused = focused;
    if (escape || shown.response.lost_focus || (had && !focused)) {
        commit_text(ui, out);
        // Nothing else gives the keyboard back after Escape: the view takes
        // it, so the tool keys work at once.
        if (escape)
            focus(ctx);
    }
}

void DrawingView::commit_text(gui::ui::Ui& ui, DrawingOutput& out)
{
    std::optional<Writing> const written = std::exchange(writing, std::nullopt);
    if (!written)
        return;
    Element* element = find(written->id);
    if (!element)
        return;
    if (blank(written->text)) {
        std::string const ids[] = { written->id };
        drawing.remove(ids);
    } else if (written->text != element->text) {
        gui::Context& ctx = ui.ctx();
        float const s = font_points(ctx, element->font_size);
        gui::galley::LayoutJob job;
        job.wrap.max_width = std::numeric_limits<float>::infinity();
        gui::TextFormat format;
        format.font_id = { s, family_of(*element, m_text_family) };
        job.append(written->text, 0.0f, format);
        auto const galley = ctx.layout_job(std::move(job));
        float const k = element->font_size / s;
        float const lines = static_cast<float>(std::max<std::size_t>(line_count(written->text), 1));
        element->set_text(written->text);
        element->width = std::max(galley->size().x * k, 4.0f);
        element->height = std::max(element->font_size * TEXT_LINE * lines, galley->size().y * k);
        element->touched(now_millis());
        drawing.place_labels();
    }
    if (!undo.empty() && drawing.to_json() == undo.back()) {
        drop_snapshot();
        return;
    }
    if (Element const* kept = find(written->id)) {
        std::string chosen = kept->id;
        if (kept->container_id && find(*kept->container_id))
            chosen = *kept->container_id;
        selected = { std::move(chosen) };
        tool = Tool::Select;
    }
    changed(out);
}

} // namespace wendle_editor::drawing
