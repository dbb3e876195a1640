/*
 * Keeps the manual order of a vault's folders as numbers: a folder's key, its path relative to the
 * root, leads to a map from entry names to ranks, lower first. A drop takes the ranks of its two
 * neighbours and gets one between them; when doubles leave no room there, the folder is numbered
 * anew. Moves, removals and pruning keep keys and names in step with the tree, and applying the
 * order sorts nodes in place, ranked ones before the rest. Changes stay in memory until the order
 * is saved.
 */
#include "wendle_core/order.hpp"

#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

namespace wendle_core::order {

namespace fs = std::filesystem;
using wendle_fs::VPath;
using wendle_idx::bytes::Bytes;
using wendle_idx::bytes::Reader;

namespace {

    constexpr uint8_t MAGIC[] = { 'w', 'd', 'o' };
    constexpr uint8_t VERSION = 2;
    constexpr size_t RANK_SIZE = 8;

    /// True when both paths name the same place, part by part, so that
    /// "/v" and "/v/" agree.
    bool same_parts(fs::path const& a, fs::path const& b)
    {
        // A trailing slash shows up as an empty last part, which is skipped. Only the spelling
        // counts: ".." and links are not resolved.
        auto a_at = a.begin();
        auto b_at = b.begin();
        auto skip_empty = [](fs::path::iterator& at, fs::path::iterator end) {
            while (at != end && at->empty())
                ++at;
        };
        for (;;) {
            skip_empty(a_at, a.end());
            skip_empty(b_at, b.end());
            if (a_at == a.end() || b_at == b.end())
                return a_at == a.end() && b_at == b.end();
            if (*a_at != *b_at)
                return false;
            ++a_at;
            ++b_at;
        }
    }

    /// An item inside the vault (never the root): its own key, its folder's
    /// key and its name there.
    struct Item {
        // For "a/b.md" these are "a/b.md", "a" and "b.md"; an item at the top has "" as its
        // folder, which is the root's key.
        std::string key;
        std::string folder;
        std::string name;
    };

    std::optional<Item> item_at(fs::path const& root, fs::path const& path)
    {
        auto inside = VPath::from_abs(root, path);
        if (!inside)
            return std::nullopt;
        auto parent = inside->parent();
        return Item { inside->text(), parent ? parent->text() : std::string(), std::string(inside->name()) };
    }

    /// The last part of a node's path as stored; none when the path ends in
    /// no plain name.
    std::optional<std::string_view> last_part(fs::path const& path)
    {
        // The view returned points into the path's own string, so it is good only while the path
        // lives. A path ending in "/" has an empty last part and gives none.
        std::string_view native = path.native();
        auto slash = native.rfind('/');
        auto last = slash == std::string_view::npos ? native : native.substr(slash + 1);
        if (last.empty() || last == "." || last == "..")
            return std::nullopt;
        return last;
    }

    /// The entry name of a node: its last part, bad UTF-8 replaced.
    std::optional<std::string> name_of(fs::path const& path)
    {
        auto last = last_part(path);
        if (!last)
            return std::nullopt;
        return wendle_fs::text::lossy(*last);
    }

    /// The rank of a node in its folder's order, without copying its name
    /// when the name is already clean UTF-8.
    std::optional<double> rank_in(FolderOrder const& order, fs::path const& path)
    {
        auto last = last_part(path);
        if (!last)
            return std::nullopt;
        auto entry
            = wendle_shared::utf8::is_valid(*last) ? order.find(*last) : order.find(wendle_fs::text::lossy(*last));
        if (entry == order.end())
            return std::nullopt;
        return entry->second;
    }

    /// True when `key` is `prefix` or lies below it.
    bool at_or_below(std::string_view key, std::string_view prefix)
    {
        // The "/" test keeps siblings apart: "a/b" lies below "a", "ab" does not.
        return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == '/');
    }

