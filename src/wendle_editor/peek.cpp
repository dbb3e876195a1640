/*
 * Runs the card that comes up under a resting pointer, one step per frame. show_peek asks
 * peek_target what the pointer is on, keeps the answer in the editor's `peek`, and once the waits
 * are over has peek_card lay the card out and peek_body paint it in a foreground area. The layout
 * is made anew on each frame that shows the card; only a footnote's parsed text is kept between
 * frames. A press on the card ends the peek and either hands out the link or moves the caret.
 */
#include "wendle_editor/peek.hpp"

#include <algorithm>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/markers.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using gui::Pos2;
using gui::Rect;

namespace {

    bool blank(std::string_view line)
    {
        return line.find_first_not_of(" \t") == std::string_view::npos;
    }

    // The result is a view into `s` and must not outlive it. Nothing but blanks gives an empty
    // view.
    std::string_view trimmed(std::string_view s)
    {
        std::size_t const a = s.find_first_not_of(" \t\r");
        if (a == std::string_view::npos)
            return {};
        std::size_t const b = s.find_last_not_of(" \t\r");
        // Both ends are inclusive: "  ab " has a = 2 and b = 3, so the length is 2.
        return s.substr(a, b - a + 1);
    }

    /// Whether a line after a definition starts a block of its own.
    bool ends_footnote(std::string_view line)
    {
        // Only the line's first characters are tested, so a marker behind even one space isn't
        // seen by this loop.
        for (std::string_view start : { "[^", "#", ">", "|", "~", "`" }) {
            if (line.starts_with(start))
                return true;
        }
        return md::list_prefix(line).has_value();
    }

} // namespace

std::string footnote_text(rope::Rope const& text, std::size_t line)
{
    std::size_t const count = text.len_lines();
    if (line >= count)
        return {};
    std::string const first = text.line_text(line);
    // "[^a]: One" has "]:" at 3, so the text starts at 5 and trims to "One". Without "]:" the
    // first line adds nothing.
    std::size_t const colon = first.find("]:");
    std::string out(
        trimmed(colon == std::string::npos ? std::string_view() : std::string_view(first).substr(colon + 2)));
    // A blank line has two effects: paragraph_break, set only once there is text, picks the
    // joiner, while after_blank asks for an indent on the next line.
    bool paragraph_break = false;
    bool after_blank = false;
    for (std::size_t i = line + 1; i < count; ++i) {
        std::string const next = text.line_text(i);
        if (blank(next)) {
            paragraph_break = paragraph_break || !out.empty();
            after_blank = true;
            continue;
        }
        // An indented line always belongs to the footnote. An unindented one does only right under
        // a line of text, and when it opens no block.
        bool const indented = next.starts_with("    ") || next.starts_with('\t');
        if (!indented && (after_blank || ends_footnote(next)))
            break;
        std::string_view const part = trimmed(next);
        // "[^a]: One", "two", a blank line, "    three" and "four" give "One two", a blank line,
        // then "three four".
        if (!out.empty())
            out += paragraph_break ? "\n\n" : " ";
        out += part;
        paragraph_break = false;
        after_blank = false;
    }
    return out;
}

std::string missing_footnote(std::string_view label)
{
    return "There's no [^" + std::string(label) + "]: under the note to say what this is";
}

Pos2 peek_place(Pos2 rest, gui::Vec2 size, Rect content)
{
    // In content 1000 wide, a 460 wide card for a rest at x = 900 gets min(876, 532) = 532. The
    // left bound is applied last, so a card too wide for the content overhangs on the right.
    float const x = std::max(std::min(rest.x - 24.0f, content.max.x - 8.0f - size.x), content.min.x + 8.0f);
    float y = rest.y + 20.0f;
    if (y + size.y > content.max.y - 8.0f)
        y = rest.y - 20.0f - size.y;
    return { x, y };
}

