#include "wendle_core/vault/resolve.hpp"

#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/syntax.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::vault {

namespace {

    /// Appends the parts of a '/'-separated text to `out` (held as "/part/part"),
    /// dropping "." parts and letting ".." remove the part before it.
    void push_parts(std::string& out, std::string_view text)
    {
        while (!text.empty()) {
            auto slash = text.find('/');
            auto part = text.substr(0, slash);
            text = slash == std::string_view::npos ? std::string_view {} : text.substr(slash + 1);
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                auto last = out.rfind('/');
                out.erase(last == std::string::npos ? 0 : last);
                continue;
            }
            out += '/';
            out += part;
        }
    }

    /// The key a note is entered under by path, worked out component by
    /// component: for roots and paths the quick form below cannot take.
    std::optional<std::string> path_key_by_parts(std::filesystem::path const& root, std::filesystem::path const& path)
    {
        if (!starts_with(path, root))
            return std::nullopt;
        auto const skip
            = static_cast<size_t>(std::ranges::count_if(root, [](auto const& part) { return !part.empty(); }));
        std::vector<std::string> parts;
        for (auto const& part : path) {
            if (!part.empty())
                parts.push_back(part.native());
        }
        if (parts.size() <= skip)
            return std::nullopt;
        parts.back() = std::string(stem_of(parts.back()));
        std::string text;
        for (size_t index = skip; index < parts.size(); ++index) {
            if (index > skip)
                text += '/';
            text += parts[index];
        }
        return lower(wendle_fs::text::lossy(text));
    }

    /// The root's text without trailing separators; empty when that leaves
    /// nothing but a separator (or nothing at all).
    std::string_view bare_root(std::filesystem::path const& root)
    {
        std::string_view text = root.native();
        while (!text.empty() && text.back() == '/')
            text.remove_suffix(1);
        return text;
    }

    /// The key a note is entered under by path: its path below the root with the
    /// last extension removed, lower-cased. None when it is not below the root.
    ///
    /// A path whose text is the root's text, a separator and more has the
    /// root's components first, so the key is cut from the text without
    /// splitting either into components: that split was most of the cost of
    /// building a resolver for a large vault.
    std::optional<std::string> path_key(
        std::filesystem::path const& root, std::string_view bare, std::filesystem::path const& path)
    {
        std::string_view const whole = path.native();
        if (bare.empty() || whole.size() <= bare.size() + 1 || !whole.starts_with(bare) || whole[bare.size()] != '/')
            return path_key_by_parts(root, path);
        std::string_view rest = whole.substr(bare.size() + 1);
        // Runs of separators and a trailing one name no component.
        while (!rest.empty() && rest.back() == '/')
            rest.remove_suffix(1);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        if (rest.empty())
            return std::nullopt;
        auto const slash = rest.rfind('/');
        std::string_view const name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        std::string text;
        text.reserve(rest.size());
        std::string_view const folders = slash == std::string_view::npos ? std::string_view {} : rest.substr(0, slash);
        for (char c : folders) {
            if (c == '/' && (text.empty() || text.back() == '/'))
                continue;
            text += c;
        }
        if (!text.empty())
            text += '/';
        text += stem_of(name);
        if (wendle_shared::utf8::is_valid(text))
            return lower(text);
        return lower(wendle_fs::text::lossy(text));
    }

    struct FileCount {
        size_t files = 0;
        size_t notes = 0;
    };

    void count_files(std::vector<Node> const& nodes, FileCount& count)
    {
        for (auto const& node : nodes) {
            if (node.children) {
                count_files(*node.children, count);
                continue;
            }
            ++count.files;
            count.notes += is_note(node.path) ? 1 : 0;
        }
    }

    std::string_view after_last_slash(std::string_view text)
    {
        auto slash = text.rfind('/');
        return slash == std::string_view::npos ? text : text.substr(slash + 1);
    }

} // namespace

