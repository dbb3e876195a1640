#pragma once
// The note's fold spans, held so that an edit changes only the spans around
// it: each run of spans sits around a gap at the last place it was changed,
// and the spans past the gap carry a line shift they take on only when the
// gap moves over them. A keystroke that adds or takes a line thus moves no
// span below it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_editor {

/// One foldable block of a note.
struct FoldSpan {
    /// The body's first line and one past its last.
    std::size_t start = 0;
    std::size_t end = 0;
    /// The line carrying the toggle; always before `start`.
    std::size_t header = 0;
    std::uint64_t key = 0;
    /// 0 callout, 1 heading, 2 list item, 3 details block.
    std::uint8_t kind = 0;
    bool folded_by_default = false;
    bool operator==(FoldSpan const&) const = default;
};

/// What a fold's key was made of but its kind: the hash of its header's
/// text, and which span of its kind with that text it is (from 1).
struct FoldHeader {
    std::uint64_t text_hash = 0;
    std::uint64_t nth = 0;
    bool operator==(FoldHeader const&) const = default;
};

/// Spans in header order around a gap, with their headers.
class FoldRun {
public:
    std::size_t size() const { return m_spans.size() - (m_gap_end - m_gap); }
    FoldSpan operator[](std::size_t i) const;
    FoldHeader const& header(std::size_t i) const { return m_headers[physical(i)]; }

    /// The first span headed at `line` or below.
    std::size_t first_headed_from(std::size_t line) const;

    /// Adds `lines` (modulo the word, so it may take lines away) to every
    /// line of the spans from `from` on.
    void shift_from(std::size_t from, std::size_t lines);
    /// Sets span `i`'s end; its header and start stay.
    void set_end(std::size_t i, std::size_t end);

    /// Calls `f` with each of the spans before `before` whose end is `line`
    /// or more, in order, without reading the others one by one.
    template<class F> void each_reaching(std::size_t before, std::size_t line, F const& f)
    {
        move_gap(before);
        if (before > 0 && m_leaves > 0)
            reach(1, 0, m_leaves, before, line, f);
    }

private:
    friend class FoldSpans;
    /// Replaces spans [low, high) with `spans` (and their headers), in lines
    /// as they are now.
    void replace(
        std::size_t low, std::size_t high, std::span<FoldSpan const> spans, std::span<FoldHeader const> headers);
    void set_key(std::size_t i, std::uint64_t key, FoldHeader header);

    std::size_t physical(std::size_t i) const { return i < m_gap ? i : i + (m_gap_end - m_gap); }
    void move_gap(std::size_t to);
    void make_room(std::size_t n);
    void set_leaf(std::size_t slot, std::size_t end);
    void build_tree();

    template<class F>
    void reach(std::size_t node, std::size_t low, std::size_t high, std::size_t before, std::size_t line, F const& f)
    {
        if (low >= before || m_tree[node] < line)
            return;
        if (high - low == 1) {
            f(low);
            return;
        }
        std::size_t const middle = low + (high - low) / 2;
        reach(node * 2, low, middle, before, line, f);
        reach(node * 2 + 1, middle, high, before, line, f);
    }

    std::vector<FoldSpan> m_spans;
    std::vector<FoldHeader> m_headers;
    std::size_t m_gap = 0;
    std::size_t m_gap_end = 0;
    /// Added to the lines of every span past the gap.
    std::size_t m_shift = 0;
    /// The largest end under each node, over the slots before the gap (the
    /// others count as 0), so the spans reaching a line are found without
    /// a walk; leaves in slot order from `m_leaves`.
    std::vector<std::size_t> m_tree;
    std::size_t m_leaves = 0;
};

/// The note's fold spans: callouts first, then headings, list items and
/// details blocks in header order, each with its header's hash.
class FoldSpans {
public:
    /// Reads spans by value, their lines shifted as they are now.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FoldSpan;
        using difference_type = std::ptrdiff_t;
        using reference = FoldSpan;
        struct Arrow {
            FoldSpan span;
            FoldSpan const* operator->() const { return &span; }
        };
        using pointer = Arrow;