bool peek_body(gui::ui::Ui& ui, gui::Vec2 size, wendle_ui::theme::Theme const& theme, layout::LineLayout const& block)
{
    Rect const card = Rect::from_min_size(ui.max_rect().min, size);
    // The whole card is one click target; what is painted inside it takes no presses of its own
    // here.
    gui::Response const response = ui.interact(card, ui.make_id("card"), gui::Sense::click_only());
    gui::Painter painter = ui.painter();
    gui::CornerRadius const radius = gui::CornerRadius::same(9.0f);
    painter.shadow(card, radius, theme.shadow_for(1));
    // The card's face is see-through: an opaque ground keeps the text or
    // picture beneath from showing through it.
    painter.rect_filled(card, radius, wendle_ui::theme::opaque(theme.code_bg));
    paint_embed(painter, block, theme, card.min.x, card.min.y);
    if (response.hovered)
        ui.ctx().set_cursor_icon(gui::output::CursorIcon::PointingHand);
    return response.clicked();
}

std::optional<std::pair<Peek::Kind, std::string>> Editor::peek_target(
    gui::context::Context& ctx, gui::Rect rect, TextColumn const& column, EditorEnv const& env, bool text_hovered) const
{
    std::optional<Pos2> const p = ctx.input().pointer.latest_pos;
    // Finding nothing doesn't close a shown card at once: show_peek takes it as the pointer
    // leaving and lets the card linger.
    if (env.read_only || !p || !rect.contains(*p) || !text_hovered || slash_menu || link_menu || drag)
        return std::nullopt;
    if (visible.empty())
        return std::nullopt;
    std::size_t const at = pos_at(visible, column.left, *p);
    if (std::optional<md::Target> const link = link_at_pos(at)) {
        if (link->kind == md::Target::Kind::Note)
            return std::pair { Peek::Kind::Link, link->text };
        // A web address peeks nothing, not even a footnote beside it.
        return std::nullopt;
    }
    if (auto const footnote = footnote_at(at); footnote && footnote->second)
        return std::pair { Peek::Kind::Footnote, footnote->first };
    return std::nullopt;
}

std::optional<layout::EmbedBlock> Editor::peek_card(layout::Layouter const& lay, EditorEnv const& env)
{
    // The card lays out another document's lines: they get caches of their
    // own, or the note's code, diagram and table lists would take them in.
    layout::Layouter inner = lay;
    inner.width = PEEK_WIDTH;
    inner.code = std::make_shared<std::vector<highlight::CodeBlock>>();
    inner.blocks = std::make_shared<std::vector<layout::DiagramBlock>>();
    inner.tables = std::make_shared<layout::TableCache>();
    if (peek->kind == Peek::Kind::Link) {
        // Put in embed form, the target goes through the embed parsers, with a picture tried
        // before a note.
        std::string const written = "![[" + peek->target + "]]";
        if (std::optional<md::ImageRef> const picture = md::image_ref(written))
            return inner.picture_card(picture->target, 0.0f, 0.0f);
        if (std::optional<md::EmbedRef> const ref = md::embed_ref(written))
            return inner.embed(*ref, 0.0f, 0.0f);
        return std::nullopt;
    }
    if (!peek->doc_built) {
        // Set before the search, so that a missing or blank definition is also settled once per
        // peek and not looked up on every frame.
        peek->doc_built = true;
        auto const def = std::find_if(footnote_defs.begin(), footnote_defs.end(),
            [&](auto const& d) { return same_footnote(d.first, peek->target); });
        if (def != footnote_defs.end()) {
            std::string const said = footnote_text(document.text(), def->second);
            if (!blank(said)) {
                static md::syntax::SyntaxRegistry const none;
                peek->doc
                    = std::make_shared<embed::Doc const>(embed::Doc::note(said, env.syntaxes ? *env.syntaxes : none));
            }
        }
    }
    // Exactly one of the two gets set: all the parsed lines, or the message.
    std::optional<layout::CardContent> content;
    std::optional<std::string> message;
    if (peek->doc)
        content = layout::CardContent { peek->doc, 0, peek->doc->lines.size(), lay.folder };
    else
        message = missing_footnote(peek->target);
    return inner.card("Footnote " + peek->target, peek->target, "quote", 0.0f, 0.0f, content, std::move(message));
}

