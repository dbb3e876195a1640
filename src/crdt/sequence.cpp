/*
 * Holds the spans in one order twice: as a linked list and as the leaves of a B-tree whose entries
 * carry visible counts and stamps. A change edits a span and corrects the counts from its leaf up
 * to the root, along with m_total; later times raise the stamps on the same path. Searches by
 * position walk down from m_root, while visible_before walks up from a span's leaf. Look-ups by id
 * use a separate index per peer, updated once the tree and list are changed. Removed spans are
 * recycled, so callers must pass ones still linked.
 */
#include "crdt/sequence.hpp"

#include <algorithm>
#include <cassert>

namespace crdt {

// Steps over a lead byte and then its continuation bytes (10xxxxxx), once per character. With a
// one-byte character followed by a two-byte one, chars 2 gives 3. A count past the end gives
// text.size().
size_t byte_offset(std::string_view text, size_t chars)
{
    size_t at = 0;
    while (chars > 0 && at < text.size()) {
        ++at;
        while (at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80)
            ++at;
        --chars;
    }
    return at;
}

namespace {

    // The scan stops at a match and has no other bound, so the item must be listed in the node.
    uint32_t index_of(Node const* node, void const* item)
    {
        uint32_t index = 0;
        while (node->items[index] != item)
            ++index;
        return index;
    }

    int32_t stamp_of(Node const* node)
    {
        int32_t stamp = 0;
        for (uint32_t index = 0; index < node->size; ++index)
            stamp = std::max(stamp, node->stamps[index]);
        return stamp;
    }

    uint64_t total_of(Node const* node)
    {
        uint64_t total = 0;
        for (uint32_t index = 0; index < node->size; ++index)
            total += node->counts[index];
        return total;
    }

