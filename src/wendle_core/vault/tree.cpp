#include "wendle_core/vault/tree.hpp"

#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/read.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace wendle_core::vault {

namespace {

    /// The path's components without the empty one a trailing separator makes.
    std::vector<std::filesystem::path> parts_of(std::filesystem::path const& path)
    {
        std::vector<std::filesystem::path> parts;
        for (auto const& part : path) {
            if (!part.empty())
                parts.push_back(part);
        }
        return parts;
    }

} // namespace

namespace {

    /// The extension of the path's last part, if it is a plain name with one
    /// (what extension_of gives for plain_name), found from the end: only
    /// the few bytes after the name's last '.' are looked at.
    std::optional<std::string_view> extension_at(std::filesystem::path const& path)
    {
        std::string_view const text = path.native();
        size_t dot = text.size();
        while (dot > 0 && text[dot - 1] != '.') {
            if (text[dot - 1] == '/')
                return std::nullopt;
            --dot;
        }
        // No dot, or one that starts the name (".md", "."): none. The name
        // ".." gives an empty extension, which names no kind of file.
        if (dot <= 1 || text[dot - 2] == '/')
            return std::nullopt;
        return text.substr(dot);
    }

    // Every walk and every list of notes asks these of each file: the name
    // and its extension are found once per question, not once per extension.
    bool is_note_extension(std::string_view extension)
    {
        return equal_ascii_caseless(extension, "md") || equal_ascii_caseless(extension, "markdown")
            || equal_ascii_caseless(extension, "txt");
    }

} // namespace

bool is_note(std::filesystem::path const& path)
{
    // Asked of every entry of big trees, so it reads only the path's tail:
    // back from the end to the last dot, at most as far as the longest
    // note extension reaches, and never past the last separator.
    std::string_view const text = path.native();
    constexpr std::size_t LONGEST = std::string_view("markdown").size() + 1;
    std::size_t const stop = text.size() > LONGEST ? text.size() - LONGEST : 0;
    std::size_t at = text.size();
    while (at > stop && text[at - 1] != '.' && text[at - 1] != '/')
        --at;
    if (at == 0 || text[at - 1] != '.')
        return false;
    std::size_t const dot = at - 1;
    // A name that starts with its only dot has no extension.
    if (dot == 0 || text[dot - 1] == '/')
        return false;
    std::string_view const extension = text.substr(at);
    switch (extension.size()) {
    case 2:
        return equal_ascii_caseless(extension, "md");
    case 3:
        return equal_ascii_caseless(extension, "txt");
    case 8:
        return equal_ascii_caseless(extension, "markdown");
    default:
        return false;
    }
}

bool is_board(std::filesystem::path const& path)
{
    auto extension = extension_at(path);
    return extension && equal_ascii_caseless(*extension, "canvas");
}

bool is_drawing(std::filesystem::path const& path)
{
    auto extension = extension_at(path);
    return extension && equal_ascii_caseless(*extension, "excalidraw");
}

std::string shown_as(std::filesystem::path const& path, std::string_view name)
{
    auto extension = extension_at(path);
    if (!extension
        || !(is_note_extension(*extension) || equal_ascii_caseless(*extension, "canvas")
            || equal_ascii_caseless(*extension, "excalidraw")))
        return std::string(name);
    return std::string(stem_of(name));
}

namespace {

    /// Where each node goes when the siblings are put in order: entry i of
    /// the result is the index of the node that comes i-th.
    std::vector<size_t> order_of(std::vector<Node> const& nodes)
    {
        struct Key {
            bool file;
            std::string name;
        };
        std::vector<Key> keys;
        keys.reserve(nodes.size());
        for (auto const& node : nodes)
            keys.push_back({ !node.is_folder(), lower(node.name) });
        std::vector<size_t> order(nodes.size());
        std::iota(order.begin(), order.end(), size_t { 0 });
        // UTF-8 bytes compare in the same order as the code points they encode.
        std::ranges::stable_sort(order, [&](size_t a, size_t b) {
            if (keys[a].file != keys[b].file)
                return !keys[a].file;
            return keys[a].name < keys[b].name;
        });
        return order;
    }

