#include "wendle_editor/link_menu.hpp"

#include <algorithm>
#include <unordered_map>

#include "gui/ui.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/menu_list.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_editor::link_menu {

namespace vault = wendle_core::vault;
namespace utf8 = wendle_shared::utf8;

namespace {

    bool word_starts(std::string_view text, std::string_view q)
    {
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t const end = std::min(text.find_first_of(" -_", at), text.size());
            if (text.substr(at, end - at).starts_with(q))
                return true;
            at = end + 1;
        }
        return false;
    }

    /// The score below a prefix of name or title, which the caller tried first.
    std::optional<int> later_score(
        std::string_view q, std::string_view name, std::string_view title, std::string_view rel)
    {
        if (word_starts(name, q) || word_starts(title, q))
            return 1;
        if (rel.find(q) != std::string_view::npos || title.find(q) != std::string_view::npos)
            return 2;
        if (in_order(title, q) || in_order(name, q))
            return 3;
        return std::nullopt;
    }

    /// The folder part of a stem: up to its last "/".
    std::string_view folder_of(std::string_view stem)
    {
        std::size_t const slash = stem.rfind('/');
        return slash == std::string_view::npos ? std::string_view {} : stem.substr(0, slash);
    }

    std::optional<gui::Color32> color_of(vault::NoteMeta const* meta)
    {
        if (!meta || !meta->color)
            return std::nullopt;
        if (std::optional<gui::Color32> const named = wendle_ui::theme::named_color(*meta->color))
            return named;
        return wendle_ui::theme::parse_color(*meta->color);
    }

    /// What one note scored, and where it is in the tree's order.
    struct Scored {
        int score = 0;
        std::size_t note = 0;
        std::string title;
    };

} // namespace

bool in_order(std::string_view text, std::string_view query)
{
    std::size_t from = 0;
    for (std::size_t at = 0; at < query.size();) {
        utf8::Decoded const d = utf8::decode(query, at);
        std::string_view const piece = query.substr(at, d.length);
        at += d.length;
        if (utf8::is_white_space(d.code_point))
            continue;
        std::size_t const found = text.find(piece, from);
        if (found == std::string_view::npos)
            return false;
        from = found + piece.size();
    }
    return true;
}

std::string vault_stem(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root)
{
    std::filesystem::path const rel
        = root && !root->empty() && vault::starts_with(path, *root) ? path.lexically_relative(*root) : path;
    std::string text = wendle_fs::text::lossy(rel.generic_string());
    // Only the file name's dot starts an extension; a dotted folder keeps its name.
    std::size_t const dot = text.rfind('.');
    std::size_t const slash = text.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        text.resize(dot);
    return text;
}

std::string link_target(std::filesystem::path const& path, std::vector<vault::Node> const& tree,
    std::optional<std::filesystem::path> const& root)
{
    std::string const file = wendle_fs::text::lossy(path.filename().native());
    std::string const stem(vault::stem_of(file));
    std::string const key = vault::lower(stem);
    std::size_t same = 0;
    for (vault::Node const* note : vault::notes(tree))
        same += vault::lower(note->name) == key ? 1 : 0;
    return same <= 1 ? stem : vault_stem(path, root);
}

std::vector<Candidate> matching(std::string_view query, std::vector<vault::Node> const& tree,
    vault::NoteIndex const& index, std::optional<std::filesystem::path> const& root)
{
    std::string const q = vault::lower(utf8::trim(query));
    std::vector<vault::Node const*> const notes = vault::notes(tree);
    std::vector<std::string> names;
    names.reserve(notes.size());
    std::unordered_map<std::string_view, std::size_t> named;
    named.reserve(notes.size());
    for (vault::Node const* note : notes)
        names.push_back(vault::lower(note->name));
    for (std::string const& name : names)
        ++named[name];

    std::vector<Scored> scored;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        vault::NoteMeta const* meta = index.meta(notes[i]->path);
        std::string const& title = meta && meta->title ? *meta->title : notes[i]->name;
        std::string const lower_title = meta && meta->title ? vault::lower(title) : names[i];
        std::optional<int> s;
        if (q.empty() || names[i].starts_with(q) || lower_title.starts_with(q))
            s = 0;
        else
            s = later_score(q, names[i], lower_title, vault::lower(vault_stem(notes[i]->path, root)));
        if (s)
            scored.push_back(Scored { *s, i, title });
    }
    auto const before = [](Scored const& a, Scored const& b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (int const c = a.title.compare(b.title); c != 0)
            return c < 0;
        return a.note < b.note;
    };
    std::size_t const kept = std::min(scored.size(), MOST);
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(), before);
    scored.resize(kept);

    std::vector<Candidate> out;
    out.reserve(kept);
    for (Scored& s : scored) {
        vault::Node const& note = *notes[s.note];
        std::string const stem = vault_stem(note.path, root);
        Candidate c;
        c.path = wendle_fs::text::lossy(note.path.generic_string());
        c.title = std::move(s.title);
        c.folder = std::string(folder_of(stem));
        c.link = named[names[s.note]] > 1 ? stem : note.name;
        c.color = color_of(index.meta(note.path));
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<std::string> new_note(std::string_view query, std::span<Candidate const> candidates)
{
    std::string_view const name = utf8::trim(query);
    if (name.empty())
        return std::nullopt;
    for (Candidate const& c : candidates) {
        if (vault::equal_ascii_caseless(name, c.title) || vault::equal_ascii_caseless(name, c.link))
            return std::nullopt;
    }
    return std::string(name);
}

std::string new_note_label(std::string_view name)
{
    return "Link to a new note \u201c" + std::string(name) + "\u201d";
}

void new_row(gui::ui::Ui& ui, gui::Rect rect, gui::Id id, bool hovered, std::string_view name, bool selected,
    wendle_ui::widgets::Kit const& kit)
{
    std::string const label = new_note_label(name);
    wendle_ui::widgets::Row row(kit, label);
    row.lead = wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::NewNote);
    row.icon_color = kit.theme.accent;
    row.selected = selected;
    (void)row.paint(ui, rect, id, hovered);
}

slash::MenuOutcome show(gui::ui::Ui& ui, gui::Id area, gui::Rect caret, std::span<Candidate const> candidates,
    std::optional<std::string> const& new_name, slash::MenuState& state, wendle_ui::theme::Theme const& theme,
    wendle_ui::widgets::Kit const& kit)
{
    menu::ListLook const look { .row = ROW, .width = WIDTH, .rows_shown = ROWS_SHOWN, .empty = EMPTY_TEXT };
    std::size_t const rows = candidates.size() + (new_name ? 1 : 0);
    return menu::show_list(ui, area, caret, look, rows, state, theme, kit,
        [&](gui::ui::Ui& inner, gui::Response const& r, std::size_t index, bool selected) {
            if (index >= candidates.size()) {
                new_row(inner, r.rect, r.id, r.hovered, *new_name, selected, kit);
                return;
            }
            Candidate const& c = candidates[index];
            wendle_ui::widgets::Row row(kit, c.title);
            row.lead = wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::File);
            if (c.color)
                row.icon_color = c.color;
            else if (!selected)
                row.icon_color = theme.text_faint;
            if (!c.folder.empty())
                row.detail = wendle_ui::widgets::RowDetail { c.folder, theme.text_faint };
            row.selected = selected;
            (void)row.paint(inner, r.rect, r.id, r.hovered);
        });
}

} // namespace wendle_editor::link_menu
