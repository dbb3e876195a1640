// The slash and link menus: when they open, what their query is while they
// stand, the keys they answer and what choosing a row writes. The menus hold
// only a position and a selected row; the rows come afresh from the registry
// and the vault each time, so a command or note that went away never shows.

#include <algorithm>

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/snippet_place.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

using wendle_core::document::Selection;

namespace {

    // Counted in characters after the slash: with the slash at 10, a caret at 43 still gives a
    // query of 32, and a caret at 44 ends it.
    constexpr std::size_t LONGEST_SLASH_QUERY = 32;

    /// The single caret, when the one selection is empty.
    std::optional<std::size_t> lone_caret(wendle_core::document::Document const& doc)
    {
        // Several carets, or one selection that holds text, both give nothing, so neither menu
        // opens or keeps a query then.
        std::vector<Selection> const& all = doc.selections();
        if (all.size() != 1 || !all.front().is_caret())
            return std::nullopt;
        return all.front().head;
    }

    bool is_menu_move(gui::input::KeyEvent const& key)
    {
        return key.key == gui::Key::ArrowDown || key.key == gui::Key::ArrowUp;
    }

    /// Moves the selected row one step, never past either end.
    void step(slash::MenuState& menu, gui::Key key, std::size_t rows)
    {
        // Needs at least one row, since zero would wrap around here; slash_key and link_key both
        // return before this when they have none.
        std::size_t const last = rows - 1;
        // The list may have shrunk since the row was chosen. With row 7 selected and 3 rows left,
        // the step starts from row 2, so ArrowUp goes to row 1.
        std::size_t const at = std::min(menu.selected, last);
        menu.selected = key == gui::Key::ArrowDown ? std::min(at + 1, last) : (at > 0 ? at - 1 : 0);
        menu.scroll_to_selected = true;
    }

} // namespace

// Answers from the editor's own line records while they match the text, otherwise from the
// document's last parse. With typed set, records one edit old are accepted too, for callers that
// ask right after a character went in. A line without a record counts as not verbatim.
bool Editor::verbatim_line(std::size_t line, bool typed) const
{
    std::uint64_t const edits = document.edits();
    // While a long note's whole parse is made behind the window, the lines
    // past its top's records read as plain text.
    bool const current = parsed_edit && (*parsed_edit == edits || (typed && *parsed_edit + 1 == edits))
        && (lines.size() == line_count() || m_behind);
    if (current)
        return line < lines.size() && wendle_core::markdown::is_verbatim(lines[line].kind);
    // The parse may be absent or shorter than the text, so both are checked before the record is
    // read.
    wendle_core::document::ParseResult const parsed = document.parsed();
    return parsed && line < parsed->size() && wendle_core::markdown::is_verbatim((*parsed)[line].kind);
}

// Takes the character just before the caret to be the slash. It is not looked at here, but
// slash_query checks it each time the menu is used.
void Editor::open_slash()
{
    if (code_lang)
        return;
    std::optional<std::size_t> const caret = lone_caret(document);
    // At position 0 nothing stands before the caret, and the subtraction below would wrap.
    if (!caret || *caret == 0)
        return;
    std::size_t const slash = *caret - 1;
    rope::Rope const& text = document.text();
    if (verbatim_line(text.line_of(slash), true))
        return;
    // "/" after a letter is a path or a fraction, not a command.
    if (slash > 0 && !wendle_shared::utf8::is_white_space(text.char_at(slash - 1)))
        return;
    // The start is the position of the slash itself. Opening either menu closes the other, since
    // both are placed by the same caret.
    slash_menu = slash::MenuState { .start = slash };
    link_menu.reset();
}

// Reads the query out of the text between the slash and the caret, so typing, deleting and moving
// the caret need no bookkeeping. With the slash at 10 and the caret at 14, "/tab" gives "tab";
// right behind the slash the query is empty but still stands.
std::optional<std::string> Editor::slash_query() const
{
    if (!slash_menu)
        return std::nullopt;
    std::optional<std::size_t> const caret = lone_caret(document);
    rope::Rope const& text = document.text();
    std::size_t const start = slash_menu->start;
    // The order matters: a caret past the start and within the text shows that the start can be
    // read. A slash that was deleted or overwritten ends the query.
    if (!caret || *caret <= start || *caret > text.len_chars() || text.char_at(start) != U'/')
        return std::nullopt;
    if (*caret - start - 1 > LONGEST_SLASH_QUERY)
        return std::nullopt;
    std::string query = text.slice(start + 1, *caret);
    // A space is refused only in front: "/ or" ends the query, while "/code block" goes on.
    if (query.find_first_of("\n\r/") != std::string::npos || query.starts_with(' '))
        return std::nullopt;
    return query;
}