    void put_rank(Bytes& out, double rank)
    {
        // Low byte first on every machine: 1.0 has the bits 0x3FF0000000000000 and is written as
        // six zero bytes, then F0 and 3F.
        auto bits = std::bit_cast<uint64_t>(rank);
        for (size_t i = 0; i < RANK_SIZE; ++i)
            out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }

    double read_rank(wendle_idx::bytes::View bytes)
    {
        uint64_t bits = 0;
        // Widened before the shift, as a byte would be promoted to int and shifts of 32 and more
        // would be undefined.
        for (size_t i = 0; i < RANK_SIZE; ++i)
            bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        return std::bit_cast<double>(bits);
    }

    using Ranked = std::pair<std::string_view, double>;

    /// The folder's entries by rank, equal ranks by name bytes.
    std::vector<Ranked> in_rank_order(FolderOrder const& order)
    {
        // The views point at the map's own keys, so the result must not be used once those entries
        // are gone.
        std::vector<Ranked> entries(order.begin(), order.end());
        std::ranges::sort(entries, [](Ranked const& a, Ranked const& b) {
            if (a.second != b.second)
                return a.second < b.second;
            return a.first < b.first;
        });
        return entries;
    }

    /// Reads one folder record into `folders`; false when the data stops
    /// inside it, which ends the reading.
    bool read_folder(Reader& reader, Folders& folders)
    {
        auto key = reader.str();
        // A key with nothing after it cannot be followed by its entry count.
        if (!key || reader.at_end())
            return false;
        auto count = reader.uint();
        if (!count)
            return false;
        // A key that comes twice adds to the same folder, and entries read before the data stops
        // stay in it.
        auto& order = folders[std::string(*key)];
        for (uint64_t i = 0; i < *count; ++i) {
            auto name = reader.str();
            if (!name)
                return false;
            auto rank = reader.take(RANK_SIZE);
            if (!rank)
                return false;
            double value = read_rank(*rank);
            // Name and rank are both read by now, so skipping the entry leaves the reader at the
            // next one. A NaN let through would break the sorts by rank, which need consistent
            // comparisons.
            if (name->empty() || !std::isfinite(value))
                continue;
            order.insert_or_assign(std::string(*name), value);
        }
        return true;
    }

} // namespace

std::optional<std::string> rel(fs::path const& root, fs::path const& path)
{
    if (path.native() == root.native() || same_parts(path, root))
        return std::string();
    auto inside = VPath::from_abs(root, path);
    if (!inside)
        return std::nullopt;
    return inside->text();
}

Order Order::load_in(wendle_fs::Fs const& fs)
{
    later::wait();
    auto bytes = fs.read(*VPath::exact(FILE_PATH));
    // A failed read and bytes that cannot be parsed both end as an empty order; the caller cannot
    // tell them apart from a vault without one.
    if (!bytes)
        return {};
    return parse(wendle_idx::bytes::View(reinterpret_cast<uint8_t const*>(bytes->data()), bytes->size()));
}

void Order::save_in(std::shared_ptr<wendle_fs::Fs> fs) const
{
    // The bytes are made at once, so changes to this order after the call do not reach the write.
    auto bytes = to_bytes();
    vault::write_own_later_in(std::move(fs), *VPath::exact(FILE_PATH), std::string(bytes.begin(), bytes.end()));
}

Order Order::parse(wendle_idx::bytes::View bytes)
{
    Order order;
    // Three magic bytes, the version and at least one byte of folder count. The length is tested
    // first because the other tests read up to the fourth byte.
    if (bytes.size() < 5 || !std::equal(std::begin(MAGIC), std::end(MAGIC), bytes.begin()) || bytes[3] != VERSION)
        return order;
    Reader reader(bytes.subspan(4));
    auto count = reader.uint();
    if (!count)
        return order;
    // The count is not trusted for anything but ending the loop: the data
    // runs out long before a damaged count would.
    for (uint64_t i = 0; i < *count; ++i) {
        if (!read_folder(reader, order.m_folders))
            break;
    }
    return order;
}

