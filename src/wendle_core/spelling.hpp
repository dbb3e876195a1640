#pragma once

// Which stretches of a text the spell checker looks at. Everything here works
// lazily on the borrowed text and allocates nothing: the editor runs it over
// the lines in view whenever it updates its spelling marks.

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

namespace wendle_core::spelling {

/// A byte range (start, end) into the text given.
using Span = std::pair<size_t, size_t>;

/// A lazy sequence of spans: `Next` finds the next span from its state, or
/// gives false at the end.
template<class Next> class Spans {
public:
    explicit Spans(std::string_view text)
        : m_text(text)
    {
    }

    class iterator {
    public:
        using value_type = Span;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(std::string_view text)
            : m_text(text)
        {
            advance();
        }
        Span const& operator*() const { return m_span; }
        iterator& operator++()
        {
            advance();
            return *this;
        }
        void operator++(int) { advance(); }
        bool operator==(std::default_sentinel_t) const { return m_done; }

    private:
        void advance() { m_done = !Next::next(m_text, m_state, m_span); }

        std::string_view m_text;
        typename Next::State m_state {};
        Span m_span {};
        bool m_done = true;
    };

    iterator begin() const { return iterator(m_text); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::string_view m_text;
};

struct NextChunk {
    using State = size_t;
    static bool next(std::string_view text, State& at, Span& span);
};
struct NextRun {
    using State = size_t;
    static bool next(std::string_view text, State& at, Span& span);
};
struct NextWord {
    struct State {
        /// Where the search goes on.
        size_t at = 0;
        /// The end of the chunk being cut into runs; `at` == `chunk_end` when
        /// the next chunk is due.
        size_t chunk_end = 0;
    };
    static bool next(std::string_view text, State& state, Span& span);
};

/// The maximal runs of chars that are not white space.
inline Spans<NextChunk> chunks(std::string_view text)
{
    return Spans<NextChunk>(text);
}

/// A chunk that looks machine-made (a path, address, identifier, markup, a
/// file name or a number with a decimal point) and is never checked.
bool machine_made(std::string_view chunk);

/// The word runs of a chunk: letters and digits, joined by joiners,
/// combining marks and apostrophes followed by a letter or digit.
inline Spans<NextRun> runs(std::string_view chunk)
{
    return Spans<NextRun>(chunk);
}

/// A run worth checking: at least two letters, no digits, and no capital
/// after the first letter (so acronyms and mixed-case names are left alone).
bool is_word(std::string_view run);

/// The words of a text to check, as byte ranges in text order.
inline Spans<NextWord> words_in(std::string_view text)
{
    return Spans<NextWord>(text);
}

} // namespace wendle_core::spelling