// Returns whether the key was used up. A key that is neither Escape nor an up or down arrow writes
// the selected row, so callers must pass only keys meant for the menu.
bool Editor::slash_key(
    layout::Layouter const& lay, gui::input::KeyEvent const& key, wendle_ui::commands::CommandRegistry const& registry)
{
    bool const escape = key.key == gui::Key::Escape;
    std::optional<std::string> const query = slash_query();
    std::vector<wendle_ui::commands::CommandSpec const*> const rows
        = query ? slash::matching(*query, registry) : std::vector<wendle_ui::commands::CommandSpec const*> {};
    // Enter and Tab then keep their ordinary meaning in the text.
    if (rows.empty() || escape) {
        // Escape is used up even when no row matched; other keys go back to the caller.
        slash_menu.reset();
        return escape;
    }
    if (is_menu_move(key)) {
        // Rows exist only when there is a query, and a query only when the menu is open, so the
        // menu can be dereferenced.
        step(*slash_menu, key.key, rows.size());
        return true;
    }
    apply_slash(lay, *rows[std::min(slash_menu->selected, rows.size() - 1)], registry.specs());
    return true;
}

// Replaces the stretch from the slash to the caret, with nothing for a command that is then run,
// or with the expanded snippet.
void Editor::apply_slash(layout::Layouter const& lay, wendle_ui::commands::CommandSpec const& spec,
    std::vector<wendle_ui::commands::CommandSpec> const& specs)
{
    if (!slash_menu)
        return;
    std::size_t const start = slash_menu->start;
    // Closed before any edit, so the early returns below leave no menu behind. The start has to be
    // copied out first.
    slash_menu.reset();
    std::vector<Selection> const& all = document.selections();
    std::size_t const caret = all[std::min(document.primary(), all.size() - 1)].head;
    rope::Rope const& text = document.text();
    if (caret < start || caret > text.len_chars())
        return;
    if (!spec.snippet) {
        // If the removal is refused, the command is not run either.
        if (!document.replace_range(start, caret, "").has_value())
            return;
        document.set_selection(Selection::caret(start));
        // The command's own insertion joins this removal's undo step.
        slash_mark = document.edits();
        run_id(lay, spec.id, specs);
    } else {
        // Worked out while the slash and query are still in the text. The offset counts from the
        // start of the expansion: start 10 and offset 3 put the caret at 13.
        auto const [expanded, offset] = slash::snippet_at(text, start, caret, slash::fill(*spec.snippet), spec.block);
        if (!document.replace_range(start, caret, expanded).has_value())
            return;
        document.set_selection(Selection::caret(start + offset));
    }
    reveal_caret = true;
    // A snippet that leaves the caret right behind "[[" goes straight on to the link menu.
    open_links();
}

void Editor::open_links()
{
    if (code_lang)
        return;
    std::optional<std::size_t> const caret = lone_caret(document);
    if (!caret || *caret < 2)
        return;
    std::size_t const head = *caret;
    rope::Rope const& text = document.text();
    // The test against the head keeps the look back inside the text: with the caret at 2, a third
    // bracket is answered with no and nothing is read.
    auto bracket = [&](std::size_t back) { return head >= back && text.char_at(head - back) == U'['; };
    if (!bracket(1) || !bracket(2) || bracket(3))
        return;
    if (verbatim_line(text.line_of(head), true))
        return;
    // Here the start lies behind the brackets, unlike the slash menu's, so they stand at start - 2
    // and start - 1.
    link_menu = slash::MenuState { .start = head };
    slash_menu.reset();
}

