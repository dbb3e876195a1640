#pragma once

#include "crdt/version.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace crdt {

/// Who deleted a span's characters: character i of the span was deleted by
/// the operation (peer, counter + i), of lamport time lamport + i.
struct Deleter {
    uint64_t peer = 0;
    int32_t counter = 0;
    int32_t lamport = 0;

    bool operator==(Deleter const&) const = default;
};

/// A run of characters one peer inserted with consecutive counters and
/// lamport times, each right after the one before. Deleted characters stay
/// (with their text) as long as the document lives, keeping who deleted
/// them: whether a character was visible in an older version depends on
/// that.
struct Node;

struct Span {
    uint32_t length = 0;
    /// Whether the characters are deleted: `deleters` isn't empty.
    bool hidden = false;
    /// The tree leaf listing the span.
    Node* leaf = nullptr;
    // The document-order list.
    Span* prev = nullptr;
    Span* next = nullptr;

    uint64_t peer = 0;
    int32_t counter = 0;
    int32_t lamport = 0;
    std::string text;
    /// Empty while the characters are visible. All of a span's characters
    /// share their deleters, counter for counter.
    std::vector<Deleter> deleters;

    bool visible() const { return !hidden; }
    uint64_t visible_chars() const { return hidden ? 0 : length; }
    ID id(uint32_t offset) const { return { peer, counter + static_cast<int32_t>(offset) }; }
    /// The latest lamport time of an insertion or deletion of its characters.
    int32_t stamp() const;
};

/// A node of the sequence's B-tree: a leaf lists spans, an inner node lists
/// nodes, each entry with the visible characters below it, so a search reads
/// one small array per level.
struct Node {
    static constexpr uint32_t FANOUT = 32;

    Node* parent = nullptr;
    uint32_t size = 0;
    bool leaf = true;
    /// Visible characters below each entry (a page holds far fewer than 2^32).
    uint32_t counts[FANOUT] {};
    /// No insertion or deletion below an entry is later than its stamp.
    int32_t stamps[FANOUT] {};
    /// Spans in a leaf, nodes in an inner node.
    void* items[FANOUT] {};

    Node* child(uint32_t index) const { return static_cast<Node*>(items[index]); }
    Span* span(uint32_t index) const { return static_cast<Span*>(items[index]); }
};

/// One peer's spans by the counter of their first character: sorted blocks
/// of a few hundred entries, so a look-up is two binary searches and an
/// insertion moves a few kilobytes at most.
class CounterIndex {
public:
    void insert(int32_t counter, Span* span);
    void erase(int32_t counter);
    /// The span whose first counter is the largest at or below `counter`.
    Span* at_or_before(int32_t counter) const;
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    using Entry = std::pair<int32_t, Span*>;
    size_t block_of(int32_t counter) const;

    std::vector<int32_t> m_firsts;
    std::vector<std::vector<Entry>> m_blocks;
    size_t m_size = 0;
};

/// Every character a document ever held, in document order, as spans listed
/// by a B-tree that counts the visible characters below each entry, so a
/// visible position, a character's current index and an insertion cost the
/// tree's height. An index by id finds any character's span.
class Sequence {
public:
    /// Spans are at most this long when made, so splitting one costs little.
    static constexpr uint32_t MAX_SPAN = 128;

    Sequence() = default;
    Sequence(Sequence const&) = delete;
    Sequence& operator=(Sequence const&) = delete;

    uint64_t visible_length() const { return m_total; }
    Span* first() const { return m_head; }

    /// The span holding the visible character at `position` and its offset
    /// there; {nullptr, 0} at or past the end.
    std::pair<Span*, uint32_t> at_visible(uint64_t position) const;
    /// Visible characters before the span.
    uint64_t visible_before(Span const* span) const;

    /// The text an older version showed: characters inserted in it and not
    /// deleted in it. Every operation the document holds that the version
    /// lacks is at or after `floor` in lamport time, so spans with nothing
    /// later than that show what they show now and whole subtrees of them
    /// are counted without being looked at.
    struct View {
        VersionVector const* version = nullptr;
        int32_t floor = 0;
    };
    /// The characters of the span the version shows, [first, second).
    static std::pair<uint32_t, uint32_t> shown(Span const* span, View const& view);
    /// The span holding the character at `position` of the older text and the
    /// character's offset in the span; {nullptr, 0} at or past its end.
    std::pair<Span*, uint32_t> at_view(uint64_t position, View const& view) const;
    /// Spans looked at one by one by `at_view` and `shown` so far.
    uint64_t view_work() const { return m_view_work; }
    /// The span holding the character `id`, or nullptr.
    Span* find(ID id) const;

    /// Makes a span start at `offset` (0 < offset < length) of `span` and
    /// gives it; `span` keeps the characters before.
    Span* split(Span* span, uint32_t offset);
    /// A new visible span of `chars` characters after `after` (nullptr: at
    /// the start).
    Span* insert_after(Span* after, ID id, int32_t lamport, std::string_view text, uint32_t chars);
    /// Adds characters at the span's end (the caller checked they continue it).
    void extend(Span* span, std::string_view text, uint32_t chars);
    /// Drops the span's characters from `length` on.
    void truncate(Span* span, uint32_t length);
    /// Takes the span out altogether.
    void remove(Span* span);
    void add_deleter(Span* span, Deleter deleter);
    void remove_deleter(Span* span, Deleter deleter);

    /// The visible text.
    std::string text() const;

    /// Checks the tree's links, counts, order and index; for tests.
    bool check() const;

private:
    Span* make();
    Node* make_node(bool leaf);
    void add_visible(Span* span, int64_t delta);
    void raise_stamp(Span* span);
    uint64_t count_in_view(Node const* node, View const& view) const;
    void link_after(Span* after, Span* span);
    void insert_entry(Node* node, uint32_t index, Node* child, Span* span, uint64_t count, int32_t stamp);
    void remove_entry(Node* node, uint32_t index);

    std::vector<std::unique_ptr<Span[]>> m_chunks;
    size_t m_used_in_chunk = 0;
    std::vector<Span*> m_free;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<Node*> m_free_nodes;
    Node* m_root = nullptr;
    Span* m_head = nullptr;
    uint64_t m_total = 0;
    mutable uint64_t m_view_work = 0;
    std::unordered_map<uint64_t, CounterIndex> m_index;
};

/// The byte offset of character `chars` in valid UTF-8.
size_t byte_offset(std::string_view text, size_t chars);

} // namespace crdt
