// Keyboard, clipboard and input-method events, one at a time and in the
// order they came: every event reaches the note, key repeats as presses, and
// nothing reads key state, so a burst of typing inside one frame all lands.

#include <algorithm>
#include <variant>

#include "gui/context.hpp"
#include "wendle_core/link_title.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/motion.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
namespace utf8 = wendle_shared::utf8;
using gui::input::KeyEvent;
using wendle_core::document::Indentation;
using wendle_core::document::MotionUnit;
using wendle_core::document::Selection;
using wendle_core::document::Smart;

namespace {

    // Returned by value, so it stays good after the document changes its selections. The index is
    // clamped to the last selection; an empty list would make `size() - 1` wrap, so the document
    // has to hold at least one.
    Selection primary_of(wendle_core::document::Document const& d)
    {
        std::vector<Selection> const& all = d.selections();
        return all[std::min(d.primary(), all.size() - 1)];
    }

    bool no_modifier(KeyEvent const& k)
    {
        return k.modifiers.is_none();
    }

    /// The word-step modifier. Linux keyboards take word steps with Ctrl, and
    /// Ctrl is also the command flag there; Alt keeps working as well.
    bool word_step(gui::Modifiers const& m)
    {
        return m.alt || m.ctrl;
    }

    wendle_ui::commands::CommandRegistry const& registry_of(EditorEnv const& env)
    {
        static wendle_ui::commands::CommandRegistry const builtin = wendle_ui::commands::CommandRegistry::builtin();
        return env.commands ? *env.commands : builtin;
    }

    wendle_ui::keymap::Keymap const& keymap_of(EditorEnv const& env)
    {
        static wendle_ui::keymap::Keymap const none;
        return env.keymap ? *env.keymap : none;
    }

    // A lone line break is dropped because the Enter key makes the newline in `table_key`; longer
    // text that contains one passes. Refusing empty text is also what lets `text` call `back()`.
    bool ignored_text(std::string_view text)
    {
        return text.empty() || text == "\n" || text == "\r";
    }

    // Front matter shown as a summary must keep its fences: an edit that
    // breaks them is taken back, and typed text goes to the line beside.
    struct FenceGuard {
        bool armed = false;
        // Line breaks counted before the event; `settle` takes the difference to tell how far the
        // closing fence should have moved.
        std::size_t breaks = 0;
    };

    bool is_edit_event(gui::Event const& event)
    {
        if (auto const* key = std::get_if<KeyEvent>(&event))
            return key->pressed;
        if (auto const* ime = std::get_if<gui::input::ImeEvent>(&event))
            return ime->kind == gui::input::ImeKind::Commit;
        return std::holds_alternative<gui::input::TextEvent>(event)
            || std::holds_alternative<gui::input::PasteEvent>(event);
    }

    bool touches_front_matter(rope::Rope const& text, std::size_t n, std::size_t at)
    {
        std::size_t const l = text.line_of(at);
        if (l == 0 || l + 1 == n)
            return true;
        if ((l == 1 || l == n) && at == text.line_start(l))
            return true;
        return n >= 2 && l == n - 2 && at == text.line_end(l);
    }

    bool is_fence_line(std::string_view line)
    {
        std::string_view const trimmed = utf8::trim_end(line);
        return trimmed == "---" || trimmed == "...";
    }

    std::size_t line_breaks(rope::Rope const& text)
    {
        return text.len_lines() - 1;
    }

    /// Whether the fences still enclose the front matter after an edit that
    /// changed the line-break count by `d`.
    bool fences_stand(rope::Rope const& text, std::size_t n, std::ptrdiff_t d)
    {
        if (!is_fence_line(text.line_text(0)))
            return false;
        std::ptrdiff_t const expected = static_cast<std::ptrdiff_t>(n) - 1 + d;
        std::size_t const last = line_breaks(text);
        for (std::size_t l = 1; l <= last; ++l) {
            if (!is_fence_line(text.line_text(l)))
                continue;
            return l + 1 == n || static_cast<std::ptrdiff_t>(l) == expected;
        }
        return false;
    }

    /// Whether `text`, trimmed, is a web address that may be pasted as one.
    bool web_address(std::string_view trimmed)
    {
        if (trimmed.size() <= 8 || !(trimmed.starts_with("https://") || trimmed.starts_with("http://")))
            return false;
        for (std::size_t at = 0; at < trimmed.size();) {
            utf8::Decoded const d = utf8::decode(trimmed, at);
            if (utf8::is_white_space(d.code_point))
                return false;
            at += d.length;
        }
        return true;
    }

