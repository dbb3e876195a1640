// The one-line editor's widget: input in the order it happened, then layout,
// scrolling, painting and what assistive technology reads.

#include "gui/text_edit.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "gui/access_text.hpp"
#include "gui/interact.hpp"

namespace gui::text_edit {

namespace {

    using input::Key;

    // Room kept for the caret past the text's end, so it never sits on the clip.
    constexpr float CARET_ROOM = 2.0f;

    // The editing of one pass over the caller's text.
    class Editor {
    public:
        Editor(std::string& text, Selection selection, bool multiline)
            : m_text(text)
            , m_count(char_count(text))
            , m_sel(selection)
            , m_multiline(multiline)
        {
            m_sel.anchor = std::min(m_sel.anchor, m_count);
            m_sel.caret = std::min(m_sel.caret, m_count);
        }

        Selection selection() const { return m_sel; }
        void select(Selection s) { m_sel = { std::min(s.anchor, m_count), std::min(s.caret, m_count) }; }
        std::size_t count() const { return m_count; }
        bool changed() const { return m_changed; }
        std::string const& text() const { return m_text; }
        /// Whether the Tab that left the field was Shift+Tab.
        bool tab_backwards() const { return m_tab_backwards; }

        void replace_selection(std::string_view with)
        {
            std::size_t begin = m_sel.begin();
            replace(begin, m_sel.end(), with);
            m_sel = Selection::at(begin + char_count(with));
        }

        void remove(std::size_t begin, std::size_t end)
        {
            if (begin == end)
                return;
            replace(begin, end, {});
            m_sel = Selection::at(begin);
        }

        // Moves the caret to `to`, taking the anchor along unless extending.
        void move(std::size_t to, bool extend)
        {
            m_sel.caret = std::min(to, m_count);
            if (!extend)
                m_sel.anchor = m_sel.caret;
        }

        std::string selected() const
        {
            std::size_t b = byte_of_char(m_text, m_sel.begin());
            std::size_t e = byte_of_char(m_text, m_sel.end());
            return m_text.substr(b, e - b);
        }

        // A key press; false when the editor has no use for it.
        bool key(input::KeyEvent const& k, Exit& exit)
        {
            Modifiers const& m = k.modifiers;
            // Words move with Ctrl here and Option on macOS; line edges with Command on macOS.
            bool word = m.ctrl || m.alt;
            bool edge = m.mac_cmd;
            std::size_t caret = m_sel.caret;
            switch (k.key) {
            case Key::ArrowLeft:
                if (!m.shift && !m_sel.empty() && !edge && !word)
                    move(m_sel.begin(), false);
                else
                    move(edge ? 0 : word ? prev_word_start(m_text, caret) : prev_grapheme(m_text, caret), m.shift);
                return true;
            case Key::ArrowRight:
                if (!m.shift && !m_sel.empty() && !edge && !word)
                    move(m_sel.end(), false);
                else
                    move(edge ? m_count : word ? next_word_end(m_text, caret) : next_grapheme(m_text, caret), m.shift);
                return true;
            case Key::Home:
                move(m_multiline ? line_start(caret) : 0, m.shift);
                return true;
            case Key::End:
                move(m_multiline ? line_end(caret) : m_count, m.shift);
                return true;
            case Key::Backspace:
                if (!m_sel.empty())
                    replace_selection({});
                else
                    remove(edge ? 0 : word ? prev_word_start(m_text, caret) : prev_grapheme(m_text, caret), caret);
                return true;
            case Key::Delete:
                if (!m_sel.empty())
                    replace_selection({});
                else
                    remove(caret, edge ? m_count : word ? next_word_end(m_text, caret) : next_grapheme(m_text, caret));
                return true;
            case Key::A:
                if (!m.command || m.shift || m.alt)
                    return false;
                m_sel = { 0, m_count };
                return true;
            case Key::Enter:
                if (m_multiline) {
                    replace_selection("\n");
                    return true;
                }
                exit = Exit::Enter;
                return true;
            case Key::ArrowUp:
            case Key::ArrowDown:
                if (!m_multiline)
                    return false;
                move(k.key == Key::ArrowUp ? line_above(caret) : line_below(caret), m.shift);
                return true;
            case Key::Escape:
                exit = Exit::Escape;
                return true;
            case Key::Tab:
                if (m.ctrl || m.alt || m.command)
                    return false;
                exit = Exit::Tab;
                m_tab_backwards = m.shift;
                return true;
            default:
                return false;
            }
        }