Bytes Order::to_bytes() const
{
    // Folders go out by key and entries by rank, so equal orders give equal bytes. After the
    // header come the folder count and, for each folder, its key, its entry count and then name
    // and rank in turn.
    std::vector<std::pair<std::string_view, FolderOrder const*>> folders;
    folders.reserve(m_folders.size());
    for (auto const& [key, order] : m_folders)
        folders.emplace_back(key, &order);
    std::ranges::sort(folders, {}, &std::pair<std::string_view, FolderOrder const*>::first);

    Bytes out(std::begin(MAGIC), std::end(MAGIC));
    out.push_back(VERSION);
    wendle_idx::bytes::put_uint(out, folders.size());
    for (auto const& [key, order] : folders) {
        wendle_idx::bytes::put_str(out, key);
        wendle_idx::bytes::put_uint(out, order->size());
        for (auto const& [name, rank] : in_rank_order(*order)) {
            wendle_idx::bytes::put_str(out, name);
            put_rank(out, rank);
        }
    }
    return out;
}

std::optional<double> Order::rank(fs::path const& root, fs::path const& folder, std::string_view name) const
{
    auto key = rel(root, folder);
    if (!key)
        return std::nullopt;
    auto order = m_folders.find(*key);
    if (order == m_folders.end())
        return std::nullopt;
    auto entry = order->second.find(name);
    if (entry == order->second.end())
        return std::nullopt;
    return entry->second;
}

bool Order::place(fs::path const& root, fs::path const& folder, std::string_view name, std::optional<double> before,
    std::optional<double> after)
{
    auto key = rel(root, folder);
    // An empty name could never be read back.
    if (!key || name.empty())
        return false;
    // Between ranks 1 and 2 the new one is 1.5. With a neighbour on one side only it is STEP
    // beyond that one, and without ranked neighbours it is STEP itself.
    double candidate = STEP;
    if (before && after)
        candidate = (*before + *after) * 0.5;
    else if (before)
        candidate = *before + STEP;
    else if (after)
        candidate = *after - STEP;
    // Repeated drops into one gap halve it until the middle rounds to one of its ends, and equal
    // neighbours have no gap at all. The new rank would then tie with a neighbour, so the whole
    // folder is numbered anew.
    bool no_room = !std::isfinite(candidate) || (before && candidate == *before) || (after && candidate == *after);
    if (no_room)
        return respace(root, folder, name, before);

    // Made only now, so that a failed `respace` leaves no empty order behind.
    auto& order = m_folders[*key];
    auto [entry, added] = order.try_emplace(std::string(name), candidate);
    if (!added && entry->second == candidate)
        return false;
    entry->second = candidate;
    return true;
}

bool Order::respace(fs::path const& root, fs::path const& folder, std::string_view name, std::optional<double> before)
{
    auto key = rel(root, folder);
    if (!key || name.empty())
        return false;
    auto found = m_folders.find(*key);
    if (found == m_folders.end())
        return false;
    auto& order = found->second;

    std::vector<std::string> names;
    names.reserve(order.size() + 1);
    size_t insert_at = 0;
    bool seen_before = false;
    for (auto const& [entry, rank] : in_rank_order(order)) {
        if (entry == name)
            continue;
        // Copied, because the names are views into the map that is cleared below.
        names.emplace_back(entry);
        // The new place is right after the first entry with the rank `before`; without such an
        // entry the name goes first. With a, b and c in order and `before` the rank of a, adding x
        // gives a, x, b, c at one to four STEP.
        if (!seen_before && before && rank == *before) {
            seen_before = true;
            insert_at = names.size();
        }
    }
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(insert_at), std::string(name));

    order.clear();
    for (size_t position = 0; position < names.size(); ++position)
        order.emplace(std::move(names[position]), STEP * static_cast<double>(position + 1));
    return true;
}

