#include "rope/rope.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace rope {

namespace {

    // Leaves of about a kilobyte keep a leaf scan short while the tree stays
    // shallow: a megabyte of text is three levels of sixteen-way nodes.
    constexpr size_t MAX_LEAF = 1024;
    constexpr size_t MIN_LEAF = MAX_LEAF / 4;
    constexpr size_t MAX_CHILDREN = 16;
    constexpr size_t MIN_CHILDREN = 4;

    bool is_continuation(char byte)
    {
        return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    }

    size_t count_breaks(std::string_view text, size_t from, size_t to);
    size_t count_lead_bytes(std::string_view text);

    Metrics measure(std::string_view text)
    {
        return Metrics { text.size(), count_lead_bytes(text), count_breaks(text, 0, text.size()) };
    }

    /// Line breaks that end among the bytes from..to, looking one byte past
    /// `to` to tell a lone "\r" from the first half of a pair.
    size_t count_line_feeds(char const* bytes, size_t size);

    size_t count_breaks(std::string_view text, size_t from, size_t to)
    {
        if (text.find('\r') == std::string_view::npos) // the common case, counted fast
            return count_line_feeds(text.data() + from, to - from);
        size_t breaks = 0;
        for (size_t i = from; i < to; ++i) {
            char const byte = text[i];
            if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                ++breaks;
        }
        return breaks;
    }

    constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;

    /// Lead bytes (anything but 10xxxxxx) among eight bytes read as one word.
    int lead_bytes_in_word(char const* bytes)
    {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        uint64_t const continuation = word & ~(word << 1) & HIGH_BITS;
        // At most one bit a byte: a multiply sums them into the top byte.
        // std::popcount would be a library call without the POPCNT
        // instruction enabled, and this runs on every leaf scan.
        return 8 - static_cast<int>(((continuation >> 7) * 0x0101010101010101ull) >> 56);
    }

    /// Line feeds among the bytes, eight at a time: building a long text's
    /// leaves spent most of its time counting them a byte at a time.
    size_t count_line_feeds(char const* bytes, size_t size)
    {
        constexpr uint64_t ONES = 0x0101010101010101ull;
        constexpr uint64_t LOW_BITS = 0x7f7f7f7f7f7f7f7full;
        size_t feeds = 0;
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            // A byte of `other` is zero just where the byte was a line feed;
            // `nonzero` has the high bit of every other byte, without carries
            // from one byte into the next.
            uint64_t const other = word ^ (ONES * '\n');
            uint64_t const nonzero = ((other & LOW_BITS) + LOW_BITS) | other;
            uint64_t const zero = ~nonzero & HIGH_BITS;
            feeds += static_cast<size_t>(((zero >> 7) * ONES) >> 56);
        }
        for (; i < size; ++i)
            feeds += bytes[i] == '\n' ? 1 : 0;
        return feeds;
    }

    size_t count_lead_bytes(std::string_view text)
    {
        size_t chars = 0;
        size_t i = 0;
        for (; i + 8 <= text.size(); i += 8)
            chars += static_cast<size_t>(lead_bytes_in_word(text.data() + i));
        for (; i < text.size(); ++i)
            chars += is_continuation(text[i]) ? 0 : 1;
        return chars;
    }

    /// Byte offset of the char `at` within a leaf; past the end gives the size.
    /// Whole words are skipped while they hold fewer chars than are left.
    size_t byte_of_char(std::string_view text, size_t at)
    {
        size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            auto const leads = static_cast<size_t>(lead_bytes_in_word(text.data() + i));
            if (leads > at)
                break;
            at -= leads;
        }
        for (; i < text.size(); ++i) {
            if (is_continuation(text[i]))
                continue;
            if (at == 0)
                return i;
            --at;
        }
        return text.size();
    }

    size_t chars_before_byte(std::string_view text, size_t byte)
    {
        return count_lead_bytes(text.substr(0, std::min(byte, text.size())));
    }

    /// A cut at `at` splits neither a UTF-8 sequence nor a "\r\n" pair.
    bool can_cut(std::string_view text, size_t at)
    {
        if (at == 0 || at >= text.size())
            return true;
        if (is_continuation(text[at]))
            return false;
        return !(text[at] == '\n' && text[at - 1] == '\r');
    }

    /// Hands `take` the pieces of about a leaf each that `text` is cut into,
    /// in order; no cut splits a UTF-8 sequence or a "\r\n" pair.
    template<typename Take> void cut_pieces(std::string_view text, Take&& take)
    {
        size_t const count = std::max<size_t>(1, (text.size() + MAX_LEAF - 1) / MAX_LEAF);
        size_t start = 0;
        for (size_t k = 1; k < count; ++k) {
            size_t cut = text.size() * k / count;
            while (cut < text.size() && !can_cut(text, cut))
                ++cut;
            if (cut <= start || cut >= text.size())
                continue;
            take(text.substr(start, cut - start));
            start = cut;
        }
        take(text.substr(start));
    }

    std::vector<std::string> split_text(std::string_view text)
    {
        std::vector<std::string> pieces;
        cut_pieces(text, [&](std::string_view piece) { pieces.emplace_back(piece); });
        return pieces;
    }

    bool is_ascii(std::string_view text)
    {
        uint64_t any = 0;
        size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            any |= word;
        }
        for (; i < text.size(); ++i)
            any |= static_cast<unsigned char>(text[i]);
        return (any & HIGH_BITS) == 0;
    }

    bool is_valid_fast(std::string_view text)
    {
        return is_ascii(text) || wendle_shared::utf8::is_valid(text);
    }

    std::string valid_utf8(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (size_t at = 0; at < text.size();) {
            auto const decoded = wendle_shared::utf8::decode(text, at);
            wendle_shared::utf8::append(out, decoded.code_point);
            at += decoded.length;
        }
        return out;
    }

} // namespace