    private:
        // The char index where the line holding char `at` starts, and where it ends.
        std::size_t line_start(std::size_t at) const
        {
            std::size_t const byte = byte_of_char(m_text, at);
            std::size_t const found = byte == 0 ? std::string::npos : m_text.rfind('\n', byte - 1);
            return found == std::string::npos ? 0 : char_count(std::string_view(m_text).substr(0, found + 1));
        }
        std::size_t line_end(std::size_t at) const
        {
            std::size_t const found = m_text.find('\n', byte_of_char(m_text, at));
            return found == std::string::npos ? m_count : char_count(std::string_view(m_text).substr(0, found));
        }
        // The same column one line up or down, or the text's start or end.
        std::size_t line_above(std::size_t at) const
        {
            std::size_t const start = line_start(at);
            if (start == 0)
                return 0;
            std::size_t const above = line_start(start - 1);
            return std::min(above + (at - start), start - 1);
        }
        std::size_t line_below(std::size_t at) const
        {
            std::size_t const end = line_end(at);
            if (end >= m_count)
                return m_count;
            std::size_t const below = end + 1;
            return std::min(below + (at - line_start(at)), line_end(below));
        }

        void replace(std::size_t begin, std::size_t end, std::string_view with)
        {
            if (begin == end && with.empty())
                return;
            std::size_t b = byte_of_char(m_text, begin);
            std::size_t e = byte_of_char(m_text, end);
            m_text.replace(b, e - b, with);
            m_count = char_count(m_text);
            m_changed = true;
        }

        std::string& m_text;
        std::size_t m_count;
        Selection m_sel;
        bool m_changed = false;
        bool m_multiline = false;
        bool m_tab_backwards = false;
    };

    // The text as shown: bullets for masked text, and the composition at the caret.
    struct Shown {
        std::shared_ptr<const galley::Galley> galley;
        std::size_t preedit_at = 0;
        std::size_t preedit_chars = 0;
    };

    Shown lay_out(Context& ctx, std::string const& text, State const& state, galley::TextFormat const& format,
        bool password, bool multiline)
    {
        std::string shown;
        std::size_t count = char_count(text);
        if (password) {
            shown.reserve(count * MASK.size());
            for (std::size_t i = 0; i < count; ++i)
                shown.append(MASK);
        } else {
            shown = text;
        }
        galley::LayoutJob job;
        job.break_on_newline = multiline;
        job.halign = galley::Align::Left;
        Shown out;
        if (state.preedit.empty()) {
            job.append(shown, 0.0f, format);
        } else {
            std::size_t at = std::min(state.selection.caret, count);
            std::size_t split = byte_of_char(shown, at);
            galley::TextFormat composing = format;
            composing.underline = { 1.0f, format.color };
            job.append(std::string_view(shown).substr(0, split), 0.0f, format);
            // A masked field masks its composition too: it is the secret being typed.
            std::string preedit;
            if (password) {
                for (std::size_t i = char_count(state.preedit); i > 0; --i)
                    preedit.append(MASK);
            }
            job.append(password ? std::string_view(preedit) : std::string_view(state.preedit), 0.0f, composing);
            job.append(std::string_view(shown).substr(split), 0.0f, format);
            out.preedit_at = at;
            out.preedit_chars = char_count(state.preedit);
        }
        out.galley = ctx.layout_job(std::move(job));
        return out;
    }

    // The text's char index nearest to `pos`, on a grapheme boundary.
    std::size_t index_at(std::string const& text, Shown const& shown, Pos2 galley_pos, Pos2 pos)
    {
        std::size_t i = shown.galley->cursor_from_pos(pos - galley_pos);
        if (shown.preedit_chars > 0 && i > shown.preedit_at)
            i = i >= shown.preedit_at + shown.preedit_chars ? i - shown.preedit_chars : shown.preedit_at;
        return prev_grapheme(text, next_grapheme(text, i));
    }

    // Where a char index of the text sits in the shown galley.
    std::size_t shown_index(Shown const& shown, std::size_t index)
    {
        return shown.preedit_chars > 0 && index >= shown.preedit_at ? index + shown.preedit_chars : index;
    }

    // The editor's press and drag this pass: a press places the caret (Shift
    // extends), holding the button drags the caret, a double click takes the word.
    void pointer(
        Context& ctx, Response const& r, Editor& ed, std::string const& text, Shown const& shown, Pos2 galley_pos)
    {
        auto const& in = ctx.input();
        std::optional<Pos2> pos = r.interact_pointer_pos;
        // A press and release within one frame, or the release ending a drag,
        // leave no press behind: the pointer is where it was let go.
        if (!pos && ((r.clicked() && !r.fake_click) || r.drag_stopped()))
            pos = in.pointer.latest_pos;
        if (!pos)
            return;
        std::size_t at = index_at(text, shown, galley_pos, *pos);
        if (in.button_pressed(PointerButton::Primary) && !r.drag_stopped())
            ed.move(at, in.modifiers.shift);
        else if (r.dragged() || in.button_down(PointerButton::Primary))
            ed.move(at, true);
        if (r.double_clicked())
            ed.select(word_at(text, ed.selection().caret));
    }

