// Typing on the board: a text card written in place through its own note
// editor, whose changes land in the board as one undo step per writing run,
// and the one-line box that edits a group's or connection's label.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/text_edit.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/card_env.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::board {

using wendle_core::board::Edge;
using wendle_core::board::Merge;
using wendle_core::board::Node;
namespace kind = wendle_core::board::kind;

namespace {

    // Below this the text being written can't be read as it is typed.
    constexpr float LEAST_WRITING_FONT = 9.0f;
    constexpr float WRITING_RING = 2.0f;
    // Focus moving away in the first frames is the toolkit settling a click,
    // not the user leaving.
    constexpr std::uint32_t SETTLING_FRAMES = 2;

    // A press of `key` with no modifier, taken from this frame's input.
    bool take_bare_key(gui::Context& ctx, gui::Key key, bool& keyboard_click)
    {
        if (gui::consume_key(ctx, gui::Modifiers {}, key))
            return true;
        // The press that reached the focused board as a click.
        if (key == gui::Key::Enter && keyboard_click) {
            keyboard_click = false;
            return true;
        }
        return false;
    }

} // namespace

LabelBox label_box(float zoom)
{
    float const zc = std::max(zoom, 0.6f);
    float const width = std::round(240.0f * std::min(zc, 1.4f));
    float const font = std::round(14.0f * std::min(zc, 1.6f));
    return LabelBox { width, font, 1.9f * font };
}

void BoardView::paint_writing(gui::ui::Ui& ui, BoardContext const& context, BoardOutput& out)
{
    if (!writing)
        return;
    gui::Context& ctx = ui.ctx();
    Node const* node = card(*writing);
    auto const* text = node ? std::get_if<kind::Text>(&node->kind) : nullptr;
    if (!text)
        return;
    Rect const screen = camera.card_rect(rect, node->x, node->y, node->width, node->height);
    if (!(screen.min.is_finite() && screen.max.is_finite()))
        return;
    std::string const id = node->id;
    Rect const content = screen.shrink(1.0f);
    CardView& view = card_view(cards, m_id, id, text_hash(text->text), text->text, ctx.input().time);
    Editor& editor = *view.editor;
    // Written, the editor changes in ways its kept picture can't know.
    view.painted.forget();
    if (writing_frames == 0) {
        editor.document.set_selection(wendle_core::document::Selection::caret(editor.document.len_chars()));
        view.kept_edits = editor.document.edits();
    }
    if (writing_frames < SETTLING_FRAMES && !editor.has_focus(ctx))
        editor.focus(ctx);
    // The key that started writing is in this frame's input: the editor
    // takes the keyboard from the next frame on.
    bool const first_frame = writing_frames == 0;
    ++writing_frames;
    // The editor's menus close on Escape themselves; only a bare Escape ends writing.
    if (!editor.slash_menu && !editor.link_menu && gui::consume_key(ctx, gui::Modifiers {}, gui::Key::Escape)) {
        writing.reset();
        focus(ctx);
        return;
    }

    float const z = camera.zoom;
    gui::Painter painter = ui.painter();
    painter.rect_stroke(screen, gui::CornerRadius::same(card_radius(z)),
        gui::Stroke { WRITING_RING, context.theme.accent }, gui::StrokeKind::Outside);

    std::optional<std::filesystem::path> const folder
        = context.board_folder ? std::optional(*context.board_folder) : std::nullopt;
    EditorEnv const env = card_env(context, folder, std::max(card_text_zoom(z) * context.font_size, LEAST_WRITING_FONT),
        true, context.keys_allowed && !first_frame);
    gui::ui::Ui area = ui.child(content);
    area.set_clip_rect(ui.clip_rect().intersect(content));
    EditorOutput shown = editor.show(area, content, env);
    if (shown.link)
        out.link = std::move(shown.link);
    for (std::string& command : shown.commands)
        out.commands.push_back(std::move(command));

    bool const stop = writing_frames > SETTLING_FRAMES && !editor.has_focus(ctx);
    std::uint64_t const edits = editor.document.edits();
    if (edits != view.kept_edits) {
        view.kept_edits = edits;
        std::string typed = editor.document.text().to_string();
        // Keyed by what was typed, the cache keeps this editor and its caret
        // rather than building one from the changed card.
        view.hash = text_hash(typed);
        if (Node* changed = m_doc
                                ->change(writing_merged ? Merge::Yes : Merge::No,
                                    wendle_core::board::Touched::of_card(std::string(id)))
                                .node_mut(id)) {
            if (auto* written = std::get_if<kind::Text>(&changed->kind))
                written->text = std::move(typed);
        }
        writing_merged = true;
    }
    if (stop)
        writing.reset();
}