size_t chars_in(std::string_view text)
{
    if (is_ascii(text))
        return text.size();
    if (!wendle_shared::utf8::is_valid(text))
        return wendle_shared::utf8::count_chars(text);
    size_t chars = 0;
    for (char byte : text)
        chars += is_continuation(byte) ? 0 : 1;
    return chars;
}

struct Rope::Node {
    Metrics metrics;
    bool leaf = true;
    std::string text;
    std::vector<std::shared_ptr<Node>> children;

    void recompute()
    {
        if (leaf) {
            metrics = measure(text);
            return;
        }
        metrics = {};
        for (auto const& child : children) {
            metrics.bytes += child->metrics.bytes;
            metrics.chars += child->metrics.chars;
            metrics.breaks += child->metrics.breaks;
        }
    }

    size_t size() const { return leaf ? text.size() : children.size(); }
};

namespace {

    using Node = Rope::Node;
    using Nodes = std::vector<std::shared_ptr<Node>>;

    /// The node behind `slot`, made this rope's own first when a copy of
    /// the rope still shares it: an edit clones only the shared nodes on its
    /// path, and every copy keeps reading the text it was made from.
    Node& own(std::shared_ptr<Node>& slot)
    {
        if (slot.use_count() > 1)
            slot = std::make_shared<Node>(*slot);
        else
            // The last other owner may have dropped its copy on another
            // thread; its reads must come before our writes.
            std::atomic_thread_fence(std::memory_order_acquire);
        return *slot;
    }

    bool is_ascii_leaf(Node const& node)
    {
        return node.metrics.chars == node.metrics.bytes;
    }

    /// Byte offset of a char in a leaf; most leaves are plain ASCII, where the
    /// two are the same and no scan is needed.
    size_t leaf_byte(Node const& node, size_t at)
    {
        if (is_ascii_leaf(node))
            return std::min(at, node.text.size());
        return byte_of_char(node.text, at);
    }

    size_t leaf_chars_before(Node const& node, size_t byte)
    {
        if (is_ascii_leaf(node))
            return std::min(byte, node.text.size());
        return chars_before_byte(node.text, byte);
    }

    std::shared_ptr<Node> make_leaf(std::string text)
    {
        auto node = std::make_shared<Node>();
        node->text = std::move(text);
        node->recompute();
        return node;
    }

    std::shared_ptr<Node> make_inner(Nodes children)
    {
        auto node = std::make_shared<Node>();
        node->leaf = false;
        node->children = std::move(children);
        node->recompute();
        return node;
    }

    /// Groups nodes of one level into parents of at most MAX_CHILDREN each.
    Nodes group(Nodes nodes)
    {
        size_t const count = (nodes.size() + MAX_CHILDREN - 1) / MAX_CHILDREN;
        Nodes parents;
        size_t start = 0;
        for (size_t k = 1; k <= count; ++k) {
            size_t const end = nodes.size() * k / count;
            Nodes part;
            for (size_t i = start; i < end; ++i)
                part.push_back(std::move(nodes[i]));
            parents.push_back(make_inner(std::move(part)));
            start = end;
        }
        return parents;
    }

    /// The child whose chars reach `at`, preferring the earlier of two children
    /// meeting there; `before` gets the chars ahead of it.
    size_t child_at_char(Node const& node, size_t at, size_t& before)
    {
        before = 0;
        for (size_t i = 0; i + 1 < node.children.size(); ++i) {
            size_t const chars = node.children[i]->metrics.chars;
            if (at <= before + chars)
                return i;
            before += chars;
        }
        return node.children.size() - 1;
    }