    // This frame's input, in order, while the editor has the focus. Stops at
    // the key that gives the focus up: what follows is for the next widget.
    Exit keyboard(Context& ctx, Editor& ed, State& state, bool password, bool multiline)
    {
        auto const typed = [multiline](std::string_view text) { return multiline ? many_lines(text) : one_line(text); };
        auto const& events = ctx.input().events();
        Exit exit = Exit::None;
        for (std::size_t i = 0; i < events.size() && exit == Exit::None; ++i) {
            if (event_consumed(ctx, i))
                continue;
            bool used = true;
            Event const& event = events[i];
            if (auto const* t = std::get_if<input::TextEvent>(&event)) {
                std::string line = typed(t->text);
                if (!line.empty())
                    ed.replace_selection(line);
            } else if (auto const* k = std::get_if<input::KeyEvent>(&event)) {
                used = k->pressed && ed.key(*k, exit);
            } else if (std::holds_alternative<input::CopyEvent>(event)) {
                // Masked text stays in the field: copying it would hand the secret out.
                if (!password && !ed.selection().empty())
                    ctx.copy_text(ed.selected());
            } else if (std::holds_alternative<input::CutEvent>(event)) {
                if (!password && !ed.selection().empty()) {
                    ctx.copy_text(ed.selected());
                    ed.replace_selection({});
                }
            } else if (auto const* p = std::get_if<input::PasteEvent>(&event)) {
                std::string line = typed(p->text);
                if (!line.empty())
                    ed.replace_selection(line);
            } else if (auto const* ime = std::get_if<input::ImeEvent>(&event)) {
                switch (ime->kind) {
                case input::ImeKind::Preedit:
                    // A composition replaces the selection as typing would.
                    if (!ime->text.empty() && !ed.selection().empty())
                        ed.replace_selection({});
                    state.preedit = one_line(ime->text);
                    break;
                case input::ImeKind::Commit:
                    state.preedit.clear();
                    if (std::string line = one_line(ime->text); !line.empty())
                        ed.replace_selection(line);
                    break;
                case input::ImeKind::Enabled:
                case input::ImeKind::Disabled:
                    state.preedit.clear();
                    break;
                }
            } else {
                used = false;
            }
            if (used)
                consume_event(ctx, i);
        }
        return exit;
    }

    // The focus leaves the editor in this pass: its response says so once.
    void give_up_focus(Context& ctx, Response& r, State& kept)
    {
        if (has_focus(ctx, r.id))
            surrender_focus(ctx, r.id);
        state(ctx).focus().take_lost(r.id);
        r.has_focus = false;
        r.lost_focus = true;
        kept.preedit.clear();
    }

    // Keeps the caret in view: the text scrolls as little as it can.
    float scrolled(float scroll, float caret_x, float text_width, float width)
    {
        if (caret_x - scroll > width - CARET_ROOM)
            scroll = caret_x - width + CARET_ROOM;
        if (caret_x - scroll < 0.0f)
            scroll = caret_x;
        return std::clamp(scroll, 0.0f, std::max(0.0f, text_width + CARET_ROOM - width));
    }

    void describe_node(Context& ctx, Response const& r, galley::Galley const& galley, Pos2 galley_pos,
        Selection shown_selection, bool multiline)
    {
        accessibility::Node* node = access_node(ctx, r.id);
        if (!node)
            return;
        node->role = multiline ? accessibility::Role::MultilineTextInput : accessibility::Role::TextInput;
        node->value = galley.job.text;
        node->disabled = !r.enabled;
        node->text_runs = accessibility::text_runs(galley, galley_pos);
        node->text_selection
            = accessibility::TextSelection { accessibility::text_position(galley, shown_selection.anchor),
                  accessibility::text_position(galley, shown_selection.caret) };
        node->actions |= accessibility::ACTION_SET_SELECTION;
    }