void BoardView::show_label(gui::ui::Ui& ui, BoardContext const& context)
{
    if (!label)
        return;
    gui::Context& ctx = ui.ctx();
    LabelBox const size = label_box(camera.zoom);
    Rect box = Rect::nothing();
    if (label->target.kind == LabelTarget::Kind::Group) {
        Node const* group = card(label->target.id);
        if (group && std::holds_alternative<kind::Group>(group->kind)) {
            Rect const screen = camera.card_rect(rect, group->x, group->y, group->width, group->height);
            box = Rect::from_min_size({ screen.min.x, screen.min.y - size.height - 4.0f }, { size.width, size.height });
        }
    } else if (Edge const* found = edge(label->target.id)) {
        Edge const shown = *found;
        if (std::optional<EdgePath> const route = path(rect, shown); route && !route->points.empty())
            box = Rect::from_center_size(
                geom::halfway_along(route->points, geom::path_length(route->points)), { size.width, size.height });
    }
    if (!(box.width() > 0.0f && box.height() > 0.0f) || !box.min.is_finite() || !box.max.is_finite()) {
        label.reset();
        return;
    }
    // Taken before the field runs, so Enter never reaches it.
    bool const escape = take_bare_key(ctx, gui::Key::Escape, m_keyboard_click);
    bool const enter = take_bare_key(ctx, gui::Key::Enter, m_keyboard_click);

    wendle_ui::theme::Theme const& theme = context.theme;
    ui.painter().rect(
        box, gui::CornerRadius::same(6.0f), theme.bg, gui::Stroke { 1.5f, theme.accent }, gui::StrokeKind::Outside);
    float const zc = std::max(camera.zoom, 0.6f);
    Rect const field = Rect::from_center_size(
        box.center(), { size.width - 20.0f * std::min(zc, 1.0f), std::ceil(1.35f * size.font) });
    gui::Id const field_id = gui::id::child(m_id, "label");
    wendle_ui::fonts::FontSet::Pick const pick = context.fonts.family(false, 500.0f);
    gui::TextFormat format;
    format.font_id = { size.font, pick.family };
    format.weight = 500.0f;
    if (context.fonts.has_size_axis)
        format.optical_size = size.font;
    format.color = theme.text;
    auto const caret_at_end = [&] {
        gui::text_edit::State state = gui::text_edit::State::load(ctx, field_id).value_or(gui::text_edit::State {});
        state.selection = gui::text_edit::Selection::at(wendle_shared::utf8::count_chars(label->text));
        state.store(ctx, field_id);
    };
    if (label->frames < SETTLING_FRAMES && !gui::has_focus(ctx, field_id)) {
        gui::request_focus(ctx, field_id);
        caret_at_end();
    }
    ++label->frames;
    // The field selects everything when it gains the focus; the label goes
    // on after what it holds.
    if (gui::TextEdit(label->text, field_id).format(format).show(ui, field).response.gained_focus)
        caret_at_end();

    if (escape) {
        label.reset();
        focus(ctx);
    } else if (enter) {
        commit_label();
        focus(ctx);
    } else if (label->frames > SETTLING_FRAMES && !gui::has_focus(ctx, field_id)) {
        commit_label();
    }
}

void BoardView::write_in_card(std::string_view text)
{
    if (!writing)
        return;
    auto const view = cards.find(*writing);
    if (view == cards.end() || !view->second.editor)
        return;
    view->second.editor->document.insert_block(text);
}

bool BoardView::writing_has_focus(gui::context::Context& ctx) const
{
    if (!writing)
        return false;
    auto const view = cards.find(*writing);
    return view != cards.end() && view->second.editor && view->second.editor->has_focus(ctx);
}

} // namespace wendle_editor::board