    /// Inserts into the subtree; nodes that no longer fit land in `spill`, to be
    /// placed after this one at the same level.
    void insert_into(Node& node, size_t at, std::string_view text, Nodes& spill)
    {
        if (node.leaf) {
            size_t const byte = leaf_byte(node, at);
            if (node.text.size() + text.size() <= MAX_LEAF) {
                // Only the bytes around the insertion can change how breaks
                // count, so the leaf is not measured again.
                size_t const low = byte > 0 ? byte - 1 : 0;
                size_t const old_breaks = count_breaks(node.text, low, byte);
                node.text.insert(byte, text);
                node.metrics.bytes += text.size();
                node.metrics.chars += count_lead_bytes(text);
                node.metrics.breaks
                    = node.metrics.breaks - old_breaks + count_breaks(node.text, low, byte + text.size());
                return;
            }
            node.text.insert(byte, text);
            if (node.text.size() > MAX_LEAF) {
                auto pieces = split_text(node.text);
                node.text = std::move(pieces[0]);
                for (size_t i = 1; i < pieces.size(); ++i)
                    spill.push_back(make_leaf(std::move(pieces[i])));
            }
            node.recompute();
            return;
        }
        size_t before = 0;
        size_t const index = child_at_char(node, at, before);
        Nodes below;
        insert_into(own(node.children[index]), at - before, text, below);
        node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(index) + 1,
            std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
        if (node.children.size() > MAX_CHILDREN) {
            auto parents = group(std::move(node.children));
            node.children = std::move(parents[0]->children);
            for (size_t i = 1; i < parents.size(); ++i)
                spill.push_back(std::move(parents[i]));
        }
        node.recompute();
    }

    bool should_merge(Node const& a, Node const& b)
    {
        size_t const low = a.leaf ? MIN_LEAF : MIN_CHILDREN;
        size_t const high = a.leaf ? MAX_LEAF : MAX_CHILDREN;
        return (a.size() < low || b.size() < low) && a.size() + b.size() <= high;
    }

    /// `b` may still be shared with a copy: it is read, never emptied.
    void merge_into(Node& a, Node const& b)
    {
        if (a.leaf)
            a.text += b.text;
        else
            a.children.insert(a.children.end(), b.children.begin(), b.children.end());
        a.recompute();
    }

    void remove_from(Node& node, size_t from, size_t to)
    {
        if (node.leaf) {
            size_t const start = leaf_byte(node, from);
            size_t const end = is_ascii_leaf(node)
                ? std::min(to, node.text.size())
                : start + byte_of_char(std::string_view(node.text).substr(start), to - from);
            size_t const low = start > 0 ? start - 1 : 0;
            size_t const old_breaks = count_breaks(node.text, low, end);
            node.metrics.chars -= count_lead_bytes(std::string_view(node.text).substr(start, end - start));
            node.metrics.bytes -= end - start;
            node.text.erase(start, end - start);
            node.metrics.breaks = node.metrics.breaks - old_breaks + count_breaks(node.text, low, start);
            return;
        }
        size_t before = 0;
        for (auto& child : node.children) {
            size_t const chars = child->metrics.chars;
            size_t const end = before + chars;
            if (from <= before && end <= to)
                child.reset(); // wholly removed: no need to walk it
            else if (end > from && before < to)
                remove_from(own(child), std::max(from, before) - before, std::min(to, end) - before);
            before = end;
            if (before >= to)
                break;
        }
        std::erase_if(node.children, [](auto const& child) { return !child || child->metrics.bytes == 0; });
        for (size_t i = 0; i + 1 < node.children.size();) {
            if (should_merge(*node.children[i], *node.children[i + 1])) {
                merge_into(own(node.children[i]), *node.children[i + 1]);
                node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                continue;
            }
            ++i;
        }
        node.recompute();
    }

    void visit_chunks(Node const& node, size_t from, size_t to, std::function<void(std::string_view)> const& visit)
    {
        if (node.leaf) {
            std::string_view const text = node.text;
            size_t const start = leaf_byte(node, from);
            size_t const end
                = is_ascii_leaf(node) ? std::min(to, text.size()) : start + byte_of_char(text.substr(start), to - from);
            if (end > start)
                visit(text.substr(start, end - start));
            return;
        }
        size_t before = 0;
        for (auto const& child : node.children) {
            size_t const end = before + child->metrics.chars;
            if (end > from && before < to)
                visit_chunks(*child, std::max(from, before) - before, std::min(to, end) - before, visit);
            before = end;
            if (before >= to)
                break;
        }
    }