    bool text_kind(md::LineKind kind)
    {
        return kind != md::LineKind::Fence && kind != md::LineKind::Code && kind != md::LineKind::FrontMatter
            && kind != md::LineKind::Table;
    }

    // Tested against a span's `style.bits()`, so it has to keep step with the style's own bit for
    // code.
    constexpr std::uint32_t INLINE_CODE = 0x8;

    // Built for a single event and thrown away after it: it holds references to the arguments of
    // `handle_event` and must not outlive that call.
    class Input {
    public:
        Input(Editor& e, layout::Layouter const& lay, gui::context::Context& ctx, EditorEnv const& env)
            : m_e(e)
            , m_lay(lay)
            , m_ctx(ctx)
            , m_env(env)
        {
        }

        FenceGuard arm(gui::Event const& event) const;
        void settle(FenceGuard const& guard, gui::Event const& event);
        /// True when a menu, a table or a command took the event, a key press.
        bool handle(gui::Event const& event);

    private:
        bool exempt_from_guard(KeyEvent const& key) const;
        void copy();
        void cut();
        void text(std::string const& typed);
        void composition(gui::input::ImeEvent const& ime);
        void paste(std::string const& pasted);
        bool paste_address(std::string_view address);
        bool key(KeyEvent const& k);
        bool menu_key(KeyEvent const& k);
        bool command_key(KeyEvent const& k);
        void table_key(KeyEvent const& k);
        void to_text_edge(bool end, bool extend);

        Editor& m_e;
        layout::Layouter const& m_lay;
        gui::context::Context& m_ctx;
        EditorEnv const& m_env;
    };

    // Undo and redo are kept out because `settle` answers broken fences with an undo of its own
    // and drops the redo step, which would work against the very command.
    bool Input::exempt_from_guard(KeyEvent const& key) const
    {
        wendle_ui::commands::CommandRegistry const& registry = registry_of(m_env);
        wendle_ui::commands::CommandSpec const* spec
            = keymap_of(m_env).command_for(registry.specs(), key, wendle_ui::keymap::Scope::Editor);
        return spec && (spec->id == "undo" || spec->id == "redo");
    }

    FenceGuard Input::arm(gui::Event const& event) const
    {
        std::size_t const n = m_e.front_matter_lines;
        if (n == 0 || !m_e.live_preview || !is_edit_event(event))
            return {};
        if (auto const* key = std::get_if<KeyEvent>(&event); key && exempt_from_guard(*key))
            return {};
        rope::Rope const& text = m_e.document.text();
        bool touching = false;
        for (Selection const& s : m_e.document.selections()) {
            // One selected range among the carets disarms the guard altogether, so deleting a
            // selected stretch of the front matter is allowed.
            if (!s.is_caret())
                return {};
            touching = touching || touches_front_matter(text, n, s.head);
        }
        if (!touching)
            return {};
        // Closing the step here makes the coming edit a step of its own; otherwise the undo in
        // `settle` could also take back typing done before it.
        m_e.document.close_undo_step();
        return { true, line_breaks(text) };
    }

    void Input::settle(FenceGuard const& guard, gui::Event const& event)
    {
        wendle_core::document::Document& doc = m_e.document;
        std::size_t const n = m_e.front_matter_lines;
        auto const d = static_cast<std::ptrdiff_t>(line_breaks(doc.text())) - static_cast<std::ptrdiff_t>(guard.breaks);
        if (fences_stand(doc.text(), n, d))
            return;
        // The broken edit is dropped from redo as well, or redo, which is exempt from the guard,
        // would bring it back.
        if (doc.undo())
            doc.drop_redo_step();
        std::string carried;
        bool pasted = false;
        if (auto const* t = std::get_if<gui::input::TextEvent>(&event))
            carried = t->text;
        else if (auto const* ime = std::get_if<gui::input::ImeEvent>(&event))
            carried = ime->text;
        else if (auto const* p = std::get_if<gui::input::PasteEvent>(&event)) {
            carried = p->text;
            pasted = true;
        } else
            return;
        rope::Rope const& text = doc.text();
        // Read after the undo, so line numbers match the restored text, where `n` still holds. A
        // caret on neither fence gets nothing put back.
        std::size_t const line = text.line_of(primary_of(doc).head);
        std::size_t target = 0;
        if (line == 0)
            target = 1;
        else if (line + 1 == n)
            target = n;
        else
            return;
        // Front matter that ends the text has no line below it; the typed text is then dropped.
        if (target >= text.len_lines())
            return;
        doc.set_selection(Selection::caret(text.line_start(target)));
        if (pasted)
            doc.paste(carried);
        else
            doc.insert(carried);
    }