    // A selection asked for by assistive technology, as chars of the shown text.
    std::optional<Selection> requested(Context& ctx, Id id, galley::Galley const& galley)
    {
        auto request = selection_request(ctx, id);
        if (!request)
            return std::nullopt;
        auto index = [&](accessibility::TextPosition p) -> std::size_t {
            if (galley.rows.empty())
                return 0;
            auto const& row = galley.rows[std::min(p.run, galley.rows.size() - 1)];
            return std::min<std::size_t>(row.char_begin + p.character, row.char_end);
        };
        return Selection { index(request->anchor), index(request->focus) };
    }

} // namespace

std::optional<State> State::load(Context& ctx, Id id)
{
    return memory_of(ctx).get_copy<State>(id);
}

void State::store(Context& ctx, Id id) const
{
    memory_of(ctx).insert_temp<State>(id, *this);
}

Output TextEdit::show(ui::Ui& ui, Rect rect)
{
    Context& ctx = ui.ctx();
    Response r = ui.interact(rect, m_id, Sense::typing());
    State state = State::load(ctx, m_id).value_or(State {});
    Editor ed(m_text, state.selection, m_multiline);
    Output out;

    auto galley_pos_of = [&](galley::Galley const& g, float scroll) {
        if (m_multiline)
            return Pos2 { rect.min.x, rect.min.y - g.rect.min.y };
        return Pos2 { rect.min.x - scroll, rect.center().y - g.size().y / 2.0f - g.rect.min.y };
    };
    bool focused = r.has_focus && r.enabled;
    if (r.gained_focus && !ctx.input().button_pressed(PointerButton::Primary))
        ed.select({ 0, ed.count() }); // the keyboard brought the focus: typing replaces the whole text

    if (focused) {
        Shown before = lay_out(ctx, m_text, state, m_format, m_password, m_multiline);
        if (auto want = requested(ctx, m_id, *before.galley))
            ed.select(*want);
        pointer(ctx, r, ed, m_text, before, galley_pos_of(*before.galley, state.scroll));
        state.selection = ed.selection();
        out.exit = keyboard(ctx, ed, state, m_password, m_multiline);
        if (ed.changed())
            r.mark_changed();
        switch (out.exit) {
        case Exit::None:
            break;
        case Exit::Enter:
        case Exit::Escape:
            give_up_focus(ctx, r, state);
            break;
        case Exit::Tab:
            // The Tab's own Shift: on a slow frame the Shift can be let go
            // before the frame reads the keys, and the frame's modifiers
            // would send Shift+Tab forwards.
            move_focus(ctx, ed.tab_backwards());
            if (!has_focus(ctx, m_id))
                give_up_focus(ctx, r, state);
            else
                out.exit = Exit::None; // nowhere else to go
            break;
        }
        focused = r.has_focus;
    } else {
        state.preedit.clear();
    }
    state.selection = ed.selection();

    Shown shown = lay_out(ctx, m_text, state, m_format, m_password, m_multiline);
    galley::Galley const& g = *shown.galley;
    Selection on_screen { shown_index(shown, state.selection.anchor), shown_index(shown, state.selection.caret) };
    // While composing, the caret sits after the composition.
    std::size_t caret_index = on_screen.caret;
    float caret_x = g.pos_from_cursor(caret_index).min.x;
    state.scroll = focused && !m_multiline ? scrolled(state.scroll, caret_x, g.size().x, rect.width()) : 0.0f;
    Pos2 galley_pos = galley_pos_of(g, state.scroll);

    Painter painter = ui.painter_at(rect);
    auto const& visuals = ctx.style().visuals;
    if (focused && !on_screen.empty()) {
        // Row by row: a selection over several lines covers each row's part.
        std::size_t const first = g.row_of(on_screen.begin());
        std::size_t const last = g.row_of(on_screen.end());
        for (std::size_t row = first; row <= last && row < g.rows.size(); ++row) {
            galley::Row const& r = g.rows[row];
            std::size_t const from = std::max<std::size_t>(on_screen.begin(), r.char_begin);
            std::size_t const to = std::min<std::size_t>(on_screen.end(), r.char_end);
            Rect a = g.pos_from_cursor(from).translate(galley_pos);
            Rect b = g.pos_from_cursor(to).translate(galley_pos);
            if (row < last && r.ends_with_newline)
                b = b.translate({ 4.0f, 0.0f }); // the selected line break shows
            painter.rect_filled(Rect({ a.min.x, a.min.y }, { b.max.x, b.max.y }), {}, visuals.selection.bg_fill);
        }
    }
    if (!g.is_empty())
        painter.galley(galley_pos, shown.galley, m_format.color);
    if (focused) {
        Rect caret = g.pos_from_cursor(caret_index).translate(galley_pos);
        float x = std::round(caret.min.x * ctx.pixels_per_point()) / ctx.pixels_per_point();
        painter.vline(x, caret.min.y, caret.max.y, visuals.text_cursor_stroke);
        lock_keys(ctx, m_id);
        leaves_by_keys(ctx, m_id, !m_multiline);
        ctx.set_ime_output({ rect, caret });
    }
    if (r.hovered && r.enabled)
        ctx.set_cursor_icon(CursorIcon::Text);

    describe_node(ctx, r, g, galley_pos, on_screen, m_multiline);
    state.store(ctx, m_id);

    out.response = r;
    out.galley = shown.galley;
    out.galley_pos = galley_pos;
    out.selection = state.selection;
    return out;
}

} // namespace gui::text_edit
