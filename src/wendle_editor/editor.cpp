#include "wendle_editor/editor.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/hits.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using wendle_core::document::Selection;

namespace {

    std::size_t digits(std::size_t n)
    {
        std::size_t d = 1;
        while (n >= 10) {
            n /= 10;
            ++d;
        }
        return d;
    }

    /// Times a part of the frame, except in a board card's editor: a board
    /// shows hundreds of them a frame, where reading the clock twice for
    /// each part cost more than the parts of a steady frame, which are the
    /// board's anyway.
    std::optional<wendle_perf::Span> editor_part_span(bool card, wendle_perf::Name name)
    {
        if (card)
            return std::nullopt;
        return std::optional<wendle_perf::Span>(std::in_place, name);
    }

} // namespace

TextColumn text_column(
    gui::Rect rect, float font_size, float line_width, bool card, std::optional<std::size_t> code_lines, bool minimap)
{
    TextColumn c;
    float const k = font_size / 16.0f;
    c.scale = k;
    c.margin = card ? 14.0f * k : 40.0f;
    c.strip = card ? 0.0f : 12.0f;
    c.pad = card ? std::clamp(14.0f * k - 4.0f, 2.0f, 16.0f) : 16.0f;
    c.top_inset = card ? 14.0f * k : 44.0f;
    float const least = card ? 1.0f : 120.0f;
    // Between the text and the minimap.
    constexpr float MINIMAP_GAP = 8.0f;
    if (code_lines) {
        float const gutter
            = static_cast<float>(std::max<std::size_t>(3, digits(*code_lines))) * (0.78f * font_size) * 0.62f;
        c.left = std::round(rect.min.x + 28.0f + gutter);
        c.width = std::max(rect.max.x - c.margin / 2.0f - c.strip - c.left, 120.0f);
    } else {
        c.width = std::max(std::min(rect.width() - 2.0f * c.margin - c.strip, line_width), least);
        // A pane narrower than the least column (a large zoom, a small
        // window) gives up its margins first; the column never runs past
        // the pane, so the text wraps at the pane's width, never cut.
        float const edge = card ? 1.0f : 8.0f;
        c.width = std::max(std::min(c.width, rect.width() - c.strip - 2.0f * edge), 1.0f);
        c.left = std::round(rect.center().x - c.width / 2.0f);
    }
    if (minimap && !card) {
        // The minimap shows while the note scrolls, over whatever lies in its
        // strip: the column keeps a gap to it.
        float const limit = rect.max.x - c.strip - MINIMAP_STRIP - MINIMAP_GAP;
        if (c.left + c.width > limit) {
            // A code file's column stays beside its line numbers.
            if (!code_lines)
                c.left = std::round(std::max(limit - c.width, rect.min.x + c.margin / 2.0f));
            c.width = std::max(std::min(c.width, limit - c.left), least);
        }
    }
    return c;
}

std::string joined_macros(std::string const& global, std::string const& note)
{
    if (global.empty())
        return note;
    if (note.empty())
        return global;
    return global + "\n" + note;
}

gui::Id menu_id(std::uint64_t editor, std::string_view name)
{
    return gui::id::child(gui::Id { editor }, name);
}

bool continued_typing(std::span<gui::Event const> events)
{
    for (gui::Event const& e : events) {
        if (auto const* key = std::get_if<gui::input::KeyEvent>(&e)) {
            if (!key->pressed)
                continue;
            bool const deleting = key->key == gui::Key::Backspace || key->key == gui::Key::Delete;
            bool const soft_break = key->key == gui::Key::Enter && key->modifiers.shift;
            if (deleting || soft_break)
                continue;
            return false;
        }
        bool const typing = std::holds_alternative<gui::input::TextEvent>(e);
        bool const pointer = std::holds_alternative<gui::input::PointerMovedEvent>(e)
            || std::holds_alternative<gui::input::MouseMovedEvent>(e)
            || std::holds_alternative<gui::input::PointerButtonEvent>(e)
            || std::holds_alternative<gui::input::PointerGoneEvent>(e)
            || std::holds_alternative<gui::input::MouseWheelEvent>(e);
        if (!typing && !pointer)
            return false;
    }
    return true;
}

bool counts_as_input(gui::Event const& event)
{
    return !std::holds_alternative<gui::accessibility::ActionRequest>(event)
        && !std::holds_alternative<gui::input::ScreenshotEvent>(event);
}