    // Points the entry's link back at the node holding it. An entry that moves to another node
    // needs this, as index_of and the walks to the root follow these links; a shift within one
    // node doesn't.
    void adopt(Node* node, uint32_t index)
    {
        if (node->leaf)
            node->span(index)->leaf = node;
        else
            node->child(index)->parent = node;
    }

} // namespace

// Times rise by one per character, so the last character has the latest. With lamport 7, length 4
// and a deleter of lamport 20, the result is max(10, 23) = 23.
int32_t Span::stamp() const
{
    int32_t latest = lamport + static_cast<int32_t>(length) - 1;
    for (Deleter const& deleter : deleters)
        latest = std::max(latest, deleter.lamport + static_cast<int32_t>(length) - 1);
    return latest;
}

// Takes a removed span first, then the unused tail of the newest chunk. Growing m_chunks moves the
// pointers to the arrays and not the spans, so a Span* held by the list, tree or index stays
// valid.
Span* Sequence::make()
{
    Span* span;
    if (!m_free.empty()) {
        span = m_free.back();
        m_free.pop_back();
        *span = Span {};
        return span;
    }
    // Spans sit in large chunks, near one another in memory.
    constexpr size_t CHUNK = 512;
    if (m_chunks.empty() || m_used_in_chunk == CHUNK) {
        m_chunks.push_back(std::make_unique<Span[]>(CHUNK));
        m_used_in_chunk = 0;
    }
    return &m_chunks.back()[m_used_in_chunk++];
}

Node* Sequence::make_node(bool leaf)
{
    Node* node;
    if (!m_free_nodes.empty()) {
        node = m_free_nodes.back();
        m_free_nodes.pop_back();
        *node = Node {};
    } else {
        node = m_nodes.emplace_back(std::make_unique<Node>()).get();
    }
    node->leaf = leaf;
    return node;
}

// A negative delta works by wrap-around: -3 cast to uint32_t adds 2^32 - 3, which leaves the count
// 3 lower. The span must already be in a leaf, and the caller must pair this with the matching
// change of length or hidden.
void Sequence::add_visible(Span* span, int64_t delta)
{
    if (delta == 0)
        return;
    Node* node = span->leaf;
    node->counts[index_of(node, span)] += static_cast<uint32_t>(delta);
    for (; node->parent; node = node->parent)
        node->parent->counts[index_of(node->parent, node)] += static_cast<uint32_t>(delta);
    m_total += static_cast<uint64_t>(delta);
}

// Puts an entry (a span in a leaf, a node in an inner node) with `count`
// visible characters at `index`, adding the count to every ancestor's entry
// and splitting full nodes on the way up.
void Sequence::insert_entry(Node* node, uint32_t index, Node* child, Span* span, uint64_t count, int32_t stamp)
{
    // A full node gives its upper 16 entries to a new right sibling. `index` still means the
    // position before the split until it is adjusted below.
    if (node->size == Node::FANOUT) {
        constexpr uint32_t HALF = Node::FANOUT / 2;
        Node* right = make_node(node->leaf);
        right->size = Node::FANOUT - HALF;
        for (uint32_t at = 0; at < right->size; ++at) {
            right->counts[at] = node->counts[HALF + at];
            right->stamps[at] = node->stamps[HALF + at];
            right->items[at] = node->items[HALF + at];
            adopt(right, at);
        }
        node->size = HALF;
        uint64_t const moved = total_of(right);
        // The root has no parent to take the sibling, so the tree grows a level. The new root's
        // count still includes the moved characters, because the loop below takes them off.
        if (!node->parent) {
            Node* root = make_node(false);
            root->size = 1;
            root->items[0] = node;
            root->counts[0] = static_cast<uint32_t>(total_of(node) + moved);
            root->stamps[0] = stamp_of(node);
            node->parent = root;
            m_root = root;
        }
        // The moved characters leave the node's ancestors and come back with
        // the new node, wherever a split of the parent puts it.
        for (Node* at = node; at->parent; at = at->parent)
            at->parent->counts[index_of(at->parent, at)] -= static_cast<uint32_t>(moved);
        // m_total is lowered too, since the recursive call adds `moved` to it again.
        m_total -= moved;
        // This may split the parent in turn and adopt the node into another one, so node->parent
        // is read afresh afterwards.
        insert_entry(node->parent, index_of(node->parent, node) + 1, right, nullptr, moved, stamp_of(right));
        // Index 16 stays left as the new last entry; index 20 becomes entry 4 of the right node.
        if (index > HALF) {
            node = right;
            index -= HALF;
        }
    }
    for (uint32_t at = node->size; at > index; --at) {
        node->counts[at] = node->counts[at - 1];
        node->stamps[at] = node->stamps[at - 1];
        node->items[at] = node->items[at - 1];
    }
    node->counts[index] = static_cast<uint32_t>(count);
    node->stamps[index] = stamp;
    node->items[index] = span ? static_cast<void*>(span) : static_cast<void*>(child);
    ++node->size;
    adopt(node, index);
    // Taking the maximum keeps an ancestor's stamp at or above those below it, which raise_stamp
    // relies on to stop early.
    for (Node* at = node; at->parent; at = at->parent) {
        uint32_t const entry = index_of(at->parent, at);
        at->parent->counts[entry] += static_cast<uint32_t>(count);
        at->parent->stamps[entry] = std::max(at->parent->stamps[entry], stamp);
    }
    m_total += count;
}

// Stops at the first entry that is late enough, as the entries above it are then late enough too.
// Nothing here lowers a stamp: one that is too late costs extra looking in a view, while one that
// is too early would let a changed span be counted as it shows now.
void Sequence::raise_stamp(Span* span)
{
    int32_t const stamp = span->stamp();
    Node* node = span->leaf;
    uint32_t entry = index_of(node, span);
    while (node->stamps[entry] < stamp) {
        node->stamps[entry] = stamp;
        if (!node->parent)
            break;
        entry = index_of(node->parent, node);
        node = node->parent;
    }
}

// Takes the count off the ancestors, then closes the gap. Sparse nodes aren't merged with
// neighbours; a node leaves the tree when it becomes empty, which can empty its parent and so on
// up to the root.
void Sequence::remove_entry(Node* node, uint32_t index)
{
    uint64_t const count = node->counts[index];
    for (Node* at = node; at->parent; at = at->parent)
        at->parent->counts[index_of(at->parent, at)] -= static_cast<uint32_t>(count);
    m_total -= count;
    for (uint32_t at = index; at + 1 < node->size; ++at) {
        node->counts[at] = node->counts[at + 1];
        node->stamps[at] = node->stamps[at + 1];
        node->items[at] = node->items[at + 1];
    }
    --node->size;
    if (node->size > 0)
        return;
    if (node == m_root) {
        // An empty root takes spans again.
        node->leaf = true;
        return;
    }
    Node* parent = node->parent;
    // The node's count in its parent is 0 by now, so this step changes no totals.
    remove_entry(parent, index_of(parent, node));
    m_free_nodes.push_back(node);
}

// The span's length, hidden and deleters must be set before this, as its count and stamp in the
// tree are taken from them. Without `after`, it goes to the front of the leftmost leaf, to match
// the head of the list.
void Sequence::link_after(Span* after, Span* span)
{
    span->prev = after;
    span->next = after ? after->next : m_head;
    if (span->next)
        span->next->prev = span;
    if (after)
        after->next = span;
    else
        m_head = span;

    if (!m_root)
        m_root = make_node(true);
    if (!after) {
        Node* leaf = m_root;
        while (!leaf->leaf)
            leaf = leaf->child(0);
        insert_entry(leaf, 0, nullptr, span, span->visible_chars(), span->stamp());
        return;
    }
    insert_entry(after->leaf, index_of(after->leaf, after) + 1, nullptr, span, span->visible_chars(), span->stamp());
}

// Subtracts the counts it passes, so what is left of `position` is the offset in the span. With
// counts 5, 0 and 4, position 6 passes the first two and lands at offset 1 of the third; hidden
// spans count 0 and are stepped over.
std::pair<Span*, uint32_t> Sequence::at_visible(uint64_t position) const
{
    // This lets the scan below go without a bound, as `position` is less than the sum of the
    // counts in each node entered. It also covers an empty sequence, where m_root may be null.
    if (position >= m_total)
        return { nullptr, 0 };
    Node const* node = m_root;
    for (;;) {
        uint32_t index = 0;
        while (position >= node->counts[index]) {
            position -= node->counts[index];
            ++index;
        }
        if (node->leaf)
            return { node->span(index), static_cast<uint32_t>(position) };
        node = node->child(index);
    }
}

// Sums the counts left of the span in its leaf, then left of each ancestor up to the root. For a
// hidden span, this is the position where its characters would show.
uint64_t Sequence::visible_before(Span const* span) const
{
    Node const* node = span->leaf;
    uint64_t before = 0;
    for (uint32_t index = 0, end = index_of(node, span); index < end; ++index)
        before += node->counts[index];
    for (; node->parent; node = node->parent) {
        for (uint32_t index = 0, end = index_of(node->parent, node); index < end; ++index)
            before += node->parent->counts[index];
    }
    return before;
}

// Finds the last block starting at or below `counter`: with firsts 0, 40 and 90, counter 50 gives
// block 1. A counter below them all gives block 0, where insert then puts it at the front.
size_t CounterIndex::block_of(int32_t counter) const
{
    auto const after = std::upper_bound(m_firsts.begin(), m_firsts.end(), counter);
    return after == m_firsts.begin() ? 0 : static_cast<size_t>(after - m_firsts.begin()) - 1;
}

// On return no block is empty and m_firsts holds the first counter of each, as block_of needs. A
// counter already present gets the new span in place of the old, and m_size stays.
void CounterIndex::insert(int32_t counter, Span* span)
{
    constexpr size_t BLOCK = 128;
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_firsts.push_back(counter);
    }
    size_t const index = block_of(counter);
    std::vector<Entry>& block = m_blocks[index];
    auto const at = std::lower_bound(
        block.begin(), block.end(), counter, [](Entry const& entry, int32_t key) { return entry.first < key; });
    if (at != block.end() && at->first == counter) {
        at->second = span;
        return;
    }
    block.insert(at, { counter, span });
    ++m_size;
    m_firsts[index] = block.front().first;
    // At 129 entries the block keeps 64 and the other 65 become the next block.
    if (block.size() > BLOCK) {
        std::vector<Entry> upper(block.begin() + BLOCK / 2, block.end());
        block.resize(BLOCK / 2);
        // upper.front() has to be read before `upper` is moved into m_blocks.
        m_firsts.insert(m_firsts.begin() + static_cast<ptrdiff_t>(index) + 1, upper.front().first);
        m_blocks.insert(m_blocks.begin() + static_cast<ptrdiff_t>(index) + 1, std::move(upper));
    }
}