std::optional<std::pair<std::vector<link_menu::Candidate>, std::optional<std::string>>> Editor::link_items(
    EditorEnv const& env) const
{
    if (!link_menu)
        return std::nullopt;
    std::optional<std::size_t> const caret = lone_caret(document);
    rope::Rope const& text = document.text();
    std::size_t const start = link_menu->start;
    // A caret right at the start is allowed and gives an empty query.
    if (!caret || *caret < start || *caret > text.len_chars() || start < 2)
        return std::nullopt;
    if (text.char_at(start - 2) != U'[' || text.char_at(start - 1) != U'[')
        return std::nullopt;
    if (*caret - start > link_menu::LONGEST_QUERY)
        return std::nullopt;
    std::string const query = text.slice(start, *caret);
    // A closing bracket, a "|", a "#" or another "[" ends the query, so "[[Plan#" has no rows.
    if (query.find_first_of("\n\r]|#[") != std::string::npos)
        return std::nullopt;
    std::vector<link_menu::Candidate> candidates = link_menu::matching(query, note_texts(env));
    // Must come before the pair below, which moves the candidates away.
    std::optional<std::string> name = link_menu::new_note(query, candidates);
    return std::pair { std::move(candidates), std::move(name) };
}

link_menu::NoteTexts const& Editor::note_texts(EditorEnv const& env) const
{
    // Static because the key keeps their addresses, which must stay the same from one call to the
    // next.
    static std::vector<wendle_core::vault::Node> const no_notes;
    static wendle_core::vault::NoteIndex const no_index;
    std::vector<wendle_core::vault::Node> const& tree = env.tree ? *env.tree : no_notes;
    wendle_core::vault::NoteIndex const& index = env.index ? *env.index : no_index;
    NoteTextsKey key { .tree = &tree,
        .tree_generation = env.tree_generation,
        .index = &index,
        .index_changes = index.changes(),
        .root = env.vault_root ? *env.vault_root : std::filesystem::path {} };
    // Without a generation a changed tree cannot be told from the same one.
    if (!m_note_texts || env.tree_generation == 0 || m_note_texts_key != key) {
        std::optional<std::filesystem::path> root;
        if (env.vault_root)
            root = *env.vault_root;
        // Replacing the texts can end the life of the old ones, so a returned reference should not
        // be kept across calls.
        m_note_texts = std::make_shared<link_menu::NoteTexts const>(tree, index, root);
        m_note_texts_key = std::move(key);
    }
    return *m_note_texts;
}

bool Editor::link_key(gui::input::KeyEvent const& key, EditorEnv const& env)
{
    bool const escape = key.key == gui::Key::Escape;
    auto const items = link_items(env);
    // The offer of a new note is one more row after the matches: 5 matches and a name make 6 rows.
    std::size_t const rows = items ? items->first.size() + (items->second ? 1 : 0) : 0;
    if (rows == 0 || escape) {
        link_menu.reset();
        return escape;
    }
    if (is_menu_move(key)) {
        step(*link_menu, key.key, rows);
        return true;
    }
    std::size_t const row = std::min(link_menu->selected, rows - 1);
    // A row past the matches exists only when there is a name, so the second part is set whenever
    // it is read.
    apply_link(row < items->first.size() ? items->first[row].link : *items->second);
    return true;
}

void Editor::apply_link(std::string_view link)
{
    if (!link_menu)
        return;
    std::size_t const start = link_menu->start;
    link_menu.reset();
    std::vector<Selection> const& all = document.selections();
    std::size_t const caret = all[std::min(document.primary(), all.size() - 1)].head;
    rope::Rope const& text = document.text();
    if (start < 2 || caret < start || caret > text.len_chars())
        return;
    // Closing brackets typed ahead are taken in, so the link never ends in four.
    std::size_t const end
        = caret + 2 <= text.len_chars() && text.char_at(caret) == U']' && text.char_at(caret + 1) == U']' ? caret + 2
                                                                                                          : caret;
    // Both opening brackets are written anew, which is why the replaced range begins at start - 2.
    std::string const written = "[[" + std::string(link) + "]]";
    if (!document.replace_range(start - 2, end, written).has_value())
        return;
    // Positions count characters, not bytes. With start 12, "[[Café]]" is 8 characters in 9 bytes,
    // and the caret lands at 10 + 8 = 18.
    document.set_selection(Selection::caret(start - 2 + wendle_shared::utf8::count_chars(written)));
    reveal_caret = true;
}

} // namespace wendle_editor
