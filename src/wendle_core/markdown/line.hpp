#pragma once

#include "wendle_core/markdown/style.hpp"
#include "wendle_core/markdown/syntax.hpp"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace wendle_core::markdown {

/// One styled run of a line; byte offsets in the line, start < end.
struct Span {
    size_t start = 0;
    size_t end = 0;
    Style style;

    bool operator==(Span const& other) const
    {
        return start == other.start && end == other.end && style.bits() == other.style.bits();
    }
};

/// The block a line belongs to. The codes are read by number elsewhere.
enum class LineKind : uint8_t {
    Plain = 0,
    Heading = 1,
    Quote = 2,
    Item = 3,
    Rule = 4,
    Fence = 5,
    Code = 6,
    FrontMatter = 7,
    Table = 8,
    Underline = 9,
};

/// Lines whose text is shown as written: fences, code and front matter.
constexpr bool is_verbatim(LineKind kind)
{
    return kind == LineKind::Fence || kind == LineKind::Code || kind == LineKind::FrontMatter;
}

/// The tag of a line's part in a fenced or multi-line construct. 12 is unused.
enum class RoleTag : uint8_t {
    ColumnAuto = 0,
    ColumnWidth = 1,
    Body = 2,
    FenceOpen = 3,
    FenceBody = 4,
    FenceClose = 5,
    FrontMatter = 6,
    FrontMatterItem = 7,
    SetextText = 8,
    SetextUnderline = 9,
    Indented = 10,
    ColumnsOpen = 11,
    ColumnClose = 13,
    ColumnsClose = 14,
    AlignOpen = 15,
    AlignClose = 16,
    MathBlock = 17,
};

/// A role tag with its payload: a column width in percent (ColumnWidth), a
/// heading level (SetextText) or a TextAlign code (AlignOpen, AlignClose).
struct LineRole {
    RoleTag tag = RoleTag::Body;
    uint8_t payload = 0;

    bool operator==(LineRole const&) const = default;
};

enum class Fold : uint8_t {
    Open = 0,
    Closed = 1,
    Fixed = 2,
};

enum class TextAlign : uint8_t {
    None = 0,
    Left = 1,
    Center = 2,
    Right = 3,
};

/// The callout kinds; the codes are stored in QuoteInfo::callouts.
enum class Callout : uint8_t {
    Note = 0,
    Abstract = 1,
    Info = 2,
    Todo = 3,
    Tip = 4,
    Success = 5,
    Question = 6,
    Warning = 7,
    Failure = 8,
    Danger = 9,
    Bug = 10,
    Example = 11,
    Quote = 12,
};

inline constexpr uint8_t NO_CALLOUT = 255;

struct QuoteInfo {
    /// The line is a callout's first line and holds its marker.
    bool title = false;
    Fold fold = Fold::Fixed;
    /// Callout codes for quote levels 1 to 4; NO_CALLOUT for a plain quote or none.
    std::array<uint8_t, 4> callouts { NO_CALLOUT, NO_CALLOUT, NO_CALLOUT, NO_CALLOUT };
    uint8_t depth = 0;

    bool operator==(QuoteInfo const&) const = default;
};

/// Where a link points: an address outside the vault (code 0) or a note or
/// file in the vault as the link names it (code 1).
struct Target {
    enum class Kind : uint8_t {
        Url = 0,
        Note = 1,
    };
    Kind kind = Kind::Url;
    std::string text;

    static Target url(std::string text) { return { Kind::Url, std::move(text) }; }
    static Target note(std::string text) { return { Kind::Note, std::move(text) }; }
    bool operator==(Target const&) const = default;
};

/// The part of a link that lies on one line, brackets included.
struct LinkSpan {
    Target target;
    size_t start = 0;
    size_t end = 0;

    bool operator==(LinkSpan const&) const = default;
};

/// A formula that starts and ends on one line.
struct MathSpan {
    size_t start = 0;
    size_t end = 0;
    size_t inner_start = 0;
    size_t inner_end = 0;
    bool display = false;

    bool operator==(MathSpan const&) const = default;
};

/// One line's parse result. All offsets are relative to the line's start.
struct LineInfo {
    std::vector<Span> spans;
    std::vector<LinkSpan> links;
    std::vector<syntax::Mark> marks;
    std::vector<MathSpan> math;
    LineKind kind = LineKind::Plain;
    /// 1 to 6 exactly when kind is Heading.
    uint8_t level = 0;
    /// On a quote's line (kind Quote): the kind the line has inside the
    /// quote, a heading (with `inner_level` 1 to 6), a list item, a fence
    /// or a line of code; Plain for the quote's own text and every other
    /// line.
    LineKind inner = LineKind::Plain;
    uint8_t inner_level = 0;
    LineRole role;
    QuoteInfo quote;
    TextAlign align = TextAlign::None;
};