void CounterIndex::erase(int32_t counter)
{
    if (m_blocks.empty())
        return;
    size_t const index = block_of(counter);
    std::vector<Entry>& block = m_blocks[index];
    auto const at = std::lower_bound(
        block.begin(), block.end(), counter, [](Entry const& entry, int32_t key) { return entry.first < key; });
    if (at == block.end() || at->first != counter)
        return;
    block.erase(at);
    --m_size;
    // An emptied block has to go, since at_or_before steps back one entry in the block it picks.
    if (block.empty()) {
        m_blocks.erase(m_blocks.begin() + static_cast<ptrdiff_t>(index));
        m_firsts.erase(m_firsts.begin() + static_cast<ptrdiff_t>(index));
    } else {
        m_firsts[index] = block.front().first;
    }
}

// Past the first check, the chosen block starts at or below `counter`, so there is an entry before
// `after`. The span given may end before `counter`; find checks that.
Span* CounterIndex::at_or_before(int32_t counter) const
{
    if (m_blocks.empty() || counter < m_firsts.front())
        return nullptr;
    std::vector<Entry> const& block = m_blocks[block_of(counter)];
    auto const after = std::upper_bound(
        block.begin(), block.end(), counter, [](int32_t key, Entry const& entry) { return key < entry.first; });
    return (after - 1)->second;
}

