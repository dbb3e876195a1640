/*
 * Turns part of the vault tree into the Markdown list that stands between a note's waypoint
 * markers. `contents` finds the nodes beside the note and passes them to `list`, which recurses
 * through folders and asks one `Linker` for the text of each link. `update` then wraps a finished
 * body in the marker lines and yields nothing when the note already holds that text. The Linker
 * only points at the resolver and the index, so both must outlive it.
 */
#include "wendle_core/waypoint/list.hpp"

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::waypoint {

namespace {

    std::string as_text(std::filesystem::path const& path)
    {
        std::string text;
        auto const u8 = path.u8string();
        std::string_view const raw(reinterpret_cast<char const*>(u8.data()), u8.size());
        // Names that aren't UTF-8 still get a link the note can hold.
        for (size_t at = 0; at < raw.size();) {
            // A byte that cannot be decoded becomes the replacement character; a genuine U+FFFD in
            // the name takes the same branch and comes out unchanged.
            auto const d = wendle_shared::utf8::decode(raw, at);
            if (d.code_point == wendle_shared::utf8::REPLACEMENT)
                wendle_shared::utf8::append(text, d.code_point);
            else
                text.append(raw.substr(at, d.length));
            at += d.length;
        }
        std::ranges::replace(text, '\\', '/');
        return text;
    }

    // A title holding link brackets or a line break would end the link (and
    // the list line) early and leave broken markup in the note.
    bool fits_in_link(std::string_view shown)
    {
        return shown.find("]]") == std::string_view::npos && shown.find("[[") == std::string_view::npos
            && shown.find('\n') == std::string_view::npos && shown.find('\r') == std::string_view::npos;
    }

    // Dereferences `children` unchecked, so it may only be given a folder. With several matches
    // the first in sibling order wins.
    vault::Node const* folder_note_of(vault::Node const& folder)
    {
        for (vault::Node const& child : *folder.children) {
            if (!child.is_folder() && vault::is_note(child.path) && vault::is_folder_note_of(child.path, folder.name))
                return &child;
        }
        return nullptr;
    }

} // namespace

std::string Linker::link(vault::Node const& note_node) const
{
    std::filesystem::path const folder = note.has_parent_path() ? note.parent_path() : resolver->root();
    std::filesystem::path const* resolved = resolver->resolve_in(folder, note_node.name);
    std::string target;
    // The short form is only right when it leads back to this very note: with "a/Plan.md" and
    // "b/Plan.md", "Plan" can reach just one of them from here, and the other needs its path.
    if (resolved && *resolved == note_node.path) {
        target = note_node.name;
    } else {
        std::filesystem::path path
            = vault::starts_with(note_node.path, root) ? note_node.path.lexically_relative(root) : note_node.path;
        path.replace_extension();
        target = as_text(path);
    }
    std::string shown = note_node.name;
    if (auto title = index->title_of(note_node.path); title && fits_in_link(*title))
        shown = std::move(*title);
    if (shown == target)
        return "[[" + target + "]]";
    return "[[" + target + "|" + shown + "]]";
}

std::optional<std::pair<Range, std::string>> update(std::string_view text, std::string_view body)
{
    auto const range = find(text);
    if (!range)
        return std::nullopt;
    std::string block;
    block.reserve(BEGIN.size() + body.size() + END.size() + 1);
    // `body` has to end in its own line break, as `list` leaves it, or the end marker would share
    // a line with the last entry and `find` would miss it.
    block.append(BEGIN).append("\n").append(body).append(END);
    if (text.substr(range->first, range->second - range->first) == block)
        return std::nullopt;
    return std::pair { *range, std::move(block) };
}

void list(std::span<vault::Node const> nodes, size_t depth, std::filesystem::path const* leave_out,
    Linker const& linker, std::string& out)
{
    for (vault::Node const& node : nodes) {
        if (leave_out && node.path == *leave_out)
            continue;
        if (!node.is_folder()) {
            if (!vault::is_note(node.path))
                continue;
            out.append(depth, '\t').append("- ").append(linker.link(node)).append("\n");
            continue;
        }
        // A folder with a folder note links to it from its own line, so the note's path goes down
        // as `leave_out` to keep it from being listed again inside.
        vault::Node const* folder_note = folder_note_of(node);
        out.append(depth, '\t').append("- **");
        out.append(folder_note ? linker.link(*folder_note) : node.name);
        out.append("**\n");
        list(*node.children, depth + 1, folder_note ? &folder_note->path : nullptr, linker, out);
    }
}

std::string contents(std::vector<vault::Node> const& tree, std::filesystem::path const& root,
    std::filesystem::path const& note, vault::Resolver const& resolver, vault::NoteIndex const& index)
{
    if (!note.has_parent_path())
        return {};
    std::vector<vault::Node> const* items = vault::folder_of(tree, root, note.parent_path());
    std::string out;
    if (!items)
        return out;
    Linker const linker { root, note, &resolver, &index };
    list(*items, 0, &note, linker, out);
    return out;
}

} // namespace wendle_core::waypoint