    std::vector<Node> moved_in_order(std::vector<Node>& nodes, std::vector<size_t> const& order)
    {
        std::vector<Node> sorted;
        sorted.reserve(nodes.size());
        for (size_t index : order)
            sorted.push_back(std::move(nodes[index]));
        return sorted;
    }

} // namespace

void in_order(std::vector<Node>& nodes)
{
    auto const order = order_of(nodes);
    nodes = moved_in_order(nodes, order);
}

void sort_paths(std::vector<std::filesystem::path>& paths)
{
    // path's own comparison goes component by component.
    std::ranges::stable_sort(paths, [](auto const& a, auto const& b) { return a.compare(b) < 0; });
}

namespace {

    /// `folder / name` for a plain name, parsed once: appending to a copy of
    /// the folder's path copied its parts and parsed them again, for every
    /// entry of the vault.
    std::filesystem::path joined(std::string const& folder, std::string_view name)
    {
        std::string text;
        text.reserve(folder.size() + 1 + name.size());
        text = folder;
        if (!text.empty() && text.back() != '/')
            text += '/';
        text += name;
        return std::filesystem::path(std::move(text));
    }

    /// One folder's entries, listed and sorted, before its folders are walked.
    struct Level {
        std::vector<Node> nodes;
        /// Beside each node: a folder's vault path.
        std::vector<std::optional<wendle_fs::VPath>> inner;
        /// Beside each node: a file's metadata as the listing gave it.
        std::vector<std::optional<wendle_fs::Metadata>> facts;
    };

    /// Lists one folder `depth` folders under the one the walk began in:
    /// names a vault path cannot hold, and folders past MAX_DEPTH, go to
    /// `unusable`. With `want_facts`, keeps each file's listed metadata.
    Level list_level(wendle_fs::Fs const& fs, std::optional<wendle_fs::VPath> const& folder, size_t depth,
        std::vector<std::filesystem::path>& unusable, bool want_facts)
    {
        Level level;
        std::vector<std::optional<wendle_fs::Metadata>> facts;
        auto listed = want_facts ? fs.read_dir_with_facts(folder, facts) : fs.read_dir(folder);
        if (!listed)
            return level;
        bool const have_facts = facts.size() == listed->size();
        auto const root = fs.root();
        auto const base = folder ? folder->to_abs(root) : root;
        std::vector<Node> nodes;
        std::vector<std::optional<wendle_fs::VPath>> inner_of;
        std::vector<std::optional<wendle_fs::Metadata>> facts_of;
        for (size_t at = 0; at < listed->size(); ++at) {
            auto const& entry = (*listed)[at];
            if (!entry.name.empty() && entry.name.front() == '.')
                continue;
            auto path = joined(base.native(), entry.name);
            if (!wendle_fs::VPath::can_hold(entry.name)) {
                unusable.push_back(std::move(path));
                continue;
            }
            if (entry.is_dir) {
                auto inner = child_path(folder, entry.name);
                if (!inner || depth >= MAX_DEPTH) {
                    unusable.push_back(std::move(path));
                    continue;
                }
                nodes.push_back(Node { entry.name, std::move(path), std::vector<Node> {} });
                inner_of.push_back(std::move(inner));
                facts_of.emplace_back(std::nullopt);
                continue;
            }
            auto name = shown_as(path, entry.name);
            nodes.push_back(Node { std::move(name), std::move(path), std::nullopt });
            inner_of.emplace_back(std::nullopt);
            facts_of.push_back(have_facts ? std::move(facts[at]) : std::nullopt);
        }
        auto const order = order_of(nodes);
        level.nodes = moved_in_order(nodes, order);
        level.inner.reserve(order.size());
        level.facts.reserve(order.size());
        for (size_t index : order) {
            level.inner.push_back(std::move(inner_of[index]));
            level.facts.push_back(std::move(facts_of[index]));
        }
        return level;
    }

