#include "wendle_core/search/search.hpp"

#include "wendle_core/search/query.hpp"
#include "wendle_core/vault/names.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace wendle_core::search {

namespace {

    /// Occurrences looked at for the heading mark, at most.
    constexpr size_t HEADING_TESTS = 4;
    constexpr uint64_t NAME_EQUAL = 4000;
    constexpr uint64_t NAME_HOLDS = 800;
    constexpr uint64_t HEADING = 200;
    constexpr uint64_t PER_OCCURRENCE = 4;
    constexpr size_t OCCURRENCES_SCORED = 8;
    constexpr uint64_t PER_LINK_STEP = 24;
    constexpr uint32_t LINKS_COUNTED = 64;

    /// True when the line of the occurrence at `at` is a heading whose marks
    /// and spaces are all that stand before it.
    bool opens_heading(std::string_view text, size_t at)
    {
        auto const newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
        size_t const start = newline == std::string_view::npos ? 0 : newline + 1;
        if (text[start] != '#')
            return false;
        return std::all_of(text.begin() + static_cast<ptrdiff_t>(start), text.begin() + static_cast<ptrdiff_t>(at),
            [](char c) { return c == '#' || c == ' '; });
    }

    struct Candidate {
        Scored scored;
        Docs::value_type const* entry = nullptr;
        /// The path's text, at hand for sorting.
        std::string_view text;
        /// The path has no doubled or trailing separator, so its bytes order
        /// it (see path_less); kept so that sorting doesn't ask again.
        bool plain = false;
        /// The chunk and the place in it where it was found, which order
        /// candidates the rest leaves even as a stable sort would.
        uint64_t found = 0;
        /// Among the hits handed back.
        bool shown = false;
    };

    /// Where two texts first differ; the shorter one's length when one
    /// starts with the other. Eight bytes at a time: sorted paths share long
    /// leading folders.
    size_t first_difference(std::string_view a, std::string_view b)
    {
        size_t const shorter = std::min(a.size(), b.size());
        size_t at = 0;
        for (; at + 8 <= shorter; at += 8) {
            uint64_t first = 0;
            uint64_t second = 0;
            std::memcpy(&first, a.data() + at, 8);
            std::memcpy(&second, b.data() + at, 8);
            if (first != second) {
                if constexpr (std::endian::native == std::endian::little)
                    return at + static_cast<size_t>(std::countr_zero(first ^ second)) / 8;
                break;
            }
        }
        while (at < shorter && a[at] == b[at])
            ++at;
        return at;
    }

    /// Orders plain path texts component by component: with single
    /// separators, ranking the separator below every other byte does it
    /// without splitting them, as a component that is a prefix of the other
    /// ends first.
    bool plain_less(std::string_view a, std::string_view b)
    {
        auto const at = first_difference(a, b);
        if (at == a.size())
            return at < b.size();
        if (at == b.size())
            return false;
        auto const rank
            = [](char c) { return c == '/' ? 0U : static_cast<unsigned>(static_cast<unsigned char>(c)) + 1; };
        return rank(a[at]) < rank(b[at]);
    }

    /// Higher scores first, then paths in component order, then the order
    /// found in (for paths that differ only in doubled separators).
    bool better(Candidate const& a, Candidate const& b)
    {
        if (a.scored.score != b.scored.score)
            return a.scored.score > b.scored.score;
        // Two plain paths are never equal: they are two notes' keys.
        if (a.plain && b.plain)
            return plain_less(a.text, b.text);
        if (auto const order = a.entry->first->compare(*b.entry->first); order != 0)
            return order < 0;
        return a.found < b.found;
    }

    static_assert(HEADING_TESTS <= OCCURRENCES_SCORED, "the heading mark is looked for among the scored occurrences");