/// Line records read in line order from one or two runs of storage: a
/// vector's, or those on either side of a `LineRecords` gap. Cheap to copy;
/// the storage must outlive it and stay in place while it is read.
class RecordsView {
public:
    /// Walks the records by line number; stays valid while the storage does.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = LineInfo;
        using difference_type = std::ptrdiff_t;
        using pointer = LineInfo const*;
        using reference = LineInfo const&;

        Iterator() = default;
        Iterator(LineInfo const* head, size_t head_size, LineInfo const* tail, size_t at)
            : m_head(head)
            , m_head_size(head_size)
            , m_tail(tail)
            , m_at(at)
        {
        }

        reference operator*() const { return m_at < m_head_size ? m_head[m_at] : m_tail[m_at - m_head_size]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator was = *this;
            ++m_at;
            return was;
        }
        Iterator& operator--()
        {
            --m_at;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator was = *this;
            --m_at;
            return was;
        }
        Iterator& operator+=(difference_type n)
        {
            m_at = static_cast<size_t>(static_cast<difference_type>(m_at) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(Iterator const& a, Iterator const& b)
        {
            return static_cast<difference_type>(a.m_at) - static_cast<difference_type>(b.m_at);
        }
        friend bool operator==(Iterator const& a, Iterator const& b) { return a.m_at == b.m_at; }
        friend std::strong_ordering operator<=>(Iterator const& a, Iterator const& b) { return a.m_at <=> b.m_at; }

    private:
        LineInfo const* m_head = nullptr;
        size_t m_head_size = 0;
        LineInfo const* m_tail = nullptr;
        size_t m_at = 0;
    };

    RecordsView() = default;
    RecordsView(std::span<LineInfo const> all)
        : m_head(all)
    {
    }
    RecordsView(std::vector<LineInfo> const& all)
        : m_head(all)
    {
    }
    RecordsView(std::span<LineInfo const> head, std::span<LineInfo const> tail)
        : m_head(head)
        , m_tail(tail)
    {
    }

    size_t size() const { return m_head.size() + m_tail.size(); }
    bool empty() const { return size() == 0; }
    LineInfo const& operator[](size_t line) const
    {
        return line < m_head.size() ? m_head[line] : m_tail[line - m_head.size()];
    }
    LineInfo const& front() const { return (*this)[0]; }
    LineInfo const& back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return { m_head.data(), m_head.size(), m_tail.data(), 0 }; }
    Iterator end() const { return { m_head.data(), m_head.size(), m_tail.data(), size() }; }
    /// The first `count` records (at most `size()`).
    RecordsView first(size_t count) const;

private:
    std::span<LineInfo const> m_head;
    std::span<LineInfo const> m_tail;
};

/// A note's line records, kept around a gap of empty slots where the last
/// splice left it, so that the records of lines an edit re-parsed go in
/// moving only those between this edit and the one before, not every record
/// below: typing, Enter and Backspace in one place cost their own lines in a
/// note of any length.
class LineRecords {
public:
    LineRecords() = default;
    LineRecords(std::vector<LineInfo> records)
        : m_slots(std::move(records))
        , m_gap_at(m_slots.size())
    {
    }
    LineRecords& operator=(std::vector<LineInfo> records)
    {
        m_slots = std::move(records);
        m_gap_at = m_slots.size();
        m_gap = 0;
        return *this;
    }

    size_t size() const { return m_slots.size() - m_gap; }
    bool empty() const { return size() == 0; }
    LineInfo const& operator[](size_t line) const { return m_slots[slot(line)]; }
    LineInfo& operator[](size_t line) { return m_slots[slot(line)]; }
    LineInfo const& front() const { return (*this)[0]; }
    LineInfo const& back() const { return (*this)[size() - 1]; }
    RecordsView view() const
    {
        std::span<LineInfo const> const all(m_slots);
        return { all.first(m_gap_at), all.subspan(m_gap_at + m_gap) };
    }
    operator RecordsView() const { return view(); }
    RecordsView::Iterator begin() const { return view().begin(); }
    RecordsView::Iterator end() const { return view().end(); }

    /// Puts `records` in place of those of lines [start, stop), moving the
    /// ones taken out to `taken` when given (which they replace).
    void splice(size_t start, size_t stop, std::vector<LineInfo> records, std::vector<LineInfo>* taken = nullptr);

private:
    size_t slot(size_t line) const { return line < m_gap_at ? line : line + m_gap; }
    /// Moves the gap to just before line `line`.
    void move_gap(size_t line);

    std::vector<LineInfo> m_slots;
    /// The gap's first slot and its length; its slots hold empty records.
    size_t m_gap_at = 0;
    size_t m_gap = 0;
};

/// Appends a span, merging it into the last one when that has the same style
/// and ends where the new one starts. Empty spans are skipped.
void push_span(std::vector<Span>& spans, size_t start, size_t end, Style style);

} // namespace wendle_core::markdown