Resolver::Resolver(std::filesystem::path root, std::vector<Node> const& tree)
    : m_root(std::move(root))
{
    // Sized once for the whole tree: growing the lists and maps step by step
    // moved every entry and hashed every key again at each step.
    FileCount count;
    count_files(tree, count);
    m_paths.reserve(count.files);
    m_keyed.reserve(count.files + count.notes);
    m_files.reserve(count.files);
    m_notes_by_path.reserve(count.notes);
    m_notes_by_name.reserve(count.notes);
    m_others_by_name.reserve(count.files - count.notes);
    enter(tree, bare_root(m_root));
}

void Resolver::enter(std::vector<Node> const& nodes, std::string_view bare_root)
{
    auto const path_at = [this](uint32_t place) { return std::string_view(m_paths[place].native()); };
    for (auto const& node : nodes) {
        if (node.children) {
            enter(*node.children, bare_root);
            continue;
        }
        auto const file = static_cast<uint32_t>(m_paths.size());
        m_paths.push_back(node.path);
        if (!m_files.insert(file, path_at)) {
            m_paths.pop_back();
            continue;
        }
        if (!is_note(node.path)) {
            enter_key(m_others_by_name, lower(node.name), file);
            continue;
        }
        if (auto key = path_key(m_root, bare_root, node.path))
            enter_key(m_notes_by_path, std::move(*key), file);
        enter_key(m_notes_by_name, lower(node.name), file);
    }
}

void Resolver::enter_key(TextSlots& map, std::string key, uint32_t file)
{
    auto const place = static_cast<uint32_t>(m_keyed.size());
    m_keyed.push_back({ std::move(key), file });
    if (!map.insert(place, [this](uint32_t at) { return std::string_view(m_keyed[at].key); }))
        m_keyed.pop_back();
}

std::filesystem::path const* Resolver::by_key(TextSlots const& map, std::string_view key) const
{
    auto found = map.find(key, [this](uint32_t at) { return std::string_view(m_keyed[at].key); });
    return found ? &m_paths[m_keyed[*found].file] : nullptr;
}

std::filesystem::path const* Resolver::exact(std::string_view base, std::string_view target, std::string& scratch) const
{
    scratch.clear();
    bool absolute = target.starts_with('/') || base.starts_with('/');
    if (!target.starts_with('/'))
        push_parts(scratch, base);
    push_parts(scratch, target);
    // One character appended, not a literal chosen by a condition: g++ 12
    // at -O3 reads that assignment as a copy of unbounded length and stops
    // a build with -Werror.
    if (scratch.empty()) {
        if (absolute)
            scratch.push_back('/');
    } else if (!absolute) {
        scratch.erase(0, 1);
    }
    auto found = m_files.find(scratch, [this](uint32_t at) { return std::string_view(m_paths[at].native()); });
    return found ? &m_paths[*found] : nullptr;
}

std::filesystem::path const* Resolver::resolve_in(std::filesystem::path const& folder, std::string_view link) const
{
    auto decoded = syntax::percent_decode(link_target(link));
    std::ranges::replace(decoded, '\\', '/');
    if (decoded.empty())
        return nullptr;

    std::string scratch;
    scratch.reserve(folder.native().size() + decoded.size() + 8);
    std::string with_md = decoded + ".md";
    for (std::string_view base : { std::string_view(folder.native()), std::string_view(m_root.native()) }) {
        if (auto const* hit = exact(base, decoded, scratch))
            return hit;
        if (auto const* hit = exact(base, with_md, scratch))
            return hit;
    }

    auto const key = lower(decoded);
    std::string_view const bare = key.ends_with(".md") ? std::string_view(key).substr(0, key.size() - 3) : key;
    if (auto const* hit = by_key(m_notes_by_path, bare))
        return hit;
    if (auto const* hit = by_key(m_notes_by_name, after_last_slash(bare)))
        return hit;
    return by_key(m_others_by_name, after_last_slash(key));
}

std::string_view link_target(std::string_view link)
{
    return wendle_shared::utf8::trim(link.substr(0, link.find_first_of("|#")));
}