    struct CheckState {
        int leaf_depth = -1;
        char last_byte = 0;
        bool ok = true;
    };

    void check_node(Node const& node, int depth, bool is_root, CheckState& state)
    {
        if (node.leaf) {
            Metrics const metrics = measure(node.text);
            if (metrics.bytes != node.metrics.bytes || metrics.chars != node.metrics.chars
                || metrics.breaks != node.metrics.breaks)
                state.ok = false;
            if (!is_root && node.text.empty())
                state.ok = false;
            if (state.leaf_depth == -1)
                state.leaf_depth = depth;
            if (state.leaf_depth != depth)
                state.ok = false;
            if (!node.text.empty()) {
                if (state.last_byte == '\r' && node.text.front() == '\n')
                    state.ok = false;
                state.last_byte = node.text.back();
            }
            return;
        }
        if (node.children.empty())
            state.ok = false;
        Metrics sum;
        for (auto const& child : node.children) {
            check_node(*child, depth + 1, false, state);
            sum.bytes += child->metrics.bytes;
            sum.chars += child->metrics.chars;
            sum.breaks += child->metrics.breaks;
        }
        if (sum.bytes != node.metrics.bytes || sum.chars != node.metrics.chars || sum.breaks != node.metrics.breaks)
            state.ok = false;
    }

} // namespace

Rope::Rope()
    : m_root(make_leaf({}))
{
}

Rope::Rope(std::string_view text)
    : Rope()
{
    if (text.size() <= MAX_LEAF) {
        insert(0, text);
        return;
    }
    std::string fixed;
    if (!is_valid_fast(text)) {
        fixed = valid_utf8(text);
        text = fixed;
    }
    // A long text is cut into its leaves at once and built up level by
    // level: inserted, it was copied whole into one leaf first and then
    // again into the leaves, and the levels were grown one spill at a time.
    Nodes level;
    level.reserve((text.size() + MAX_LEAF - 1) / MAX_LEAF);
    cut_pieces(text, [&](std::string_view piece) { level.push_back(make_leaf(std::string(piece))); });
    while (level.size() > MAX_CHILDREN)
        level = group(std::move(level));
    m_root = level.size() == 1 ? std::move(level.front()) : make_inner(std::move(level));
}

Rope::~Rope() = default;
Rope::Rope(Rope&&) noexcept = default;
Rope& Rope::operator=(Rope&&) noexcept = default;
Rope::Rope(Rope const&) = default;
Rope& Rope::operator=(Rope const&) = default;

bool Rope::shares_root_with(Rope const& other) const
{
    return m_root == other.m_root;
}

size_t Rope::len_chars() const
{
    return m_root->metrics.chars;
}

size_t Rope::len_bytes() const
{
    return m_root->metrics.bytes;
}

size_t Rope::len_lines() const
{
    return m_root->metrics.breaks + 1;
}

char32_t Rope::char_at(size_t at) const
{
    assert(at < len_chars() && "char index past the end of the text");
    Node const* node = m_root.get();
    while (!node->leaf) {
        size_t before = 0;
        size_t index = 0;
        for (; index + 1 < node->children.size(); ++index) {
            size_t const chars = node->children[index]->metrics.chars;
            if (at < before + chars)
                break;
            before += chars;
        }
        at -= before;
        node = node->children[index].get();
    }
    if (is_ascii_leaf(*node))
        return static_cast<unsigned char>(node->text[at]);
    return wendle_shared::utf8::decode(node->text, byte_of_char(node->text, at)).code_point;
}

void Rope::insert_unfixed(size_t at, std::string_view text)
{
    Nodes spill;
    insert_into(own(m_root), at, text, spill);
    while (!spill.empty()) {
        Nodes level;
        level.push_back(std::move(m_root));
        for (auto& node : spill)
            level.push_back(std::move(node));
        spill.clear();
        if (level.size() <= MAX_CHILDREN) {
            m_root = make_inner(std::move(level));
            break;
        }
        auto parents = group(std::move(level));
        m_root = std::move(parents[0]);
        for (size_t i = 1; i < parents.size(); ++i)
            spill.push_back(std::move(parents[i]));
    }
}

void Rope::remove_unfixed(size_t from, size_t to)
{
    remove_from(own(m_root), from, to);
    // Copied, not moved, out of the root: a copy may share the child.
    while (!m_root->leaf && m_root->children.size() == 1)
        m_root = std::shared_ptr<Node>(m_root->children.front());
    if (!m_root->leaf && m_root->children.empty())
        m_root = make_leaf({});
}