std::vector<std::pair<std::size_t, std::size_t>> empty_colour_spans(
    std::string_view text, std::size_t line_start, std::size_t caret)
{
    std::vector<md::ColorPair> const pairs = md::color_tags(text);
    // A pair is empty when everything between its tags is other colour tags:
    // an empty span nested in another leaves the outer one showing nothing too.
    auto only_tags = [&](std::size_t from, std::size_t to) {
        while (from < to) {
            bool moved = false;
            for (md::ColorPair const& p : pairs) {
                for (md::ByteRange const& tag : { p.open, p.close }) {
                    if (tag.start == from && tag.end <= to) {
                        from = tag.end;
                        moved = true;
                    }
                }
            }
            if (!moved)
                return false;
        }
        return true;
    };
    // Only a caret that stood right between two tags left a run empty: one
    // inside a tag's own text was reading or editing the tag.
    bool const between = std::any_of(pairs.begin(), pairs.end(),
        [&](md::ColorPair const& p) { return p.open.end == p.close.start && p.open.end == caret; });
    if (!between)
        return {};
    std::vector<std::pair<std::size_t, std::size_t>> bytes;
    for (md::ColorPair const& p : pairs) {
        if (p.open.start < caret && caret < p.close.end && only_tags(p.open.end, p.close.start))
            bytes.emplace_back(p.open.start, p.close.end);
    }
    std::sort(bytes.begin(), bytes.end());
    // Document::take_out refuses overlapping ranges and removes nothing, so
    // nested pairs become the outermost range.
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (auto const& r : bytes) {
        if (!merged.empty() && r.first < merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    auto char_of = [&](std::size_t byte) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < byte && i < text.size(); ++i)
            n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return line_start + n;
    };
    for (auto& r : merged)
        r = { char_of(r.first), char_of(r.second) };
    return merged;
}

Editor::Editor(wendle_core::document::Document document_, std::uint64_t id_)
    : document(std::move(document_))
    , id(id_)
{
}

void Editor::set_peers(std::vector<Peer> peers_)
{
    // Called every frame: an equal list keeps the one in place.
    if (peers_ != peers)
        peers = std::move(peers_);
}

void Editor::set_code(std::optional<std::string> lang)
{
    if (lang == code_lang)
        return;
    code_lang = std::move(lang);
    // Code and notes parse differently: the next refresh starts over.
    parsed_edit.reset();
}

void Editor::read_env(gui::Rect rect, EditorEnv const& env, TextColumn const& column)
{
    if (top_line >= line_count()) {
        top_line = line_count() > 0 ? line_count() - 1 : 0;
        top_offset = 0.0f;
    }
    view_height = rect.height();
    font_size = env.font_size;
    rule_width = env.rule_width;
    pad = column.pad;
    indent_spaces = env.indent_spaces;
    indent_width = env.indent_width;
    live_preview = env.live_preview;
    front_matter_open = env.show_front_matter;
    if (macro_sources.first != env.global_macros || macro_sources.second != note_macros) {
        macro_sources = { env.global_macros, note_macros };
        macros = std::make_shared<std::string const>(joined_macros(env.global_macros, note_macros));
        // Formulas already laid out were measured with the macros before.
        ++blocks_rev;
    }
}

namespace {

    // Copies only when the kept folder differs.
    void keep_folder(wendle_ui::images::Folder& kept, wendle_ui::images::Folder const& now)
    {
        if (!now)
            kept.reset();
        else if (!kept || kept->native() != now->native())
            kept = now;
    }

} // namespace

layout::Layouter Editor::layouter(gui::context::Context& ctx, EditorEnv const& env, TextColumn const& column)
{
    keep_folder(m_lent_folder, env.folder);
    keep_folder(m_lent_base, env.picture_base);
    return layout::Layouter { .ctx = ctx,
        .theme = env.theme,
        .fonts = env.fonts,
        .images = env.images,
        .fs = env.fs,
        .code = code_blocks,
        .blocks = diagrams,
        .tables = table_kept.cache,
        .macros = macros,
        .syntaxes = env.syntaxes,
        .folder = std::move(m_lent_folder),
        .picture_base = std::move(m_lent_base),
        .highlighter = env.highlighter,
        .resolver = env.resolver,
        .embeds = env.embeds,
        .diagrams = env.diagrams,
        .math = env.math,
        .width = column.width,
        .scale = column.scale,
        .top_inset = column.top_inset,
        .live_preview = live_preview };
}