// The version's number for a peer is used as the first counter it lacks. For counters 10 to 14 and
// a version at 13, `inserted` is 3; a deleter starting at 20 whose peer stands at 21 gives
// `deleted` 1, so [1, 3) is shown.
std::pair<uint32_t, uint32_t> Sequence::shown(Span const* span, View const& view)
{
    if (span->stamp() < view.floor)
        return { 0, static_cast<uint32_t>(span->visible_chars()) };
    auto const clamp
        = [&](int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, span->length)); };
    // Both the characters inserted in the version and those deleted in it
    // are a prefix of the span's counters.
    uint32_t const inserted = clamp(static_cast<int64_t>(view.version->get(span->peer)) - span->counter);
    uint32_t deleted = 0;
    for (Deleter const& deleter : span->deleters)
        deleted = std::max(deleted, clamp(static_cast<int64_t>(view.version->get(deleter.peer)) - deleter.counter));
    // The larger end keeps the range from running backwards when more is deleted than inserted, so
    // callers can subtract without wrapping.
    return { deleted, std::max(deleted, inserted) };
}

// Entries with a stamp below the floor add their current count whole; the others are opened, down
// to single spans. A stamp that runs ahead costs a visit and no more, as shown() works from the
// span itself.
uint64_t Sequence::count_in_view(Node const* node, View const& view) const
{
    uint64_t count = 0;
    for (uint32_t index = 0; index < node->size; ++index) {
        if (node->stamps[index] < view.floor) {
            count += node->counts[index];
            continue;
        }
        if (node->leaf) {
            ++m_view_work;
            auto const [from, to] = shown(node->span(index), view);
            count += to - from;
        } else {
            count += count_in_view(node->child(index), view);
        }
    }
    return count;
}

