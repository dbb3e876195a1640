/*
 * Keeps the hidden items as vault path texts and stores them as a text file with one path per
 * line. `parse` brings lines to the form `VPath` gives them, and `to_text` writes them so that
 * they read back as the same items. Hiding a folder covers what lies below it: `covers`, `moved`
 * and `removed` share the prefix test in `path_under`, while `set` works on the exact entry alone.
 */
#include "wendle_core/hidden.hpp"

#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_shared/utf8.hpp"

#include <iterator>
#include <vector>

namespace wendle_core::hidden {

namespace fs = std::filesystem;
using wendle_fs::VPath;

namespace {

    /// `under` with the item already read as a vault path.
    bool path_under(VPath const& item, std::string_view folder)
    {
        // Parsing first lets differently written forms of a folder compare alike; one that does
        // not parse covers nothing. The slash test then keeps "ab" from counting as below "a".
        auto parsed = VPath::parse(folder);
        if (!parsed)
            return false;
        std::string_view text = item.text();
        std::string_view prefix = parsed->text();
        return text.starts_with(prefix) && (text.size() == prefix.size() || text[prefix.size()] == '/');
    }

} // namespace

std::optional<std::string> rel(fs::path const& root, fs::path const& path)
{
    auto inside = VPath::from_abs(root, path);
    if (!inside)
        return std::nullopt;
    return inside->text();
}

bool under(std::string_view item, std::string_view folder)
{
    auto parsed = VPath::parse(item);
    return parsed && path_under(*parsed, folder);
}

std::optional<fs::path> absolute_of(fs::path const& root, std::string_view entry)
{
    auto path = VPath::exact(entry);
    if (!path)
        return std::nullopt;
    return path->to_abs(root);
}

Hidden Hidden::load_in(wendle_fs::Fs const& fs)
{
    // Comes before the read because `save_in` leaves its write for later; reading first could
    // return the list from before the last save.
    later::wait();
    auto text = fs.read(*VPath::exact(FILE_PATH));
    // A file that cannot be read or is not valid UTF-8 counts as an empty list, so the caller
    // cannot tell these cases from having nothing hidden.
    if (!text || !wendle_shared::utf8::is_valid(*text))
        return {};
    return parse(*text);
}

void Hidden::save_in(std::shared_ptr<wendle_fs::Fs> fs) const
{
    vault::write_own_later_in(std::move(fs), *VPath::exact(FILE_PATH), to_text());
}

Hidden Hidden::parse(std::string_view text)
{
    Hidden hidden;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = wendle_shared::utf8::trim(line);
        if (line.empty() || line.starts_with('#'))
            continue;
        // Lines that are no vault path are dropped, as are comments, so neither returns when the
        // list is saved again.
        if (auto path = VPath::parse(line))
            hidden.m_entries.insert(path->text());
    }
    return hidden;
}

std::string Hidden::to_text() const
{
    std::string text;
    for (auto const& entry : m_entries) {
        // An item named "#..." would read back as a comment, and white space
        // around a name would be trimmed away, showing the item again;
        // "./" before it and "/" after it read as the same item.
        bool const guarded = entry.starts_with('#') || wendle_shared::utf8::trim(entry).size() != entry.size();
        if (guarded)
            text += "./";
        text += entry;
        if (guarded)
            text += '/';
        text += '\n';
    }
    return text;
}

bool Hidden::set(fs::path const& root, fs::path const& item, Hide hide)
{
    auto text = rel(root, item);
    if (!text)
        return false;
    if (hide == Hide::Yes)
        return m_entries.insert(std::move(*text)).second;
    // Removes the item's own entry and nothing else: an item hidden through a folder above it
    // stays covered, and the result is false.
    return m_entries.erase(*text) > 0;
}

bool Hidden::covers(fs::path const& root, fs::path const& item) const
{
    auto text = rel(root, item);
    if (!text)
        return false;
    auto parsed = VPath::parse(*text);
    if (!parsed)
        return false;
    for (auto const& entry : m_entries) {
        if (path_under(*parsed, entry))
            return true;
    }
    return false;
}

bool Hidden::moved(fs::path const& root, fs::path const& from, fs::path const& to)
{
    auto old_text = rel(root, from);
    auto new_text = rel(root, to);
    if (!old_text || !new_text)
        return false;
    auto old_path = VPath::parse(*old_text);
    if (!old_path)
        return false;
    // Moved entries wait here until the walk is over. Inserted at once, they could be met again:
    // moving "a" to "a/b" would turn "a" into "a/b", which lies below "a" and would be carried a
    // second time.
    std::vector<std::string> carried;
    for (auto at = m_entries.begin(); at != m_entries.end();) {
        auto entry = VPath::parse(*at);
        if (!entry || !path_under(*entry, old_path->text())) {
            ++at;
            continue;
        }
        carried.push_back(*new_text + entry->text().substr(old_path->text().size()));
        at = m_entries.erase(at);
    }
    for (auto& entry : carried)
        m_entries.insert(std::move(entry));
    // The strings have been moved out, but the vector keeps its size, so this still tells whether
    // an entry was carried, even to an equal path.
    return !carried.empty();
}

bool Hidden::removed(fs::path const& root, fs::path const& item)
{
    auto text = rel(root, item);
    if (!text)
        return false;
    return std::erase_if(m_entries, [&](std::string const& entry) { return under(entry, *text); }) > 0;
}

std::set<fs::path> Hidden::absolute(fs::path const& root) const
{
    std::set<fs::path> paths;
    for (auto const& entry : m_entries) {
        if (auto path = absolute_of(root, entry))
            paths.insert(std::move(*path));
    }
    return paths;
}

} // namespace wendle_core::hidden