void Editor::guard_focus(gui::context::Context& ctx, bool has_focus)
{
    bool const had = focused;
    focused = has_focus;
    if (has_focus || !had || (!slash_menu && !link_menu))
        return;
    std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (!pointer)
        return;
    if (pointer_on_menu(ctx, id, *pointer)) {
        gui::request_focus(ctx, gui::Id { id });
        focused = true;
    }
}

bool Editor::has_focus(gui::context::Context& ctx) const
{
    std::optional<gui::Id> const focused_now = gui::focused_id(ctx);
    return focused_now && focused_now->value == id;
}

void Editor::focus(gui::context::Context& ctx) const
{
    gui::request_focus(ctx, gui::Id { id });
}

void Editor::read_input(gui::context::Context& ctx)
{
    input.take(ctx);
    // What the toolkit or a widget before the editor took (the Tab that
    // moved the focus here, an Enter that clicked a button) was handled
    // there: handed on, it would act a second time on the note.
    for (std::size_t i = input.events.size(); i-- > 0;) {
        if (gui::event_consumed(ctx, i))
            input.events.erase(input.events.begin() + static_cast<std::ptrdiff_t>(i));
    }
    double const now = input.time;
    std::span<gui::Event const> const events = input.events;
    if (stale_table) {
        bool const waiting = focused && !input.primary_pressed && now - last_event <= 1.0 && continued_typing(events);
        if (waiting)
            ctx.request_repaint_after(1.05);
        else
            finish_edits();
    }
    if (std::any_of(events.begin(), events.end(), counts_as_input))
        last_event = now;
}

void Editor::keyboard(gui::context::Context& ctx, layout::Layouter const& lay, EditorEnv const& env)
{
    if (env.read_only || !env.keys_free || !focused)
        return;
    // The toolkit never moves focus on arrows or Escape; Tab is the one the
    // editor must keep from it.
    gui::lock_keys(ctx, gui::Id { id });
    double const now = input.time;
    // Enter and Backspace read line kinds from this frame's parse instead of
    // parsing the note again; the loan ends with the first edit.
    document.lend_lines(parsed_edit == document.edits() ? &lines : nullptr);
    std::uint64_t const lent_at = document.edits();
    std::span<gui::Event const> const events = input.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // What the key a command took typed is the command's, not the note's.
        if (handle_event(lay, ctx, events[i], now, env) && gui::input::press_typed(events, i))
            ++i;
    }
    // Keys that changed nothing leave the loan as it was.
    if (document.edits() != lent_at)
        document.lend_lines(nullptr);
}