// Moves a "\n" that opens a leaf into the previous leaf when that one ends in
// "\r", so the pair is counted as one break.
void Rope::fix_seam(size_t at)
{
    if (at == 0 || at >= len_chars())
        return;
    Node const* node = m_root.get();
    size_t offset = at;
    while (!node->leaf) {
        size_t before = 0;
        size_t index = 0;
        for (; index + 1 < node->children.size(); ++index) {
            size_t const chars = node->children[index]->metrics.chars;
            if (offset < before + chars)
                break;
            before += chars;
        }
        offset -= before;
        node = node->children[index].get();
    }
    if (offset != 0 || node->text.empty() || node->text.front() != '\n' || char_at(at - 1) != '\r')
        return;
    remove_unfixed(at, at + 1);
    insert_unfixed(at, "\n");
}

void Rope::insert(size_t at, std::string_view text)
{
    assert(at <= len_chars() && "insert past the end of the text");
    if (text.empty())
        return;
    std::string fixed;
    if (!is_valid_fast(text)) {
        fixed = valid_utf8(text);
        text = fixed;
    }
    insert_unfixed(at, text);
    fix_seam(at);
    fix_seam(at + chars_in(text));
}

void Rope::remove(size_t from, size_t to)
{
    assert(from <= to && to <= len_chars() && "removed range outside the text");
    if (from == to)
        return;
    remove_unfixed(from, to);
    fix_seam(from);
}

std::string Rope::slice(size_t from, size_t to) const
{
    std::string out;
    // Sized once: a long note's text isn't copied again at each doubling.
    if (from < to)
        out.reserve(char_to_byte(to) - char_to_byte(from));
    for_each_chunk(from, to, [&](std::string_view chunk) { out += chunk; });
    return out;
}

std::string Rope::to_string() const
{
    return slice(0, len_chars());
}

void Rope::for_each_chunk(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const
{
    assert(from <= to && to <= len_chars() && "range outside the text");
    if (from < to)
        visit_chunks(*m_root, from, to, visit);
}

size_t Rope::line_of(size_t at) const
{
    at = std::min(at, len_chars());
    Node const* node = m_root.get();
    size_t breaks = 0;
    while (!node->leaf) {
        size_t before = 0;
        size_t const index = child_at_char(*node, at, before);
        for (size_t i = 0; i < index; ++i)
            breaks += node->children[i]->metrics.breaks;
        at -= before;
        node = node->children[index].get();
    }
    std::string_view const text = node->text;
    // A "\r" just before the position still counts as half of a pair when a
    // "\n" follows it: the count looks one byte past the end.
    return breaks + count_breaks(text, 0, leaf_byte(*node, at));
}

namespace {

    /// The byte just after the `wanted`-th line break (counting from 1) of a
    /// leaf's text, which holds at least that many.
    size_t after_break(std::string_view text, size_t wanted)
    {
        if (text.find('\r') == std::string_view::npos) {
            for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
                if (--wanted == 0)
                    return at + 1;
            }
        }
        for (size_t i = 0; i < text.size(); ++i) {
            char const byte = text[i];
            if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
                if (--wanted == 0)
                    return i + 1;
            }
        }
        assert(false && "line break counts out of step with the leaves");
        return text.size();
    }

    /// The leaf holding the start of line `line` (0 < line <= breaks), the
    /// metrics of everything before that leaf, and the start's byte in it.
    struct LineSpot {
        Node const* leaf = nullptr;
        Metrics before;
        size_t byte = 0;
    };

    LineSpot find_line(Node const& root, size_t line)
    {
        Node const* node = &root;
        Metrics before;
        size_t wanted = line;
        while (!node->leaf) {
            size_t index = 0;
            for (; index + 1 < node->children.size(); ++index) {
                Metrics const& metrics = node->children[index]->metrics;
                if (wanted <= metrics.breaks)
                    break;
                wanted -= metrics.breaks;
                before.bytes += metrics.bytes;
                before.chars += metrics.chars;
            }
            node = node->children[index].get();
        }
        return { node, before, after_break(node->text, wanted) };
    }

    void visit_bytes(Node const& node, size_t from, size_t to, std::string& out)
    {
        if (node.leaf) {
            out.append(node.text, from, to - from);
            return;
        }
        size_t before = 0;
        for (auto const& child : node.children) {
            size_t const end = before + child->metrics.bytes;
            if (end > from && before < to)
                visit_bytes(*child, std::max(from, before) - before, std::min(to, end) - before, out);
            before = end;
            if (before >= to)
                break;
        }
    }

} // namespace

size_t Rope::line_start(size_t line) const
{
    if (line == 0)
        return 0;
    if (line > m_root->metrics.breaks)
        return len_chars();
    LineSpot const spot = find_line(*m_root, line);
    return spot.before.chars + leaf_chars_before(*spot.leaf, spot.byte);
}