std::string link_key(std::filesystem::path const& path)
{
    std::string_view name = path.native();
    name = after_last_slash(name);
    if (name.empty())
        return {};
    if (is_note(path))
        name = stem_of(name);
    return lower(wendle_fs::text::lossy(name));
}

bool mentions(std::string_view link, std::string_view key)
{
    // Backlinks ask this of every link in the vault: plain ASCII links, the
    // usual kind, are searched in place without decoding or lowering a copy.
    // Lowering ASCII yields ASCII, so a key with any other byte is absent.
    bool const plain
        = std::ranges::none_of(link, [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; });
    if (!plain)
        return lower(syntax::percent_decode(link)).find(key) != std::string::npos;
    auto const fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto found = std::ranges::search(link, key, [&](char a, char b) { return fold(a) == b; });
    return !found.empty() || key.empty();
}

NameMap files_by_name(std::filesystem::path const& folder)
{
    NameMap found;
    std::vector<std::filesystem::path> pending { folder };
    while (!pending.empty()) {
        auto current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        std::filesystem::directory_iterator listing(current, error);
        if (error)
            continue;
        for (; listing != std::filesystem::directory_iterator(); listing.increment(error)) {
            auto const& entry = *listing;
            auto name = entry.path().filename().native();
            if (wendle_fs::text::lossy(name).starts_with('.'))
                continue;
            std::error_code type_error;
            auto type = entry.symlink_status(type_error).type();
            if (type_error)
                continue;
            if (type == std::filesystem::file_type::directory) {
                pending.push_back(entry.path());
                continue;
            }
            found.try_emplace(name, current / name);
        }
    }
    return found;
}

NameMap files_by_name_in(wendle_fs::Fs const& fs)
{
    NameMap found;
    auto const root = fs.root();
    // Each folder still to list, with how deep it lies.
    std::vector<std::pair<std::optional<wendle_fs::VPath>, size_t>> pending { { std::nullopt, 0 } };
    while (!pending.empty()) {
        auto [current, depth] = std::move(pending.back());
        pending.pop_back();
        auto listed = fs.read_dir(current);
        if (!listed)
            continue;
        for (auto const& entry : *listed) {
            if (entry.name.starts_with('.'))
                continue;
            auto path = child_path(current, entry.name);
            if (!path)
                continue;
            if (entry.is_dir) {
                // The tree leaves deeper folders out; so does the name map.
                if (depth < MAX_DEPTH)
                    pending.emplace_back(std::move(*path), depth + 1);
                continue;
            }
            if (!found.contains(entry.name))
                found.try_emplace(entry.name, path->to_abs(root));
        }
    }
    return found;
}

bool is_folder_note_of(std::filesystem::path const& note, std::string_view folder_name)
{
    auto name = plain_name(note);
    if (!name)
        return false;
    return equal_ascii_caseless(wendle_fs::text::lossy(stem_of(*name)), folder_name);
}

std::optional<std::filesystem::path> folder_note_named_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view name)
{
    auto const root = fs.root();
    std::optional<wendle_fs::VPath> listed_folder;
    bool const is_root = starts_with(folder, root) && starts_with(root, folder);
    if (!is_root) {
        listed_folder = wendle_fs::VPath::from_abs(root, folder);
        if (!listed_folder)
            return std::nullopt;
    }
    auto listed = fs.read_dir(listed_folder);
    if (!listed)
        return std::nullopt;
    for (auto const& entry : *listed) {
        if (entry.is_dir)
            continue;
        auto path = folder / entry.name;
        if (is_note(path) && is_folder_note_of(path, name))
            return path;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> folder_note_in(wendle_fs::Fs const& fs, std::filesystem::path const& folder)
{
    auto name = plain_name(folder);
    if (!name)
        return std::nullopt;
    return folder_note_named_in(fs, folder, wendle_fs::text::lossy(*name));
}

} // namespace wendle_core::vault