void Editor::drop_color_left_empty(std::span<Selection const> before, std::uint64_t edits)
{
    if (!live_preview || document.edits() != edits)
        return;
    std::vector<Selection> const& now = document.selections();
    if (std::equal(before.begin(), before.end(), now.begin(), now.end()))
        return;
    rope::Rope const& text = document.text();
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (Selection const& old : before) {
        if (!old.is_caret())
            continue;
        std::size_t const at = old.head;
        bool const still_held
            = std::any_of(now.begin(), now.end(), [&](Selection const& s) { return s.start() <= at && at <= s.end(); });
        if (still_held || at > text.len_chars())
            continue;
        std::size_t const line = text.line_of(at);
        if (line < lines.size() && md::is_verbatim(lines[line].kind))
            continue;
        std::string const line_text = text.line_text(line);
        if (line_text.find("></") == std::string::npos)
            continue;
        std::size_t const start = text.line_start(line);
        std::size_t const caret_byte = text.char_to_byte(at) - text.char_to_byte(start);
        for (auto const& r : empty_colour_spans(line_text, start, caret_byte))
            ranges.push_back(r);
    }
    if (ranges.empty())
        return;
    std::sort(ranges.begin(), ranges.end());
    // Two carets may have left runs nested in one another: the document
    // takes only ranges that do not overlap.
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (auto const& r : ranges) {
        if (!merged.empty() && r.first < merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    // A refused list changes nothing; the runs then stay, which is harmless.
    (void)document.take_out(merged);
}

void Editor::caret_in_table()
{
    // A caret on a table line belongs in a cell's text: the separator and
    // the bars are never edited by hand.
    std::vector<Selection> const& all = document.selections();
    if (all.size() == 1 && all.front().is_caret()) {
        std::size_t const head = all.front().head;
        std::size_t const line = document.text().line_of(head);
        if (std::optional<LineRange> const t = table_at(line)) {
            std::optional<table::CellAt> const at = cell_at(head);
            table::CellPos const cell = at ? at->cell : table::CellPos { t->first, 0, 0 };
            std::size_t const place = table::cell_pos(document.text(), cell, at ? at->offset : 0);
            if (place != head)
                document.set_selection(Selection::caret(place));
        }
    }
    clamp_out_of_columns();
}

void Editor::clamp_out_of_columns()
{
    if (auto const block = drawn_columns(top_line); block && block->first != top_line) {
        top_line = block->first;
        top_offset = 0.0f;
    }
}

EditorOutput Editor::show(gui::ui::Ui& ui, gui::Rect rect, EditorEnv const& env)
{
    gui::context::Context& ctx = ui.ctx();
    // A parse made behind the window asks for the frame that takes it in.
    if (!repaint)
        repaint = ctx.repaint_signal();
    std::optional<std::size_t> const code_lines
        = code_lang ? std::optional<std::size_t>(line_count()) : std::optional<std::size_t>();
    TextColumn const column = text_column(rect, env.font_size, env.line_width, env.card, code_lines, env.minimap);

    // 1. Settings of the frame.
    read_env(rect, env, column);
    // 2. The frame's layouter.
    layout::Layouter lay = layouter(ctx, env, column);
    // 3. Parse what changed; a change made between frames above the line
    // looked at leaves that line where it was.
    std::optional<rope::Rope> before = std::exchange(view_before, std::nullopt);
    if (!before && parsed_edit && *parsed_edit != document.edits() && !code_lang)
        before = parsed_text;
    refresh_blocks(env.syntaxes, env.highlighter, env.diagrams);
    if (before)
        hold_view(lay, *before);
    clamp_out_of_columns();
    find_kept.command_ran = false;
    // 4. What the colour-tag clean-up compares against.
    m_before = document.selections();
    std::uint64_t const edits_before = document.edits();
    // 5. Widgets.
    gui::Response const area
        = ui.interact(rect, gui::Id { id }, env.read_only ? gui::Sense::hover() : gui::Sense::typing());
    StripResponses strips;
    if (column.strip > 0.0f) {
        gui::Rect const strip { { rect.max.x - column.strip, rect.min.y }, rect.max };
        strips.bar = ui.interact(strip, gui::id::child(gui::Id { id }, "scrollbar"), gui::Sense::drag_only());
        if (env.minimap && minimap.shown > 0.05f) {
            gui::Rect const map { { strip.min.x - MINIMAP_STRIP, rect.min.y }, { strip.min.x, rect.max.y } };
            strips.map = ui.interact(map, gui::id::child(gui::Id { id }, "minimap"), gui::Sense::click_and_drag());
        }
    }
    // 6. Focus, kept while pressing in an open menu.
    guard_focus(ctx, area.has_focus);
    // 7. Input of the frame, and a table waiting for typing to pause.
    read_input(ctx);
    EditorOutput out;
    // 8, 9. Wheel, scrollbar and minimap, then the pointer in the text.
    pointer_input(ctx, lay, area, rect, column, env, out);
    scroll_strips(ctx, lay, rect, column, env, strips);
    // 10. Queued actions.
    run_actions(ctx, lay, env);
    // 11. Keyboard.
    keyboard(ctx, lay, env);
    // 12. Empty colour spans the caret walked away from.
    drop_color_left_empty(m_before, edits_before);
    // 13. Parse this frame's edits.
    refresh_blocks(env.syntaxes, env.highlighter, env.diagrams);
    // 14. The caret in a table; the top out of columns blocks.
    caret_in_table();
    // 15. The find bar's matches.
    refresh_find();
    // 16. The caret in view.
    if (reveal_caret || reveal_top) {
        keep_caret_in_view(lay);
        reveal_caret = false;
        reveal_top = false;
    }
    // 17. The lines in view.
    {
        auto const timed = editor_part_span(env.card, "editor: lines laid out");
        PlaceKey const key = place_key(lay, rect.min.y, rect.max.y);
        // An animated picture in view shows its next frame by laying its
        // line out again once the frame is due.
        bool const picture_due = m_picture_due && ctx.input().time >= *m_picture_due;
        // So do code lines laid out before their colours came: the
        // highlighter drops a colouring nobody asked for in the last frame.
        if (m_placed != key || m_placed_selections != document.selections() || picture_due || m_colours_due) {
            place_lines(lay, rect.min.y, rect.max.y, visible);
            m_picture_due.reset();
            m_colours_due
                = std::ranges::any_of(visible, [](layout::Visible const& v) { return v.layout.colours_waiting; });
            for (layout::Visible const& v : visible) {
                if (v.layout.image && v.layout.image->next_frame) {
                    double const due = ctx.input().time + *v.layout.image->next_frame;
                    m_picture_due = std::min(m_picture_due.value_or(due), due);
                }
            }
            // What the lines in view measured spares a later page move
            // laying them out again.
            RowSteps& memo = row_steps(lay);
            for (layout::Visible const& v : visible)
                note_row_steps(memo, v.line, v.layout);
            keep_laid_lines(memo);
            m_placed = key;
            m_placed_selections = document.selections();
        }
        // Frames go on while it waits, each asking again, so the colouring
        // isn't dropped as unwanted before it is done.
        if (m_colours_due)
            ctx.request_repaint();
    }
    // 18. The pointer's shape, and the line looked at, for the next frame.
    pointer_shape(ctx, area, column, env);
    note_view(ctx, rect);
    // 19. Spelling marks of the lines in view.
    update_spelling(ctx, env.speller);
    // 20. Painting.
    {
        auto const timed = editor_part_span(env.card, "editor: painted");
        paint_note(ui, rect, column, env);
        out.media = media_players(ui, rect, column, env);
    }
    // 21. Accessibility.
    answer_accessibility(ctx, column, env.read_only);
    // 22. Why a formula failed, on hover.
    math_errors(ui, column, env);
    // 23. Pictures hovered and animated.
    pictures(ctx, column, env);
    // 24. A link dropped from the sidebar.
    sidebar_drop(ui, area, column, env);
    // 25. Carets, other writers' names and the composition.
    paint_carets(ui, rect, column, env);
    // 26. The open menu.
    show_menus(ui, lay, column, env);
    // 27. The link peek.
    {
        auto const timed = editor_part_span(env.card, "editor: link peek");
        show_peek(ui, lay, rect, column, env, area.hovered, out);
    }
    // 28. The scrollbar and minimap.
    {
        auto const timed = editor_part_span(env.card, "editor: scrollbar");
        paint_strips(ui, lay, rect, column, env, strips);
    }
    // 29. The find bar.
    show_find(ui, rect, env);
    // 30. The output.
    m_lent_folder = std::move(lay.folder);
    m_lent_base = std::move(lay.picture_base);
    out.commands = std::move(app_commands);
    app_commands.clear();
    out.unchanged = std::exchange(unchanged_commands, {});
    return out;
}

void Editor::math_errors(gui::ui::Ui& ui, TextColumn const& column, EditorEnv const& env) const
{
    wendle_ui::widgets::Kit const kit { env.theme, env.fonts };
    gui::Id const errors = gui::id::child(gui::Id { id }, "math-error");
    for (layout::Visible const& v : visible) {
        layout::LineLayout const& l = v.layout;
        gui::Vec2 const origin { column.left + l.indent, v.y + l.top + l.shift_y };
        for (std::size_t i = 0; i < l.formulas.size(); ++i) {
            std::shared_ptr<std::string const> const& error = l.formulas[i].error;
            if (!error)
                continue;
            gui::Id const area = gui::id::child(gui::id::child(errors, v.line), i);
            gui::Response const hovered
                = ui.interact(l.formulas[i].rect.translate(origin).expand(2.0f), area, gui::Sense::hover());
            (void)wendle_ui::widgets::Tip::tip_lazy(hovered, kit, [&] { return formula_tip(*error); });
        }
    }
}

Editor::PlaceKey Editor::place_key(layout::Layouter const& lay, float top, float bottom) const
{
    std::uint64_t colours = 0xcbf29ce484222325ull;
    auto const mix = [&](gui::Color32 c) {
        colours = (colours
                      ^ (std::uint64_t { c.r } | std::uint64_t { c.g } << 8 | std::uint64_t { c.b } << 16
                          | std::uint64_t { c.a } << 24))
            * 0x100000001b3ull;
    };
#define WENDLE_EDITOR_MIX(key, dark, light) mix(lay.theme.key);
    WENDLE_THEME_COLORS(WENDLE_EDITOR_MIX)
#undef WENDLE_EDITOR_MIX
    return PlaceKey { .edits = document.edits(),
        .syntaxes = parsed_syntaxes,
        .top_line = top_line,
        .top_offset = top_offset,
        .top = top,
        .bottom = bottom,
        .width = lay.width,
        .scale = lay.scale,
        .top_inset = lay.top_inset,
        .pixels_per_point = lay.ctx.pixels_per_point(),
        .live_preview = live_preview,
        .front_matter_open = front_matter_open,
        .focused = focused,
        .folds_version = folds_version,
        .blocks_rev = blocks_rev,
        .table_scroll_rev = table_kept.scroll_rev,
        .theme = &lay.theme,
        .theme_colours = colours,
        .fonts = &lay.fonts,
        .note_fonts = lay.fonts.note.get(),
        .toolkit_fonts = &lay.ctx.fonts(),
        .font_generation = lay.ctx.fonts().generation(),
        .images_generation = lay.images.generation(),
        .diagrams_drawn = lay.diagrams ? lay.diagrams->drawn() : 0 };
}

void Editor::pictures(gui::context::Context& ctx, TextColumn const& column, EditorEnv const& env) const
{
    if (std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos) {
        for (layout::Visible const& v : visible) {
            layout::LineLayout const& l = v.layout;
            if (!l.image || !l.image->texture || l.image->formula)
                continue;
            gui::Pos2 const at { column.left + l.indent + l.image->shift_x,
                v.y + l.top + l.text_height + l.image->offset_y };
            if (!gui::Rect::from_min_size(at, l.image->size).contains(*pointer))
                continue;
            if (auto const ref = md::image_ref(document.text().line_text(v.line)))
                env.images.hovering(ref->target, env.folder, env.picture_base);
            break;
        }
    }
    if (m_picture_due)
        wendle_ui::images::schedule_frame(ctx, *m_picture_due - ctx.input().time);
}

void Editor::answer_accessibility(gui::context::Context& ctx, TextColumn const& column, bool read_only)
{
    gui::Id const self { id };
    access::editor_node(ctx, self, read_only, document.text());
    std::optional<gui::accessibility::TextSelection> const asked = gui::selection_request(ctx, self);
    // Built whenever the tree is: for a screen reader, or for a test reading it.
    bool const building = gui::accessibility_listening(ctx);
    if (!asked && !building)
        return;
    std::vector<Placed> const shown = placed(visible, column.left);
    rope::Rope const& text = document.text();
    if (asked) {
        auto const anchor = access::place_of(self, shown, asked->anchor);
        auto const focus = access::place_of(self, shown, asked->focus);
        if (anchor && focus) {
            auto at = [&](std::pair<std::size_t, std::size_t> place) {
                std::size_t const line = std::min(place.first, line_count() - 1);
                return std::min(text.line_start(line) + place.second, text.line_end(line));
            };
            document.set_selection(Selection::range(at(*anchor), at(*focus)));
            ctx.request_repaint();
        }
    }
    if (!building)
        return;
    std::vector<Selection> const& selections = document.selections();
    std::optional<access::LineSelection> primary;
    std::optional<gui::accessibility::TextOffsets> offsets;
    if (!selections.empty()) {
        Selection const& s = selections[std::min(document.primary(), selections.size() - 1)];
        std::size_t const anchor = std::min(s.anchor, text.len_chars());
        std::size_t const head = std::min(s.head, text.len_chars());
        std::size_t const anchor_line = text.line_of(anchor);
        std::size_t const head_line = text.line_of(head);
        primary = access::LineSelection { anchor_line, anchor - text.line_start(anchor_line), head_line,
            head - text.line_start(head_line) };
        offsets = gui::accessibility::TextOffsets { anchor, head };
    }
    access::describe(ctx, self, shown, primary);
    // The runs hold only the lines on screen; the node holds the whole note,
    // where a reader counts the caret's place.
    if (gui::accessibility::Node* node = gui::access_node(ctx, self))
        node->text_offsets = offsets;
}

} // namespace wendle_editor