    /// walk_in below a folder `depth` folders under the one the walk began in.
    /// With `note_facts`, appends each note's metadata as the listing gave it
    /// (none where it gave none), in the order `notes` lists the notes: the
    /// folders are walked after their level is sorted, so this walk visits
    /// the notes in that very order.
    std::vector<Node> walk_below(wendle_fs::Fs const& fs, std::optional<wendle_fs::VPath> const& folder, size_t depth,
        std::vector<std::filesystem::path>& unusable, std::vector<std::optional<wendle_fs::Metadata>>* note_facts)
    {
        Level level = list_level(fs, folder, depth, unusable, note_facts != nullptr);
        for (size_t at = 0; at < level.nodes.size(); ++at) {
            Node& node = level.nodes[at];
            if (node.children)
                *node.children = walk_below(fs, level.inner[at], depth + 1, unusable, note_facts);
            else if (note_facts && is_note(node.path))
                note_facts->push_back(std::move(level.facts[at]));
        }
        return std::move(level.nodes);
    }

    /// The facts each walked folder's listing gave, by the folder's child
    /// list, gathered in the order `notes` lists the notes.
    using FactsByLevel = std::unordered_map<std::vector<Node> const*, std::vector<std::optional<wendle_fs::Metadata>>>;

    void gather_facts(
        std::vector<Node> const& nodes, FactsByLevel& by_level, std::vector<std::optional<wendle_fs::Metadata>>& out)
    {
        auto found = by_level.find(&nodes);
        for (size_t at = 0; at < nodes.size(); ++at) {
            Node const& node = nodes[at];
            if (node.children)
                gather_facts(*node.children, by_level, out);
            else if (is_note(node.path))
                out.push_back(found != by_level.end() ? std::move(found->second[at]) : std::nullopt);
        }
    }

    /// Every folder is a task any thread may take: a vault of many folders
    /// is listed as many at a time, while the result is the one a walk on
    /// one thread gives.
    class ParallelWalk {
    public:
        ParallelWalk(wendle_fs::Fs const& fs, Walk& walk)
            : m_fs(fs)
            , m_walk(walk)
        {
            m_tasks.push_back({ std::nullopt, 0, &m_walk.tree });
            m_pending = 1;
        }

        /// Takes tasks until every folder is walked.
        void work() noexcept
        {
            std::vector<std::filesystem::path> unusable;
            FactsByLevel facts;
            std::unique_lock lock(m_mutex);
            while (true) {
                m_ready.wait(lock, [&] { return !m_tasks.empty() || m_pending == 0; });
                if (m_tasks.empty())
                    break;
                Task task = std::move(m_tasks.back());
                m_tasks.pop_back();
                lock.unlock();
                std::vector<Task> inner;
                try {
                    Level level = list_level(m_fs, task.folder, task.depth, unusable, true);
                    // The child list is in its final place before its folders
                    // are handed out: their tasks point into it.
                    *task.into = std::move(level.nodes);
                    for (size_t at = 0; at < task.into->size(); ++at) {
                        Node& node = (*task.into)[at];
                        if (node.children)
                            inner.push_back({ std::move(level.inner[at]), task.depth + 1, &*node.children });
                    }
                    facts.emplace(task.into, std::move(level.facts));
                } catch (...) {
                    // Out of memory: the folder shows what was put in place.
                    inner.clear();
                }
                lock.lock();
                m_pending += inner.size();
                --m_pending;
                for (auto& each : inner)
                    m_tasks.push_back(std::move(each));
                if (!inner.empty() || m_pending == 0)
                    m_ready.notify_all();
            }
            lock.unlock();
            std::lock_guard done(m_mutex);
            std::ranges::move(unusable, std::back_inserter(m_walk.unusable));
            for (auto& each : facts)
                m_facts.insert(std::move(each));
        }

        FactsByLevel& facts() { return m_facts; }

    private:
        struct Task {
            std::optional<wendle_fs::VPath> folder;
            size_t depth;
            std::vector<Node>* into;
        };

        wendle_fs::Fs const& m_fs;
        Walk& m_walk;
        std::mutex m_mutex;
        std::condition_variable m_ready;
        std::vector<Task> m_tasks;
        size_t m_pending = 0;
        FactsByLevel m_facts;
    };