void Order::arrange(fs::path const& root, fs::path const& folder, std::span<std::string const> names)
{
    auto key = rel(root, folder);
    if (!key)
        return;
    auto& order = m_folders[*key];
    // The list replaces the whole order: ranks of names not in it are lost, and an empty list
    // leaves an empty order, which counts as none.
    order.clear();
    for (size_t position = 0; position < names.size(); ++position) {
        // An empty name is skipped but still uses up its position, and a name listed twice gets
        // the later one: "a", "", "c" put a at one STEP and c at three.
        if (!names[position].empty())
            order.insert_or_assign(names[position], STEP * static_cast<double>(position + 1));
    }
}

bool Order::arranged(fs::path const& root, fs::path const& folder) const
{
    auto key = rel(root, folder);
    if (!key)
        return false;
    auto found = m_folders.find(*key);
    return found != m_folders.end() && !found->second.empty();
}

bool Order::forget(fs::path const& root, fs::path const& folder)
{
    auto key = rel(root, folder);
    if (!key)
        return false;
    auto found = m_folders.find(*key);
    if (found == m_folders.end())
        return false;
    bool held_ranks = !found->second.empty();
    m_folders.erase(found);
    return held_ranks;
}

bool Order::moved(fs::path const& root, fs::path const& from, fs::path const& to)
{
    auto old_item = item_at(root, from);
    auto new_item = item_at(root, to);
    if (!old_item || !new_item)
        return false;

    // Every order at or below the old place is taken out first, so a new key
    // that equals another old one cannot be moved twice.
    std::vector<std::pair<std::string, FolderOrder>> carried;
    // With "a" moved to "b", the key "a/x" becomes "b/x": the tail after the old key is kept.
    for (auto at = m_folders.begin(); at != m_folders.end();) {
        if (!at_or_below(at->first, old_item->key)) {
            ++at;
            continue;
        }
        // The step to the next node comes before the extraction, which takes the current one out
        // of the map.
        auto node = m_folders.extract(at++);
        carried.emplace_back(new_item->key + node.key().substr(old_item->key.size()), std::move(node.mapped()));
    }
    bool changed = !carried.empty();
    // An order already held under the new key is replaced.
    for (auto& [key, order] : carried)
        m_folders.insert_or_assign(std::move(key), std::move(order));

    auto parent = m_folders.find(old_item->folder);
    if (parent == m_folders.end())
        return changed;
    auto entry = parent->second.find(old_item->name);
    if (entry == parent->second.end())
        return changed;
    double rank = entry->second;
    parent->second.erase(entry);
    // A rename within the folder keeps the place. In another folder the rank would mean nothing
    // among that folder's own numbers, so it is dropped.
    if (new_item->folder == old_item->folder)
        parent->second.insert_or_assign(new_item->name, rank);
    return true;
}

bool Order::removed(fs::path const& root, fs::path const& path)
{
    auto item = item_at(root, path);
    if (!item)
        return false;
    // Takes the item's own order and those below it; its rank in the parent folder is a separate
    // entry and goes next.
    auto dropped = std::erase_if(m_folders, [&](auto const& folder) { return at_or_below(folder.first, item->key); });
    bool changed = dropped > 0;
    auto parent = m_folders.find(item->folder);
    if (parent != m_folders.end() && parent->second.erase(item->name) > 0)
        changed = true;
    return changed;
}