size_t Rope::line_end(size_t line) const
{
    if (line >= m_root->metrics.breaks)
        return len_chars();
    // The break ends in the leaf the next line starts in, both halves of a
    // pair with it, so its bytes are read there.
    LineSpot const next = find_line(*m_root, line + 1);
    size_t const next_char = next.before.chars + leaf_chars_before(*next.leaf, next.byte);
    std::string_view const text = next.leaf->text;
    bool const pair = text[next.byte - 1] == '\n' && next.byte >= 2 && text[next.byte - 2] == '\r';
    return next_char - (pair ? 2 : 1);
}

std::string Rope::line_text(size_t line) const
{
    // By bytes alone: no char of the line needs counting to copy it.
    size_t const breaks = m_root->metrics.breaks;
    line = std::min(line, breaks);
    LineSpot spot;
    if (line == 0) {
        spot.leaf = m_root.get();
        while (!spot.leaf->leaf)
            spot.leaf = spot.leaf->children.front().get();
    } else {
        spot = find_line(*m_root, line);
    }
    std::string_view const leaf = spot.leaf->text;
    // Most lines end in the leaf they start in: "\r" aside (a lone one ends
    // a line too), the next "\n" there is the line's end.
    if (leaf.find('\r', spot.byte) == std::string_view::npos) {
        size_t const end = leaf.find('\n', spot.byte);
        if (end != std::string_view::npos)
            return std::string(leaf.substr(spot.byte, end - spot.byte));
        if (line == breaks && spot.before.bytes + leaf.size() == len_bytes())
            return std::string(leaf.substr(spot.byte));
    }
    size_t const from = spot.before.bytes + spot.byte;
    size_t to = len_bytes();
    if (line < breaks) {
        LineSpot const next = find_line(*m_root, line + 1);
        to = next.before.bytes + next.byte;
    }
    std::string out;
    out.reserve(to - from);
    if (from < to)
        visit_bytes(*m_root, from, to, out);
    if (line < breaks) {
        // Drop the break: "\n", "\r\n" or a lone "\r".
        if (out.ends_with("\r\n"))
            out.resize(out.size() - 2);
        else if (!out.empty())
            out.pop_back();
    }
    return out;
}

size_t Rope::char_to_byte(size_t at) const
{
    at = std::min(at, len_chars());
    Node const* node = m_root.get();
    size_t bytes = 0;
    while (!node->leaf) {
        size_t before = 0;
        size_t const index = child_at_char(*node, at, before);
        for (size_t i = 0; i < index; ++i)
            bytes += node->children[i]->metrics.bytes;
        at -= before;
        node = node->children[index].get();
    }
    return bytes + leaf_byte(*node, at);
}

size_t Rope::byte_to_char(size_t byte) const
{
    byte = std::min(byte, len_bytes());
    Node const* node = m_root.get();
    size_t chars = 0;
    while (!node->leaf) {
        size_t index = 0;
        for (; index + 1 < node->children.size(); ++index) {
            Metrics const& metrics = node->children[index]->metrics;
            if (byte <= metrics.bytes)
                break;
            byte -= metrics.bytes;
            chars += metrics.chars;
        }
        node = node->children[index].get();
    }
    return chars + leaf_chars_before(*node, byte);
}

namespace {

    /// A walk over a tree's leaves in one direction, able to step over a
    /// whole subtree at once when it starts (for a backward walk: ends) where
    /// the walk stands.
    class LeafWalk {
    public:
        LeafWalk(Node const& root, bool forward)
            : m_forward(forward)
        {
            descend(&root);
            skip_empty();
        }

        bool done() const { return m_leaf == nullptr; }
        /// The bytes of the current leaf not yet passed, in walking order:
        /// from the front going forward, up to the back going backward.
        std::string_view rest() const
        {
            std::string_view const text = m_leaf->text;
            return m_forward ? text.substr(m_offset) : text.substr(0, text.size() - m_offset);
        }

        /// The nodes whose first (last) byte is the next one, smallest first:
        /// the leaf, then each parent that it opens (closes).
        template<typename Visit> void nodes_here(Visit const& visit) const
        {
            if (m_offset != 0)
                return;
            if (!visit(m_leaf, m_path.size()))
                return;
            for (size_t level = m_path.size(); level-- > 0;) {
                Frame const& frame = m_path[level];
                if (frame.index != first_index(*frame.node))
                    return;
                if (!visit(frame.node, level))
                    return;
            }
        }

        /// Steps over the subtree at `level` of the current path (the path's
        /// length for the leaf itself), which must start where the walk is.
        void skip(size_t level)
        {
            m_path.resize(level);
            next_leaf();
        }