    /// Scores the candidates that pass every filter, counting no further
    /// than the score needs, and moves the best `most` to the front, best
    /// first: the hits handed back are counted in full once chosen.
    void score_chunk(std::span<Docs::value_type const* const> pool, Query const& query,
        std::optional<std::filesystem::path> const& root, Pointed const& pointed, size_t chunk, size_t most,
        std::vector<Candidate>& out)
    {
        for (auto const* entry : pool) {
            auto const& [path, doc] = *entry;
            bool const passes = std::ranges::all_of(
                query.filters, [&](Filter const& filter) { return filter.passes(*path, root, doc); });
            if (!passes)
                continue;
            if (auto scored = score_of(doc, query.words, pointed, OCCURRENCES_SCORED)) {
                out.push_back({ *scored, entry, path->native(), vault::PathEqual::is_plain(path->native()),
                    (uint64_t { chunk } << 32) | out.size() });
            }
        }
        // A handful of hits is shown: choosing them costs far less than
        // sorting every hit, and the best of each chunk's best are the best.
        auto const middle = out.begin() + static_cast<ptrdiff_t>(std::min(most, out.size()));
        std::partial_sort(out.begin(), middle, out.end(), better);
    }

} // namespace

uint64_t links_bonus(std::string_view name, Pointed const& pointed)
{
    if (pointed.empty())
        return 0;
    // Note names are lowered in ASCII only, the table's names fully: a note
    // named Ärger must still find the notes that link to "ärger".
    auto found = pointed.find(vault::lower(name));
    if (found == pointed.end())
        return 0;
    uint32_t const count = std::min(found->second, LINKS_COUNTED);
    uint64_t root = 0;
    while ((root + 1) * (root + 1) <= count)
        ++root;
    return PER_LINK_STEP * root;
}

std::optional<Scored> score_of(
    Doc const& doc, std::span<std::string const> words, Pointed const& pointed, size_t most_counted)
{
    Scored scored { links_bonus(doc.name, pointed), 0 };
    for (auto const& word : words) {
        size_t count = 0;
        size_t tested = 0;
        bool heading = false;
        auto at = search::find(doc.text, word);
        while (at) {
            ++count;
            if (!heading && tested < HEADING_TESTS) {
                ++tested;
                heading = opens_heading(doc.text, *at);
            }
            if (count == most_counted)
                break;
            at = search::find(doc.text, word, *at + word.size());
        }
        bool const in_name = doc.name.find(word) != std::string::npos;
        if (count == 0 && !in_name)
            return std::nullopt;
        uint64_t const name_bonus = doc.name == word ? NAME_EQUAL : in_name ? NAME_HOLDS : 0;
        scored.score += name_bonus + (heading ? HEADING : 0) + PER_OCCURRENCE * std::min(count, OCCURRENCES_SCORED);
        scored.matches += count;
    }
    return scored;
}

std::vector<size_t> search_chunks(size_t count, std::optional<unsigned> processors)
{
    if (count == 0)
        return {};
    size_t threads = 1;
    if (count > CHUNK_FLOOR)
        threads = std::clamp<unsigned>(processors.value_or(1), 1, MOST_SEARCHERS);
    size_t const size = std::max((count + threads - 1) / threads, CHUNK_FLOOR);
    std::vector<size_t> sizes;
    for (size_t done = 0; done < count; done += size)
        sizes.push_back(std::min(size, count - done));
    return sizes;
}

bool path_less(std::filesystem::path const& first, std::filesystem::path const& second)
{
    if (!vault::PathEqual::is_plain(first.native()) || !vault::PathEqual::is_plain(second.native()))
        return first.compare(second) < 0;
    return plain_less(first.native(), second.native());
}

namespace {

    /// What a note's sieve must admit: the window hashes of each word it can
    /// judge (three bytes or more), and the literals of each pattern.
    struct Needs {
        std::vector<std::vector<uint32_t>> windows;
        std::vector<Literals const*> literals;