bool Order::prune(fs::path const& root, std::vector<vault::Node> const& tree)
{
    using Names = std::unordered_set<std::string, TextHash, std::equal_to<>>;
    // The names found in the tree, by folder key. The tree must be the whole vault: a folder it
    // does not show loses its ranks below.
    std::unordered_map<std::string, Names, TextHash, std::equal_to<>> present;
    auto walk = [&](auto& self, std::string key, std::vector<vault::Node> const& children) -> void {
        auto& names = present[key];
        for (auto const& child : children) {
            if (auto name = name_of(child.path))
                names.insert(std::move(*name));
        }
        for (auto const& child : children) {
            if (!child.is_folder())
                continue;
            if (auto child_key = rel(root, child.path))
                self(self, std::move(*child_key), *child.children);
        }
    };
    walk(walk, std::string(), tree);

    bool changed = false;
    for (auto at = m_folders.begin(); at != m_folders.end();) {
        auto& order = at->second;
        size_t held = order.size();
        auto names = present.find(at->first);
        if (names == present.end())
            order.clear();
        else
            std::erase_if(order, [&](auto const& entry) { return !names->second.contains(entry.first); });
        // An order that held nothing goes quietly: it was no manual order.
        if (order.size() != held)
            changed = true;
        if (order.empty())
            at = m_folders.erase(at);
        else
            ++at;
    }
    return changed;
}

void Order::apply_to(fs::path const& root, fs::path const& folder, std::vector<vault::Node>& nodes) const
{
    // Runs after every walk of the vault; most vaults have no manual order.
    if (m_folders.empty())
        return;
    auto key = rel(root, folder);
    // Without a key this level keeps its order, yet the folders below are still looked at.
    sort_below(root, key ? std::optional<std::string_view>(*key) : std::nullopt, nodes);
}

void Order::sort_below(fs::path const& root, std::optional<std::string_view> key, std::vector<vault::Node>& nodes) const
{
    // Subfolders come first, since the returns further down leave this level alone and would
    // otherwise skip them.
    for (auto& node : nodes) {
        if (!node.is_folder())
            continue;
        auto child_key = rel(root, node.path);
        sort_below(root, child_key ? std::optional<std::string_view>(*child_key) : std::nullopt, *node.children);
    }
    if (!key)
        return;
    auto found = m_folders.find(*key);
    if (found == m_folders.end() || found->second.empty())
        return;
    auto const& order = found->second;

    // Each node's rank is looked up once; the sort then compares numbers.
    struct Place {
        // `rank` counts only when `ranked` is true; `index` is the node's position before the
        // sort.
        double rank;
        bool ranked;
        size_t index;
    };
    std::vector<Place> places;
    places.reserve(nodes.size());
    bool any_ranked = false;
    for (size_t index = 0; index < nodes.size(); ++index) {
        auto rank = rank_in(order, nodes[index].path);
        any_ranked = any_ranked || rank.has_value();
        places.push_back({ rank.value_or(0.0), rank.has_value(), index });
    }
    if (!any_ranked)
        return;
    // Two unranked nodes compare as equal and the sort is stable, so they keep the order they came
    // in, as do equal ranks: a, b, c with b at 2 and c at 1 become c, b, a.
    std::ranges::stable_sort(places, [](Place const& a, Place const& b) {
        if (a.ranked != b.ranked)
            return a.ranked;
        return a.ranked && a.rank < b.rank;
    });
    std::vector<vault::Node> sorted;
    sorted.reserve(nodes.size());
    for (auto const& place : places)
        sorted.push_back(std::move(nodes[place.index]));
    nodes = std::move(sorted);
}

std::pair<std::optional<double>, std::optional<double>> between(Order const& order, fs::path const& root,
    fs::path const& folder, std::span<vault::Node const> siblings, size_t index)
{
    // Gives the ranks that `place` takes as `before` and `after`: among x, y and z, index 1 gives
    // those of x and y, index 0 none and that of x. An unranked neighbour gives none on its side.
    auto rank_of = [&](vault::Node const& sibling) -> std::optional<double> {
        auto name = name_of(sibling.path);
        if (!name)
            return std::nullopt;
        return order.rank(root, folder, *name);
    };
    // A drop past the end lands after the last sibling.
    index = std::min(index, siblings.size());
    std::optional<double> before;
    std::optional<double> after;
    if (index > 0)
        before = rank_of(siblings[index - 1]);
    if (index < siblings.size())
        after = rank_of(siblings[index]);
    return { before, after };
}

} // namespace wendle_core::order