        /// Passes `count` bytes of the current leaf (at most `rest().size()`).
        void advance(size_t count)
        {
            m_offset += count;
            if (m_offset == m_leaf->text.size())
                next_leaf();
        }

    private:
        struct Frame {
            Node const* node;
            size_t index;
        };

        size_t first_index(Node const& node) const { return m_forward ? 0 : node.children.size() - 1; }

        void descend(Node const* node)
        {
            while (!node->leaf) {
                size_t const index = first_index(*node);
                m_path.push_back({ node, index });
                node = node->children[index].get();
            }
            m_leaf = node;
            m_offset = 0;
        }

        void next_leaf()
        {
            while (!m_path.empty()) {
                Frame& frame = m_path.back();
                bool const last = m_forward ? frame.index + 1 == frame.node->children.size() : frame.index == 0;
                if (!last) {
                    frame.index = m_forward ? frame.index + 1 : frame.index - 1;
                    descend(frame.node->children[frame.index].get());
                    skip_empty();
                    return;
                }
                m_path.pop_back();
            }
            m_leaf = nullptr;
        }

        /// Only an empty root is an empty leaf.
        void skip_empty()
        {
            if (m_leaf && m_leaf->text.empty() && m_path.empty())
                m_leaf = nullptr;
        }

        bool m_forward;
        std::vector<Frame> m_path;
        Node const* m_leaf = nullptr;
        size_t m_offset = 0;
    };

    constexpr size_t BLOCK = 64;

    /// How many of the `length` bytes from `a` and `b` on are the same.
    size_t same_ahead(char const* a, char const* b, size_t length)
    {
        size_t same = 0;
        while (same + BLOCK <= length && std::memcmp(a + same, b + same, BLOCK) == 0)
            same += BLOCK;
        while (same < length && a[same] == b[same])
            ++same;
        return same;
    }

    /// How many of the `length` bytes before `a_end` and `b_end` are the same.
    size_t same_behind(char const* a_end, char const* b_end, size_t length)
    {
        size_t same = 0;
        while (same + BLOCK <= length && std::memcmp(a_end - same - BLOCK, b_end - same - BLOCK, BLOCK) == 0)
            same += BLOCK;
        while (same < length
            && a_end[-1 - static_cast<std::ptrdiff_t>(same)] == b_end[-1 - static_cast<std::ptrdiff_t>(same)])
            ++same;
        return same;
    }

    size_t shared_run(Node const& a_root, Node const& b_root, bool forward, size_t limit)
    {
        LeafWalk a(a_root, forward);
        LeafWalk b(b_root, forward);
        size_t same = 0;
        while (same < limit && !a.done() && !b.done()) {
            // The largest subtree both walks open here, when both still share
            // it, is the same bytes in both: step over it unread.
            Node const* shared = nullptr;
            size_t a_level = 0;
            size_t b_level = 0;
            a.nodes_here([&](Node const* na, size_t la) {
                b.nodes_here([&](Node const* nb, size_t lb) {
                    if (na == nb) {
                        shared = na;
                        a_level = la;
                        b_level = lb;
                    }
                    return true;
                });
                return true;
            });
            if (shared && same + shared->metrics.bytes <= limit) {
                same += shared->metrics.bytes;
                a.skip(a_level);
                b.skip(b_level);
                continue;
            }
            std::string_view const ra = a.rest();
            std::string_view const rb = b.rest();
            size_t const length = std::min({ ra.size(), rb.size(), limit - same });
            size_t const run = forward ? same_ahead(ra.data(), rb.data(), length)
                                       : same_behind(ra.data() + ra.size(), rb.data() + rb.size(), length);
            same += run;
            if (run < length)
                break;
            a.advance(length);
            b.advance(length);
        }
        return std::min(same, limit);
    }

} // namespace

size_t Rope::common_prefix(Rope const& other) const
{
    return shared_run(*m_root, *other.m_root, true, std::min(len_bytes(), other.len_bytes()));
}

size_t Rope::common_suffix(Rope const& other, size_t limit) const
{
    return shared_run(*m_root, *other.m_root, false, std::min({ limit, len_bytes(), other.len_bytes() }));
}

bool Rope::check_invariants() const
{
    CheckState state;
    check_node(*m_root, 0, true, state);
    return state.ok;
}

namespace {

    /// Whether a line break ends with the byte at `i`: a line feed, or a
    /// carriage return that no line feed follows.
    bool break_ends_at(std::string_view text, size_t i)
    {
        return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    }