    /// What scan_in does once the tree is there.
    void finish_walk(Walk& walk)
    {
        sort_paths(walk.unusable);
        if (std::ranges::none_of(walk.note_facts, [](auto const& facts) { return facts.has_value(); }))
            walk.note_facts.clear();
    }

} // namespace

std::vector<Node> walk_in(wendle_fs::Fs const& fs, std::optional<wendle_fs::VPath> const& folder,
    std::vector<std::filesystem::path>& unusable)
{
    return walk_below(fs, folder, 0, unusable, nullptr);
}

std::optional<wendle_fs::VPath> child_path(std::optional<wendle_fs::VPath> const& folder, std::string_view name)
{
    // An empty name or "." would name the folder itself, and ".." the one
    // above: a walk following either would never end.
    if (!wendle_fs::path::part_ok(name) || name.find('/') != std::string_view::npos)
        return std::nullopt;
    // Joining or parsing would trim white space from the name and so name
    // another entry (" notes" as "notes"); going part by part keeps it.
    std::string text = "/";
    if (folder)
        text += folder->text() + "/";
    text += name;
    auto path = wendle_fs::VPath::from_abs("/", text);
    // Whatever the name held, the child lies exactly one level below.
    if (!path || path->parent() != folder)
        return std::nullopt;
    return path;
}

Walk scan_in(wendle_fs::Fs const& fs)
{
    Walk walk;
    walk.tree = walk_below(fs, std::nullopt, 0, walk.unusable, &walk.note_facts);
    finish_walk(walk);
    return walk;
}

Walk scan_in(wendle_fs::Fs const& fs, Workers const& workers)
{
    auto const threads = std::min<unsigned>(workers.processors.value_or(1), MAX_READERS);
    if (threads <= 1)
        return scan_in(fs);
    Walk walk;
    ParallelWalk parallel(fs, walk);
    // Walking takes little stack per folder level.
    constexpr size_t WALKING_STACK = size_t { 1 } << 20;
    auto const work = [&parallel] { parallel.work(); };
    with_helpers(threads - 1, workers, work, work, WALKING_STACK);
    gather_facts(walk.tree, parallel.facts(), walk.note_facts);
    finish_walk(walk);
    return walk;
}

void append_notes(std::vector<Node> const& nodes, std::vector<Node const*>& out)
{
    for (auto const& node : nodes) {
        if (node.children)
            append_notes(*node.children, out);
        else if (is_note(node.path))
            out.push_back(&node);
    }
}

std::vector<Node const*> notes(std::vector<Node> const& nodes)
{
    std::vector<Node const*> out;
    append_notes(nodes, out);
    return out;
}

bool starts_with(std::filesystem::path const& path, std::filesystem::path const& prefix)
{
    auto whole = path.begin();
    for (auto const& part : prefix) {
        if (part.empty())
            continue;
        while (whole != path.end() && whole->empty())
            ++whole;
        if (whole == path.end() || *whole != part)
            return false;
        ++whole;
    }
    return true;
}

Node const* node_at(std::span<Node const> nodes, std::filesystem::path const& path)
{
    auto const wanted = parts_of(path);
    std::span<Node const> level = nodes;
    while (true) {
        auto found = std::ranges::find_if(level, [&](Node const& node) { return starts_with(path, node.path); });
        if (found == level.end())
            return nullptr;
        if (parts_of(found->path) == wanted)
            return &*found;
        if (!found->children)
            return nullptr;
        level = *found->children;
    }
}

std::vector<Node> const* folder_of(
    std::vector<Node> const& tree, std::filesystem::path const& root, std::filesystem::path const& folder)
{
    if (!starts_with(folder, root))
        return nullptr;
    auto const below = parts_of(folder);
    auto const depth = parts_of(root).size();
    std::vector<Node> const* level = &tree;
    for (size_t index = depth; index < below.size(); ++index) {
        auto found = std::ranges::find_if(
            *level, [&](Node const& node) { return node.children && node.path.filename() == below[index]; });
        if (found == level->end())
            return nullptr;
        level = &*found->children;
    }
    return level;
}

} // namespace wendle_core::vault