        bool admitted(Sieves const& sieves, size_t place) const
        {
            return std::ranges::all_of(windows, [&](auto const& hashes) { return sieves.admits_hashes(place, hashes); })
                && std::ranges::all_of(literals, [&](Literals const* each) { return each->admits(sieves, place); });
        }
    };

    Needs needs_of(Query const& query)
    {
        Needs needs;
        for (auto const& word : query.words) {
            if (word.size() >= 3)
                needs.windows.push_back(Sieve::hashes(word));
        }
        for (Filter const& filter : query.filters) {
            if (filter.kind == Filter::Kind::Regex && filter.literals)
                needs.literals.push_back(filter.literals.get());
        }
        return needs;
    }

    /// Appends the entries of the places [first, last) whose sieves admit
    /// what the query needs.
    void sieve_places(Sieves const& sieves, std::span<Docs::value_type const* const> entries, Needs const& needs,
        size_t first, size_t last, std::vector<Docs::value_type const*>& out)
    {
        for (size_t place = first; place < last; ++place) {
            if (needs.admitted(sieves, place))
                out.push_back(entries[place]);
        }
    }

    /// A sieve test costs about what reading this many bytes of text does.
    constexpr size_t SIEVE_TEST_BYTES = 48;
    /// The work, in bytes read, that pays for one more thread: starting and
    /// joining one costs tens of microseconds on a quiet machine and far more
    /// on a busy one, where a fresh thread may wait for a core.
    constexpr size_t BYTES_PER_SEARCHER = size_t { 4 } << 20;
    /// One note in this many is sieved to guess how much text a search reads.
    constexpr size_t SAMPLE_STRIDE = 16;

    /// The threads `work` bytes to read are worth, up to `processors` (more
    /// than one).
    std::optional<unsigned> worth(size_t work, std::optional<unsigned> processors)
    {
        auto const threads = static_cast<unsigned>(std::min<size_t>(work / BYTES_PER_SEARCHER + 1, MOST_SEARCHERS));
        return std::min(*processors, threads);
    }

    /// The threads a search over every note is worth, up to `processors`:
    /// every 16th note is sieved here, and the bytes of those admitted, with
    /// the sieving itself, stand for the whole search's work.
    std::optional<unsigned> searchers_for(Sieves const& sieves, std::span<Docs::value_type const* const> entries,
        Needs const& needs, std::optional<unsigned> processors)
    {
        if (processors.value_or(1) <= 1)
            return processors;
        size_t sampled = 0;
        for (size_t place = 0; place < entries.size(); place += SAMPLE_STRIDE) {
            if (needs.admitted(sieves, place))
                sampled += entries[place]->second.text.size() + entries[place]->second.name.size();
        }
        return worth(sampled * SAMPLE_STRIDE + entries.size() * SIEVE_TEST_BYTES, processors);
    }

    /// As searchers_for, for scoring the candidates of `pool` alone.
    std::optional<unsigned> searchers_for(
        std::span<Docs::value_type const* const> pool, std::optional<unsigned> processors)
    {
        if (processors.value_or(1) <= 1)
            return processors;
        size_t work = 0;
        for (auto const* entry : pool)
            work += entry->second.text.size() + entry->second.name.size();
        return worth(work, processors);
    }

} // namespace

bool Corpus::narrows_last(Query const& query) const
{
    // Every note holding the new words also held the remembered ones, which
    // each lie inside a new word: only the last hits can be hits again.
    auto const narrows = [&](std::string const& before) {
        return std::ranges::any_of(
            query.words, [&](std::string const& word) { return word.find(before) != std::string::npos; });
    };
    return m_last && query.filters.empty() && !m_last->words.empty() && std::ranges::all_of(m_last->words, narrows);
}