// Goes down one level per turn, counting a late subtree in full before choosing whether to enter
// it. If no entry holds the position, `into` stays null and the loop ends.
std::pair<Span*, uint32_t> Sequence::at_view(uint64_t position, View const& view) const
{
    Node const* node = m_root;
    while (node) {
        Node const* into = nullptr;
        for (uint32_t index = 0; index < node->size && !into; ++index) {
            bool const clean = node->stamps[index] < view.floor;
            if (node->leaf) {
                Span* span = node->span(index);
                ++m_view_work;
                auto const [from, to]
                    = clean ? std::pair<uint32_t, uint32_t> { 0, node->counts[index] } : shown(span, view);
                // The shown range can start inside the span, so `from` is added back: with [1, 3)
                // and position 1, the offset is 2.
                if (position < to - from)
                    return { span, from + static_cast<uint32_t>(position) };
                position -= to - from;
                continue;
            }
            uint64_t const count = clean ? node->counts[index] : count_in_view(node->child(index), view);
            if (position < count)
                into = node->child(index);
            else
                position -= count;
        }
        node = into;
    }
    return { nullptr, 0 };
}

Span* Sequence::find(ID id) const
{
    auto const peer = m_index.find(id.peer);
    if (peer == m_index.end())
        return nullptr;
    Span* span = peer->second.at_or_before(id.counter);
    // The nearest start may belong to a span that ends too early: counters 10 to 14 don't hold 17.
    // The sum is 64-bit so that it can't overflow near the top of int32_t.
    if (!span || id.counter >= span->counter + static_cast<int64_t>(span->length))
        return nullptr;
    return span;
}

Span* Sequence::split(Span* span, uint32_t offset)
{
    assert(offset > 0 && offset < span->length);
    Span* right = make();
    right->peer = span->peer;
    right->counter = span->counter + static_cast<int32_t>(offset);
    right->lamport = span->lamport + static_cast<int32_t>(offset);
    right->length = span->length - offset;
    size_t const at = byte_offset(span->text, offset);
    right->text = span->text.substr(at);
    span->text.resize(at);
    right->deleters = span->deleters;
    right->hidden = span->hidden;
    for (Deleter& deleter : right->deleters)
        deleter.counter += static_cast<int32_t>(offset);
    // Taken off before link_after counts the right part, so the visible total ends unchanged. For
    // a hidden span both amounts are 0.
    add_visible(span, -static_cast<int64_t>(right->visible_chars()));
    span->length = offset;
    link_after(span, right);
    // `span` keeps its first counter, so its own index entry still holds.
    m_index[right->peer].insert(right->counter, right);
    return right;
}

// `chars` must be the number of characters in `text`, as it isn't counted here. The new span has
// no deleters, so it counts as visible at once.
Span* Sequence::insert_after(Span* after, ID id, int32_t lamport, std::string_view text, uint32_t chars)
{
    Span* span = make();
    span->peer = id.peer;
    span->counter = id.counter;
    span->lamport = lamport;
    span->length = chars;
    span->text = std::string(text);
    link_after(after, span);
    m_index[id.peer].insert(id.counter, span);
    return span;
}

// The span's first counter stays, so the index needs no change. The stamp must rise because the
// last character is later than before.
void Sequence::extend(Span* span, std::string_view text, uint32_t chars)
{
    span->text += text;
    span->length += chars;
    if (span->visible())
        add_visible(span, chars);
    raise_stamp(span);
}

void Sequence::truncate(Span* span, uint32_t length)
{
    assert(length > 0 && length <= span->length);
    // Worked out before the length changes; a hidden span has nothing in the counts to drop.
    uint64_t const dropped = span->visible() ? span->length - length : 0;
    span->text.resize(byte_offset(span->text, length));
    span->length = length;
    add_visible(span, -static_cast<int64_t>(dropped));
}