void Editor::show_peek(gui::ui::Ui& ui, layout::Layouter const& lay, gui::Rect rect, TextColumn const& column,
    EditorEnv const& env, bool text_hovered, EditorOutput& out)
{
    gui::context::Context& ctx = ui.ctx();
    auto const& in = ctx.input();
    double const now = in.time;
    std::optional<Pos2> const p = in.pointer.latest_pos;

    if (auto found = peek_target(ctx, rect, column, env, text_hovered)) {
        // A peek is known by kind and text, not by place: going straight to another link with the
        // same target carries on the same peek.
        if (peek && peek->kind == found->first && peek->target == found->second) {
            peek->leaving = false;
        } else {
            peek.emplace();
            peek->kind = found->first;
            peek->target = std::move(found->second);
            // The rest is timed from reaching the target. Moving about within it restarts neither
            // the clock nor the place.
            peek->rest_since = now;
            peek->rest_point = *p;
            peek->top_line = top_line;
            peek->top_offset = top_offset;
        }
    } else if (peek && peek->shown && p && peek->card_rect.expand(PEEK_MARGIN).contains(*p)) {
        // The card sits 20 away from the rest point and the margin is 28, so the pointer can cross
        // the gap without losing it.
        peek->leaving = false;
    } else if (peek) {
        if (!peek->leaving) {
            peek->leaving = true;
            peek->left_since = now;
        }
        double const gone = now - peek->left_since;
        if (gone >= PEEK_LINGER) {
            peek.reset();
            return;
        }
        // Left 0.1 s ago, the peek needs a frame in 0.15 s to end it, even if the pointer stays
        // still.
        ctx.request_repaint_after(PEEK_LINGER - gone);
    }
    if (!peek)
        return;
    // A click on the link (which may follow it), or the note scrolled or
    // jumped under the pointer, leaves no card over what is there now. A
    // press on the card itself is the card's.
    bool const on_card = peek->shown && p && peek->card_rect.contains(*p);
    bool const pressed_off = std::ranges::any_of(in.pointer.pressed, [](bool b) { return b; }) && !on_card;
    bool const moved
        = peek->top_line != top_line || peek->top_offset != top_offset || in.smooth_scroll_delta != gui::Vec2 {};
    if (pressed_off || moved) {
        peek->quiet = true;
        // With `shown` off, the card's old place no longer holds the peek, so leaving the target
        // starts the linger.
        peek->shown = false;
        peek->top_line = top_line;
        peek->top_offset = top_offset;
    }
    if (peek->quiet)
        return;

    // The command modifier skips both waits. Otherwise, with the last input 0.4 s ago, the next
    // look comes in 0.6 s; presses and drags count as input too, since they also set last_input.
    if (!in.modifiers.command) {
        double const typed = now - last_input;
        if (typed < PEEK_AFTER_TYPING) {
            ctx.request_repaint_after(PEEK_AFTER_TYPING - typed);
            return;
        }
        double const rested = now - peek->rest_since;
        if (rested < PEEK_REST) {
            ctx.request_repaint_after(PEEK_REST - rested);
            return;
        }
    }

    std::optional<layout::EmbedBlock> card = peek_card(lay, env);
    if (!card)
        return;
    gui::Vec2 const size { card->width, card->height };
    // The bounds are the screen's, not the editor's, so the card may reach past `rect`.
    Pos2 const at = peek_place(peek->rest_point, size, ctx.screen_rect());
    layout::LineLayout holder;
    holder.embed = std::move(card);
    gui::Id const area_id = gui::id::child(gui::Id { id }, "peek");
    bool pressed = false;
    gui::Area area(area_id);
    // peek_place has settled the position, so the area must not shift it again.
    area.order(gui::Order::Foreground).fixed_pos(at).size(size).constrain(false);
    gui::AreaResponse const shown = area.show(ctx, [&](gui::Painter&, Rect r) {
        gui::ui::Ui inside(ctx, area.layer_id(), area_id, r);
        pressed = peek_body(inside, size, env.theme, holder);
    });
    peek->shown = true;
    // Kept for the next frame, whose tests against the card run before it is placed again.
    peek->card_rect = Rect::from_min_size(shown.rect.min, size);
    if (!pressed)
        return;
    // Taken out first because the target is still needed after the reset.
    Peek const taken = std::move(*peek);
    peek.reset();
    if (taken.kind == Peek::Kind::Link) {
        out.link = { std::uint8_t { 1 }, taken.target };
        return;
    }
    // Without a definition to go to, the press just closes the card.
    if (std::optional<std::size_t> const said = footnote_said_at(taken.target)) {
        document.set_selection(wendle_core::document::Selection::caret(*said));
        reveal_caret = true;
    }
}

} // namespace wendle_editor