std::vector<Docs::value_type const*> Corpus::candidates(Query const& query) const
{
    auto const needs = needs_of(query);
    std::vector<Docs::value_type const*> pool;
    if (narrows_last(query)) {
        // A narrowing query has no filters, so no patterns: words alone.
        pool.reserve(m_last->paths.size());
        for (auto const& path : m_last->paths) {
            auto const found = m_docs.find(path);
            if (found == m_docs.end())
                continue;
            bool const admitted = std::ranges::all_of(
                needs.windows, [&](auto const& hashes) { return found->second.sieve.admits_hashes(hashes); });
            if (admitted)
                pool.push_back(&*found);
        }
        return pool;
    }
    Sieved const& all = sieved();
    sieve_places(all.sieves, all.entries, needs, 0, all.entries.size(), pool);
    return pool;
}

std::vector<Hit> Corpus::search_with(std::optional<std::filesystem::path> const& root, std::string_view text,
    size_t most, vault::Workers const& workers) const
{
    auto const query = parse(text);
    if (query.empty())
        return {};
    // A query that narrows the last answer scores what passes of its hits;
    // any other has each chunk sieve its own share of all the notes before
    // scoring what passed, so the sieving is split over the threads too.
    bool const narrowing = narrows_last(query);
    std::vector<Docs::value_type const*> const pool
        = narrowing ? candidates(query) : std::vector<Docs::value_type const*> {};
    Sieved const* const all = narrowing ? nullptr : &sieved();
    auto const needs = needs_of(query);
    auto const searchers = all ? searchers_for(all->sieves, all->entries, needs, workers.processors)
                               : searchers_for(pool, workers.processors);
    auto const sizes = search_chunks(all ? all->entries.size() : pool.size(), searchers);
    std::vector<std::vector<Candidate>> found(sizes.size());
    vault::for_sized_chunks(sizes, workers, [&](size_t chunk, size_t first, size_t last) {
        try {
            if (all) {
                std::vector<Docs::value_type const*> passed;
                sieve_places(all->sieves, all->entries, needs, first, last, passed);
                score_chunk(passed, query, root, m_pointed, chunk, most, found[chunk]);
            } else {
                score_chunk(
                    std::span(pool).subspan(first, last - first), query, root, m_pointed, chunk, most, found[chunk]);
            }
        } catch (...) {
            // A chunk that fails gives no hits; the others still count.
            found[chunk].clear();
        }
    });
    // The best of every chunk, best first: the hits handed back lead them.
    std::vector<Candidate*> best;
    size_t total = 0;
    for (auto& chunk : found) {
        total += chunk.size();
        for (size_t at = 0; at < std::min(most, chunk.size()); ++at)
            best.push_back(&chunk[at]);
    }
    auto const shown = best.begin() + static_cast<ptrdiff_t>(std::min(most, best.size()));
    std::partial_sort(best.begin(), shown, best.end(), [](auto const* a, auto const* b) { return better(*a, *b); });
    best.erase(shown, best.end());
    for (auto* candidate : best)
        candidate->shown = true;

    if (query.filters.empty()) {
        // Every hit, those handed back first: a narrowing query scores them
        // all again, so the order of the rest is no matter.
        Asked asked { query.words, {} };
        asked.paths.reserve(total);
        for (auto const* candidate : best)
            asked.paths.push_back(candidate->entry->first);
        for (auto const& chunk : found) {
            for (auto const& candidate : chunk) {
                if (!candidate.shown)
                    asked.paths.push_back(candidate.entry->first);
            }
        }
        m_last = std::move(asked);
    } else {
        m_last.reset();
    }

    std::vector<Hit> hits;
    hits.reserve(best.size());
    for (auto const* candidate : best) {
        auto const& [path, doc] = *candidate->entry;
        // Counted in full now that it is shown; a pattern's matches and a
        // tag's places are matches too.
        size_t matches = score_of(doc, query.words, m_pointed).value_or(Scored {}).matches;
        for (Filter const& filter : query.filters)
            matches += filter.occurrences(doc, MOST_COUNTED);
        hits.push_back(Hit { *path, snippets(doc, query.words), matches });
    }
    return hits;
}

} // namespace wendle_core::search
