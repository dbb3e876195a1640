#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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