    /// The byte after the first line break ending at or after `from`, or
    /// npos when none does.
    size_t break_end_after(std::string_view text, size_t from, bool has_cr)
    {
        if (!has_cr) {
            // Most lines are short: their first bytes are looked at before
            // paying for a library search.
            size_t const near = std::min(text.size(), from + 16);
            for (size_t i = from; i < near; ++i) {
                if (text[i] == '\n')
                    return i + 1;
            }
            size_t const at = text.find('\n', near);
            return at == std::string_view::npos ? at : at + 1;
        }
        for (size_t i = from; i < text.size(); ++i) {
            if (break_ends_at(text, i))
                return i + 1;
        }
        return std::string_view::npos;
    }

    /// The byte after the last line break ending before `limit`, which the
    /// text is known to hold.
    size_t break_end_before(std::string_view text, size_t limit, bool has_cr)
    {
        if (!has_cr) {
            size_t const at = text.substr(0, limit).rfind('\n');
            assert(at != std::string_view::npos && "line break counts out of step with the leaves");
            return at + 1;
        }
        for (size_t i = limit; i-- > 0;) {
            if (break_ends_at(text, i))
                return i + 1;
        }
        assert(false && "line break counts out of step with the leaves");
        return 0;
    }

} // namespace

LineCursor::LineCursor(Rope const& text)
    : m_rope(&text)
{
}

std::string_view LineCursor::text(size_t line)
{
    Read const got = read(line);
    return got.text.substr(0, got.text.size() - got.break_length);
}

std::string_view LineCursor::with_break(size_t line)
{
    return read(line).text;
}

void LineCursor::enter(size_t line)
{
    Node const* node = m_rope->m_root.get();
    m_breaks_before = 0;
    m_bytes_before = 0;
    size_t wanted = line;
    while (!node->leaf) {
        size_t index = 0;
        // Line 0 starts in the first leaf; any other one in the leaf holding
        // the break before it.
        for (; line > 0 && index + 1 < node->children.size(); ++index) {
            Metrics const& metrics = node->children[index]->metrics;
            if (wanted <= metrics.breaks)
                break;
            wanted -= metrics.breaks;
            m_breaks_before += metrics.breaks;
            m_bytes_before += metrics.bytes;
        }
        node = node->children[index].get();
    }
    m_leaf = node;
    m_leaf_has_cr = node->text.find('\r') != std::string::npos;
    m_line = m_breaks_before;
    m_byte = 0;
}

size_t LineCursor::start_of(size_t line)
{
    bool const here = m_leaf
        && (line == 0 ? m_bytes_before == 0
                      : m_breaks_before < line && line <= m_breaks_before + m_leaf->metrics.breaks);
    if (!here)
        enter(line);
    std::string_view const leaf = m_leaf->text;
    // Counting from the leaf's start beats walking back over more lines.
    if (line < m_line && line - m_breaks_before <= m_line - line) {
        m_line = m_breaks_before;
        m_byte = 0;
    }
    size_t byte = m_byte;
    if (line >= m_line) {
        for (size_t at = m_line; at < line; ++at)
            byte = break_end_after(leaf, byte, m_leaf_has_cr);
    } else {
        // `byte` ends the break before line m_line: step back over as many
        // more breaks as lines are to go.
        for (size_t at = m_line; at > line; --at)
            byte = break_end_before(leaf, byte - 1, m_leaf_has_cr);
    }
    m_line = line;
    m_byte = byte;
    return byte;
}

LineCursor::Read LineCursor::read(size_t line)
{
    size_t const breaks = m_rope->m_root->metrics.breaks;
    line = std::min(line, breaks);
    size_t const start = start_of(line);
    std::string_view const leaf = m_leaf->text;
    size_t const end = break_end_after(leaf, start, m_leaf_has_cr);
    if (end != std::string_view::npos) {
        bool const pair = leaf[end - 1] == '\n' && end - start >= 2 && leaf[end - 2] == '\r';
        // The next line starts where this one ends, so reading on costs no
        // second search.
        m_line = line + 1;
        m_byte = end;
        return { leaf.substr(start, end - start), pair ? 2u : 1u };
    }
    if (m_bytes_before + leaf.size() == m_rope->len_bytes())
        return { leaf.substr(start), 0 };
    // The line runs on into the leaves after this one.
    size_t const from = m_bytes_before + start;
    size_t to = m_rope->len_bytes();
    if (line < breaks) {
        LineSpot const next = find_line(*m_rope->m_root, line + 1);
        to = next.before.bytes + next.byte;
    }
    m_buffer.clear();
    visit_bytes(*m_rope->m_root, from, to, m_buffer);
    size_t length = 0;
    if (line < breaks)
        length = m_buffer.ends_with("\r\n") ? 2 : 1;
    return { m_buffer, length };
}

} // namespace rope
