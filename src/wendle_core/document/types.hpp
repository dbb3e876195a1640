#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wendle_core::document {

/// One caret or selected range, in char indices.
struct Selection {
    /// Horizontal pixel position kept across vertical caret moves.
    std::optional<float> sticky_x;
    size_t anchor = 0;
    size_t head = 0;

    static Selection caret(size_t at) { return { std::nullopt, at, at }; }
    static Selection range(size_t anchor, size_t head) { return { std::nullopt, anchor, head }; }

    bool is_caret() const { return anchor == head; }
    size_t start() const { return anchor < head ? anchor : head; }
    size_t end() const { return anchor < head ? head : anchor; }
    bool is_backward() const { return head < anchor; }

    /// Same ends; the remembered x does not count.
    bool same_ends(Selection const& other) const { return anchor == other.anchor && head == other.head; }
    bool operator==(Selection const&) const = default;
};

/// Replace the chars from..to (end exclusive) by `text`.
struct Change {
    std::string text;
    size_t from = 0;
    size_t to = 0;

    bool operator==(Change const&) const = default;
};

/// One applied change list and the list that undoes it. `changes` count in
/// the text before, `inverse` in the text after.
struct Transaction {
    std::vector<Change> changes;
    std::vector<Change> inverse;

    bool operator==(Transaction const&) const = default;
};

/// The kind of an undo step; decides joining and the colour clean-up.
enum class EditKind : uint8_t {
    Insert = 0,
    Delete = 1,
    Other = 2,
};

/// A point on the document's monotonic clock, as time since its start.
using Instant = std::chrono::nanoseconds;

/// One undo step.
struct HistoryEntry {
    std::vector<Transaction> txns;
    std::vector<Selection> before;
    std::vector<Selection> after;
    Instant at { 0 };
    EditKind kind = EditKind::Other;

    bool operator==(HistoryEntry const&) const = default;
};

/// A list of undo or redo steps, oldest first. A list holds up to a
/// thousand steps, most of them one typed or inserted char: each kept as
/// its own structure took five blocks and near three hundred bytes, ten
/// times its positions and text. So the steps before the newest lie packed
/// one after another in one buffer (positions as variable-length numbers,
/// texts as their bytes) and are read out whole when asked for; the newest
/// is kept as it is, since the next edit may join it.
class Steps {
public:
    size_t size() const { return packed() + (m_newest ? 1 : 0); }
    bool empty() const { return size() == 0; }

    HistoryEntry operator[](size_t index) const;
    HistoryEntry front() const { return (*this)[0]; }
    HistoryEntry const& back() const;
    /// The newest step, to change in place. The list must not be empty.
    HistoryEntry& back_mut();
    /// Bytes of every change and inverse text of the step at `index`.
    size_t text_bytes_of(size_t index) const;

    void push_back(HistoryEntry entry);
    /// The newest step, taken off the list.
    HistoryEntry take_back();
    void pop_back() { (void)take_back(); }
    /// Forgets the `count` oldest steps.
    void drop_front(size_t count);
    void clear();

    /// Every step, read out; and the list made from such steps.
    std::vector<HistoryEntry> entries() const;
    void assign(std::vector<HistoryEntry> entries);

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = HistoryEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = HistoryEntry;

        const_iterator() = default;
        const_iterator(Steps const* steps, size_t index)
            : m_steps(steps)
            , m_index(index)
        {
        }
        HistoryEntry operator*() const { return (*m_steps)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator const was = *this;
            ++m_index;
            return was;
        }
        bool operator==(const_iterator const& other) const { return m_index == other.m_index; }

    private:
        Steps const* m_steps = nullptr;
        size_t m_index = 0;
    };
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

private:
    size_t packed() const { return m_starts.size() - m_dropped; }
    /// Where the packed step at `index` starts in `m_bytes`.
    size_t start_of(size_t index) const { return m_starts[m_dropped + index]; }
    void pack(HistoryEntry const& entry);
    HistoryEntry unpack(size_t index) const;
    void drop_last_packed();

    std::optional<HistoryEntry> m_newest;
    std::vector<unsigned char> m_bytes;
    /// Where each step starts, the dropped ones' first: dropping the oldest
    /// steps one at a time only counts them, and the buffer is moved up
    /// once they take a good part of it.
    std::vector<size_t> m_starts;
    size_t m_dropped = 0;
};

/// A command's edit for one selection, in positions of the text before the
/// command. `caret` holds (anchor, head) offsets from `from` in the new text;
/// absent puts a caret just after the inserted text.
struct SelectionEdit {
    size_t from = 0;
    size_t to = 0;
    std::string text;
    std::optional<std::pair<size_t, size_t>> caret;
};

/// How far a caret moves or a deletion reaches.
enum class MotionUnit : uint8_t {
    Grapheme = 0,
    Word = 1,
    Line = 2,
    Whole = 3,
};

/// Any stored byte other than 1, 2 or 3 counts as Grapheme.
inline MotionUnit motion_unit_from_byte(uint8_t value)
{
    if (value >= 1 && value <= 3)
        return static_cast<MotionUnit>(value);
    return MotionUnit::Grapheme;
}

} // namespace wendle_core::document