    bool Input::handle(gui::Event const& event)
    {
        if (auto const* k = std::get_if<KeyEvent>(&event))
            return key(*k);
        std::visit(
            [&](auto const& e) {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, gui::input::CopyEvent>)
                    copy();
                else if constexpr (std::is_same_v<T, gui::input::CutEvent>)
                    cut();
                else if constexpr (std::is_same_v<T, gui::input::PasteEvent>)
                    paste(e.text);
                else if constexpr (std::is_same_v<T, gui::input::TextEvent>)
                    text(e.text);
                else if constexpr (std::is_same_v<T, gui::input::ImeEvent>)
                    composition(e);
            },
            event);
        return false;
    }

    void Input::copy()
    {
        wendle_core::document::Document const& doc = m_e.document;
        std::vector<Selection> const& all = doc.selections();
        bool const carets = std::all_of(all.begin(), all.end(), [](Selection const& s) { return s.is_caret(); });
        if (!carets) {
            m_ctx.copy_text(doc.copied_text());
            return;
        }
        // With bare carets the whole line of the primary one is copied, with a line break added;
        // the selections stay as they are.
        rope::Rope const& text = doc.text();
        m_ctx.copy_text(text.line_text(text.line_of(primary_of(doc).head)) + "\n");
    }

    void Input::cut()
    {
        std::string table_copied;
        // A true result ends the cut even if the table gave no text, and the clipboard then keeps
        // what it had.
        if (m_e.table_cut(table_copied)) {
            if (!table_copied.empty())
                m_ctx.copy_text(std::move(table_copied));
            return;
        }
        wendle_core::document::Document& doc = m_e.document;
        std::vector<Selection> const& all = doc.selections();
        // Bare carets grow to full lines, so the copy and the deletion below work on the same
        // text. The copy has to come first, because the deletion removes what it reads.
        if (std::all_of(all.begin(), all.end(), [](Selection const& s) { return s.is_caret(); }))
            m_e.select_full_lines();
        m_ctx.copy_text(doc.copied_text());
        doc.delete_backward(MotionUnit::Grapheme);
    }

    void Input::text(std::string const& typed)
    {
        if (m_e.preedit || ignored_text(typed))
            return;
        // A table cell takes text first; in that case `[` still opens the link menu, but the slash
        // menu is not reached.
        if (m_e.table_type(typed)) {
            if (typed.back() == '[')
                m_e.open_links();
            return;
        }
        m_e.document.insert(typed);
        if (typed == "/") {
            m_e.open_slash();
            return;
        }
        // Looks at the last byte, so a chunk such as `[[` arriving as one event opens the menu
        // too.
        if (typed.back() == '[')
            m_e.open_links();
    }

    void Input::composition(gui::input::ImeEvent const& ime)
    {
        switch (ime.kind) {
        case gui::input::ImeKind::Preedit:
            // An empty preedit must clear the field, not store an empty string: `key` and `text`
            // ignore input as long as the optional holds a value.
            if (ime.text.empty())
                m_e.preedit.reset();
            else
                m_e.preedit = ime.text;
            return;
        case gui::input::ImeKind::Commit:
            m_e.preedit.reset();
            if (!ignored_text(ime.text) && !m_e.table_type(ime.text))
                m_e.document.insert(ime.text);
            return;
        case gui::input::ImeKind::Disabled:
            // A switched-off input method never commits: a composition kept
            // past it would swallow every later key.
            m_e.preedit.reset();
            return;
        case gui::input::ImeKind::Enabled:
            return;
        }
    }

    void Input::paste(std::string const& pasted)
    {
        std::string_view const trimmed = utf8::trim(pasted);
        if (web_address(trimmed) && paste_address(trimmed))
            return;
        m_e.table_paste(pasted);
    }

    // A bare address becomes a link over selected words, or is pasted
    // trimmed at a free caret and its page's title asked for; anywhere its
    // markup would be read differently it is ordinary text.
    bool Input::paste_address(std::string_view address)
    {
        wendle_core::document::Document& doc = m_e.document;
        if (doc.selections().size() != 1)
            return false;
        // A key that came in the same frame (a space typed just before the
        // paste) leaves the editor's own reading of the lines a step behind:
        // the document's reading of its text as it is now answers then, so
        // the page's title is still asked for.
        wendle_core::document::ParseResult fresh;
        // `fresh` is declared outside the branch because `lines` may become a view of it and is
        // read further down.
        md::RecordsView lines = m_e.lines;
        if (m_e.parsed_edit != doc.edits()) {
            fresh = doc.parsed();
            if (!fresh)
                return false;
            lines = *fresh;
        }
        rope::Rope const& text = doc.text();
        Selection const s = doc.selections().front();
        std::size_t const line = text.line_of(s.start());
        if (line >= lines.size() || !text_kind(lines[line].kind))
            return false;
        if (!s.is_caret()) {
            // A selection over several lines or of white space alone makes no link text and is
            // left to the ordinary paste, which gets the address untrimmed.
            std::string const selected = text.slice(s.start(), s.end());
            bool const one_line = selected.find_first_of("\r\n") == std::string::npos;
            if (!one_line || utf8::trim(selected).empty())
                return false;
            doc.paste(wendle_core::link_title::titled_link(selected, address));
            return true;
        }
        std::size_t const start = text.line_start(line);
        // Link and span bounds are compared in bytes, while carets count characters: in a line
        // starting with `é`, a caret just after it is 1 character but 2 bytes in.
        std::size_t const offset = text.char_to_byte(s.head) - text.char_to_byte(start);
        if (s.head > start) {
            char32_t const before = text.char_at(s.head - 1);
            if (before == U'(' || before == U'<' || before == U'[')
                return false;
        }
        md::LineInfo const& info = lines[line];
        for (md::LinkSpan const& link : info.links) {
            // Both bounds are strict: with a link from 4 to 10, a caret at 4 or 10 still pastes an
            // address, one at 5 does not.
            if (link.start < offset && offset < link.end)
                return false;
        }
        for (md::Span const& span : info.spans) {
            if ((span.style.bits() & INLINE_CODE) != 0 && span.start < offset && offset < span.end)
                return false;
        }
        doc.paste(address);
        // `s` was copied before the paste, so its head is where the address now starts.
        m_e.title_request = std::pair { s.head, std::string(address) };
        return true;
    }

    bool Input::key(KeyEvent const& k)
    {
        if (!k.pressed || m_e.preedit)
            return false;
        // The order decides who wins: an open menu, then the find bar's Escape, then a table cell,
        // then a command, and last the key table. A key handled by the key table still returns
        // false.
        if (menu_key(k))
            return true;
        // Escape from the text closes the find bar without keeping its
        // options; only the bar's own close keeps them.
        if (k.key == gui::Key::Escape && k.modifiers.is_none() && m_e.find) {
            m_e.close_find(false);
            return true;
        }
        if (m_e.table_key(k) || command_key(k))
            return true;
        table_key(k);
        return false;
    }

    bool Input::menu_key(KeyEvent const& k)
    {
        using gui::Key;
        bool const menu_keys = k.key == Key::ArrowDown || k.key == Key::ArrowUp || k.key == Key::Escape
            || k.key == Key::Tab || k.key == Key::Enter;
        // With a modifier held these keys pass on, so Shift+Tab can still reach the outdent while
        // a menu is open.
        if (!menu_keys || !no_modifier(k))
            return false;
        if (m_e.slash_menu)
            return m_e.slash_key(m_lay, k, registry_of(m_env));
        if (m_e.link_menu)
            return m_e.link_key(k, m_env);
        return false;
    }

    bool Input::command_key(KeyEvent const& k)
    {
        wendle_ui::commands::CommandRegistry const& registry = registry_of(m_env);
        wendle_ui::commands::CommandSpec const* spec
            = keymap_of(m_env).command_for(registry.specs(), k, wendle_ui::keymap::Scope::Editor);
        if (!spec)
            return false;
        m_e.run_id(m_lay, spec->id, registry.specs());
        return true;
    }

    void Input::to_text_edge(bool end, bool extend)
    {
        wendle_core::document::Document& doc = m_e.document;
        std::size_t const target = end ? doc.len_chars() : 0;
        std::vector<std::pair<std::size_t, std::optional<float>>> targets(
            doc.selections().size(), { target, std::nullopt });
        doc.move_heads(extend, targets);
    }

    // The key table: what a key that no menu, table cell or command took does
    // to the text. The Mac command rows are reached on Linux through Home and
    // End (row edges) and Ctrl+Home and Ctrl+End (text edges).
    void Input::table_key(KeyEvent const& k)
    {
        using gui::Key;
        wendle_core::document::Document& doc = m_e.document;
        gui::Modifiers const& m = k.modifiers;
        bool const shift = m.shift;
        switch (k.key) {
        case Key::ArrowUp:
        case Key::ArrowDown:
            if (m.mac_cmd)
                to_text_edge(k.key == Key::ArrowDown, shift);
            else
                m_e.move_vertical(m_lay, k.key == Key::ArrowUp, shift, 1);
            return;
        case Key::ArrowLeft:
        case Key::ArrowRight: {
            bool const forward = k.key == Key::ArrowRight;
            if (m.mac_cmd) {
                m_e.move_to_row_edge(m_lay, forward, shift);
                return;
            }
            // The hop comes before the step and in its direction, so the step starts from what the
            // hop leaves.
            m_e.hop_color_tags(forward);
            if (word_step(m))
                m_e.move_word(forward, shift);
            else
                doc.move_horizontal(MotionUnit::Grapheme, forward, shift);
            return;
        }
        case Key::Escape:
            // The first Escape reduces several selections to the primary one, range included; the
            // next collapses that range to a caret at its head.
            if (doc.selections().size() > 1) {
                doc.set_selection(primary_of(doc));
                return;
            }
            doc.set_selection(Selection::caret(primary_of(doc).head));
            return;
        case Key::Tab: {
            Indentation const how = m_e.indent_spaces ? Indentation::Spaces : Indentation::Tab;
            // Held to 1 to 8: a setting of 0 indents by 1 and one of 20 by 8.
            std::uint8_t const width = std::clamp<std::uint8_t>(m_e.indent_width, 1, 8);
            if (shift)
                doc.outdent_by(how, width);
            else
                doc.indent_by(how, width);
            return;
        }
        case Key::Backspace:
            m_e.hop_color_tags(false);
            if (word_step(m) && !m.mac_cmd)
                m_e.delete_word(false);
            else
                doc.delete_backward(m.mac_cmd ? MotionUnit::Line : MotionUnit::Grapheme);
            return;
        case Key::Delete:
            m_e.hop_color_tags(true);
            if (word_step(m))
                m_e.delete_word(true);
            else
                doc.delete_forward(MotionUnit::Grapheme);
            return;
        case Key::Enter:
            // The `||` binds before the `?`, so a newline is smart only when `code_lang` is unset
            // and Shift is not held.
            doc.newline(m_e.code_lang || shift ? Smart::No : Smart::Yes);
            return;
        case Key::Home:
        case Key::End:
            if (m.command)
                to_text_edge(k.key == Key::End, shift);
            else
                m_e.move_to_row_edge(m_lay, k.key == Key::End, shift);
            return;
        case Key::PageUp:
        case Key::PageDown:
            m_e.move_vertical(m_lay, k.key == Key::PageUp, shift, motion::page_rows(m_e.view_height, m_e.font_size));
            return;
        default:
            return;
        }
    }

} // namespace

bool Editor::handle_event(
    layout::Layouter const& lay, gui::context::Context& ctx, gui::Event const& event, double now, EditorEnv const& env)
{
    // Taken before the event runs; both are values, so comparing them afterwards shows whether the
    // note or the primary selection changed.
    std::uint64_t const edits = document.edits();
    Selection const before = primary_of(document);
    Input input(*this, lay, ctx, env);
    // `arm` must see the text before the edit: it counts the line breaks and closes the undo step
    // that `settle` relies on.
    FenceGuard const guard = input.arm(event);
    bool const took = input.handle(event);
    // An unchanged edit count means there is nothing to take back; settling then could undo an
    // earlier step.
    if (guard.armed && document.edits() != edits)
        input.settle(guard, event);
    // The flag is only raised here, never cleared. A move of a secondary caret alone does not
    // raise it.
    if (document.edits() != edits || !(primary_of(document) == before))
        reveal_caret = true;
    last_input = now;
    return took;
}

} // namespace wendle_editor