        Iterator() = default;
        Iterator(FoldSpans const* spans, std::size_t at)
            : m_spans(spans)
            , m_at(at)
        {
        }
        FoldSpan operator*() const { return (*m_spans)[m_at]; }
        Arrow operator->() const { return { **this }; }
        FoldSpan operator[](difference_type n) const { return (*m_spans)[m_at + static_cast<std::size_t>(n)]; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator const was = *this;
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
            Iterator const was = *this;
            --m_at;
            return was;
        }
        Iterator& operator+=(difference_type n)
        {
            m_at += static_cast<std::size_t>(n);
            return *this;
        }
        Iterator& operator-=(difference_type n)
        {
            m_at -= static_cast<std::size_t>(n);
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(Iterator const& a, Iterator const& b)
        {
            return static_cast<difference_type>(a.m_at) - static_cast<difference_type>(b.m_at);
        }
        friend bool operator==(Iterator const& a, Iterator const& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(Iterator const& a, Iterator const& b) { return a.m_at <=> b.m_at; }

    private:
        FoldSpans const* m_spans = nullptr;
        std::size_t m_at = 0;
    };

    /// What changed since the last `take_changes`, for lists kept by span
    /// index: spans replaced by others, in order, and spans whose key changed.
    struct Changes {
        /// Everything may have changed.
        bool whole = false;
        struct Replaced {
            std::size_t at = 0;
            std::size_t removed = 0;
            std::size_t added = 0;
        };
        std::vector<Replaced> replaced;
        /// Indices as they are after every replacement.
        std::vector<std::size_t> rekeyed;
        bool empty() const { return !whole && replaced.empty() && rekeyed.empty(); }
        static Changes everything()
        {
            Changes all;
            all.whole = true;
            return all;
        }
    };

    FoldSpans& operator=(std::vector<FoldSpan> spans)
    {
        assign(std::move(spans), {});
        return *this;
    }

    std::size_t size() const { return m_callouts.size() + m_others.size(); }
    bool empty() const { return size() == 0; }
    FoldSpan operator[](std::size_t i) const
    {
        return i < m_callouts.size() ? m_callouts[i] : m_others[i - m_callouts.size()];
    }
    FoldHeader const& header(std::size_t i) const
    {
        return i < m_callouts.size() ? m_callouts.header(i) : m_others.header(i - m_callouts.size());
    }
    Iterator begin() const { return { this, 0 }; }
    Iterator end() const { return { this, size() }; }

    /// The callouts, spans [0, callouts()).
    FoldRun& callouts() { return m_callouts; }
    FoldRun const& callouts() const { return m_callouts; }
    /// The other spans, [callouts(), size()).
    FoldRun& others() { return m_others; }
    FoldRun const& others() const { return m_others; }

    /// Spans of `kind`.
    std::size_t count(std::uint8_t kind) const { return kind < m_kinds.size() ? m_kinds[kind] : 0; }
    /// Spans of `kind` whose header hashes to `text_hash`.
    std::size_t alike(std::uint8_t kind, std::uint64_t text_hash) const;

    /// Takes spans in the order described above; without headers, each
    /// gets an empty one.
    void assign(std::vector<FoldSpan> spans, std::vector<FoldHeader> headers);
    void clear() { assign({}, {}); }

    /// Replaces spans [low, high) of `run` (one of the two runs, indices its
    /// own) with `spans`.
    void replace(FoldRun& run, std::size_t low, std::size_t high, std::span<FoldSpan const> spans,
        std::span<FoldHeader const> headers);
    void set_key(std::size_t i, std::uint64_t key, FoldHeader header);

    Changes take_changes() { return std::exchange(m_changes, {}); }

    std::vector<FoldSpan> spans() const { return { begin(), end() }; }
    std::vector<FoldHeader> headers() const;

    friend bool operator==(FoldSpans const& a, FoldSpans const& b)
    {
        return a.spans() == b.spans() && a.headers() == b.headers();
    }

private:
    struct LikeHash {
        std::size_t operator()(std::pair<std::uint8_t, std::uint64_t> const& like) const
        {
            return static_cast<std::size_t>(like.second ^ (std::uint64_t { like.first } * 0x9e3779b97f4a7c15ull));
        }
    };
    void count_in(FoldSpan const& span, FoldHeader const& header);
    void count_out(FoldSpan const& span, FoldHeader const& header);

    FoldRun m_callouts;
    FoldRun m_others;
    std::vector<std::size_t> m_kinds = std::vector<std::size_t>(4, 0);
    std::unordered_map<std::pair<std::uint8_t, std::uint64_t>, std::size_t, LikeHash> m_alike;
    Changes m_changes = Changes::everything();
};

} // namespace wendle_editor
