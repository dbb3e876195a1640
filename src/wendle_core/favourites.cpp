/*
 * Keeps an ordered list of vault path texts and reads and writes it as a small binary blob: three
 * magic bytes, a version byte, a count, then the entries. Operations on items first turn absolute
 * paths into vault texts with `rel` and give up when that fails. They then compare with the stored
 * texts as written, without parsing the entries again.
 */
#include "wendle_core/favourites.hpp"

#include <algorithm>
#include <unordered_set>

namespace wendle_core::favourites {

namespace fs = std::filesystem;
using wendle_idx::bytes::Bytes;

namespace {

    constexpr uint8_t MAGIC[] = { 'w', 'd', 'v' };
    constexpr uint8_t VERSION = 1;

    /// True when `entry` is `prefix` or lies below it, compared as written.
    bool at_or_below(std::string_view entry, std::string_view prefix)
    {
        // The slash test keeps siblings apart: "a/b" covers "a/b" and "a/b/c" but not "a/bc".
        return entry.starts_with(prefix) && (entry.size() == prefix.size() || entry[prefix.size()] == '/');
    }

} // namespace

Favourites Favourites::parse(wendle_idx::bytes::View bytes)
{
    Favourites list;
    // Five bytes are the least a blob can have: magic, version and at least one byte of count.
    // Another version gives an empty list.
    if (bytes.size() < 5 || !std::equal(std::begin(MAGIC), std::end(MAGIC), bytes.begin()) || bytes[3] != VERSION)
        return list;
    wendle_idx::bytes::Reader reader(bytes.subspan(4));
    auto count = reader.uint();
    if (!count)
        return list;
    std::unordered_set<std::string_view> seen;
    // The count may be damaged, so nothing is reserved from it and the first entry that cannot be
    // read ends the loop.
    for (uint64_t i = 0; i < *count; ++i) {
        auto entry = reader.str();
        if (!entry)
            break;
        if (entry->empty() || !seen.insert(*entry).second)
            continue;
        list.m_entries.emplace_back(*entry);
    }
    return list;
}

Bytes Favourites::to_bytes() const
{
    Bytes out(std::begin(MAGIC), std::end(MAGIC));
    out.push_back(VERSION);
    wendle_idx::bytes::put_uint(out, m_entries.size());
    for (auto const& entry : m_entries)
        wendle_idx::bytes::put_str(out, entry);
    return out;
}

bool Favourites::set(fs::path const& root, fs::path const& item, Favourite favourite)
{
    auto text = rel(root, item);
    if (!text)
        return false;
    auto found = std::ranges::find(m_entries, *text);
    if (favourite == Favourite::On) {
        if (found != m_entries.end())
            return false;
        m_entries.push_back(std::move(*text));
        return true;
    }
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}

bool Favourites::contains(fs::path const& root, fs::path const& item) const
{
    auto text = rel(root, item);
    return text && std::ranges::find(m_entries, *text) != m_entries.end();
}

bool Favourites::move_to(size_t from, size_t to)
{
    if (from >= m_entries.size() || to >= m_entries.size() || from == to)
        return false;
    // Taken out before the erase destroys its slot. Moving 0 to 2 in A B C D leaves B C D and then
    // gives B C A D; the last index is still valid, as it equals the shortened size.
    auto entry = std::move(m_entries[from]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(from));
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
    return true;
}

bool Favourites::moved(fs::path const& root, fs::path const& from, fs::path const& to)
{
    auto old_text = rel(root, from);
    auto new_text = rel(root, to);
    if (!old_text || !new_text)
        return false;
    bool changed = false;
    for (auto& entry : m_entries) {
        if (!at_or_below(entry, *old_text))
            continue;
        // The part below the old path is kept with its slash: moving "a/b" to "x" turns "a/b/c"
        // into "x/c", and "a/b" itself into "x".
        auto carried = *new_text + entry.substr(old_text->size());
        if (carried != entry) {
            entry = std::move(carried);
            changed = true;
        }
    }
    return changed;
}

bool Favourites::removed(fs::path const& root, fs::path const& item)
{
    auto text = rel(root, item);
    if (!text)
        return false;
    return std::erase_if(m_entries, [&](std::string const& entry) { return at_or_below(entry, *text); }) > 0;
}

std::vector<fs::path> Favourites::absolute(fs::path const& root) const
{
    std::vector<fs::path> paths;
    paths.reserve(m_entries.size());
    for (auto const& entry : m_entries) {
        if (auto path = hidden::absolute_of(root, entry))
            paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace wendle_core::favourites