// The reset comes last because the tree, list and index steps need the span's own fields. A later
// make() may hand the same pointer out again, so callers must let go of theirs.
void Sequence::remove(Span* span)
{
    remove_entry(span->leaf, index_of(span->leaf, span));
    if (span->prev)
        span->prev->next = span->next;
    else
        m_head = span->next;
    if (span->next)
        span->next->prev = span->prev;
    auto peer = m_index.find(span->peer);
    peer->second.erase(span->counter);
    if (peer->second.empty())
        m_index.erase(peer);
    *span = Span {};
    m_free.push_back(span);
}

// The characters leave the visible count with the first deleter; a further one leaves the counts
// alone, or they would be subtracted twice.
void Sequence::add_deleter(Span* span, Deleter deleter)
{
    bool const was_visible = span->visible();
    span->deleters.push_back(deleter);
    span->hidden = true;
    if (was_visible)
        add_visible(span, -static_cast<int64_t>(span->length));
    raise_stamp(span);
}

// The characters return when the last deleter goes: with two, taking one away leaves the span
// hidden and the counts as they are. The deleter must be in the list.
void Sequence::remove_deleter(Span* span, Deleter deleter)
{
    auto const found = std::find(span->deleters.begin(), span->deleters.end(), deleter);
    assert(found != span->deleters.end());
    span->deleters.erase(found);
    span->hidden = !span->deleters.empty();
    if (span->visible())
        add_visible(span, span->length);
}

std::string Sequence::text() const
{
    // The first pass sums the bytes so that the second can append without growing the string.
    size_t bytes = 0;
    for (Span const* at = m_head; at; at = at->next) {
        if (at->visible())
            bytes += at->text.size();
    }
    std::string text;
    text.reserve(bytes);
    for (Span const* at = m_head; at; at = at->next) {
        if (at->visible())
            text += at->text;
    }
    return text;
}

// Walks the tree to compare links, counts and stamps with the spans, then follows the list beside
// the gathered order and looks up both ends of each span.
bool Sequence::check() const
{
    std::vector<Span const*> order;
    bool sound = true;
    // Stamps may run ahead of their spans (undoing an import leaves them), never
    // behind.
    auto walk = [&](auto const& self, Node const* node, Node const* parent, int32_t& stamp) -> uint64_t {
        if (node->parent != parent || (node->size == 0 && node != m_root))
            sound = false;
        uint64_t total = 0;
        stamp = 0;
        for (uint32_t index = 0; index < node->size; ++index) {
            uint64_t below;
            int32_t latest = 0;
            if (node->leaf) {
                Span const* span = node->span(index);
                if (span->leaf != node)
                    sound = false;
                order.push_back(span);
                below = span->visible_chars();
                latest = span->stamp();
            } else {
                below = self(self, node->child(index), node, latest);
            }
            if (below != node->counts[index] || latest > node->stamps[index])
                sound = false;
            total += below;
            stamp = std::max(stamp, node->stamps[index]);
        }
        return total;
    };
    int32_t root_stamp = 0;
    if (m_root && walk(walk, m_root, nullptr, root_stamp) != m_total)
        sound = false;
    // The list follows the tree's order, and the index finds every span.
    Span const* listed = m_head;
    size_t indexed = 0;
    for (auto const& [peer, spans] : m_index)
        indexed += spans.size();
    for (Span const* span : order) {
        size_t chars = 0;
        for (char c : span->text)
            chars += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
        if (span != listed || span->length == 0 || chars != span->length || span->hidden == span->deleters.empty())
            sound = false;
        if (find(span->id(0)) != span || find(span->id(span->length - 1)) != span)
            sound = false;
        listed = listed ? listed->next : nullptr;
    }
    // A span left in `listed` means the list is longer than the tree, and a differing total means
    // the index has surplus or lacking entries.
    return sound && !listed && indexed == order.size();
}

} // namespace crdt
