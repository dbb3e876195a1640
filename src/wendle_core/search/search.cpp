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

    /// Higher scores first, then paths in component order.
    bool better(Candidate const& a, Candidate const& b)
    {
        if (a.scored.score != b.scored.score)
            return a.scored.score > b.scored.score;
        if (a.plain && b.plain)
            return plain_less(a.text, b.text);
        return a.entry->first->compare(*b.entry->first) < 0;
    }

    /// Scores the candidates that pass every filter, best first.
    void score_chunk(std::span<Docs::value_type const* const> pool, Query const& query,
        std::optional<std::filesystem::path> const& root, Pointed const& pointed, std::vector<Candidate>& out)
    {
        for (auto const* entry : pool) {
            auto const& [path, doc] = *entry;
            bool const passes = std::ranges::all_of(
                query.filters, [&](Filter const& filter) { return filter.passes(*path, root, doc); });
            if (!passes)
                continue;
            if (auto scored = score_of(doc, query.words, pointed)) {
                // A pattern's matches and a tag's places are matches too.
                for (Filter const& filter : query.filters)
                    scored->matches += filter.occurrences(doc, MOST_COUNTED);
                out.push_back({ *scored, entry, path->native(), vault::PathEqual::is_plain(path->native()) });
            }
        }
        // Each thread sorts its own hits; merging the sorted chunks in
        // chunk order then gives what a stable sort of them all would.
        std::ranges::stable_sort(out, better);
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

std::optional<Scored> score_of(Doc const& doc, std::span<std::string const> words, Pointed const& pointed)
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
            if (count == MOST_COUNTED)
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

    /// The window hashes of each word a sieve can judge (three bytes or more).
    std::vector<std::vector<uint32_t>> windows_of(Query const& query)
    {
        std::vector<std::vector<uint32_t>> windows;
        for (auto const& word : query.words) {
            if (word.size() >= 3)
                windows.push_back(Sieve::hashes(word));
        }
        return windows;
    }

    /// Appends the entries of the places [first, last) whose sieves admit
    /// every word's windows.
    void sieve_places(Sieves const& sieves, std::span<Docs::value_type const* const> entries,
        std::vector<std::vector<uint32_t>> const& windows, size_t first, size_t last,
        std::vector<Docs::value_type const*>& out)
    {
        for (size_t place = first; place < last; ++place) {
            bool const admitted
                = std::ranges::all_of(windows, [&](auto const& hashes) { return sieves.admits_hashes(place, hashes); });
            if (admitted)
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
        std::vector<std::vector<uint32_t>> const& windows, std::optional<unsigned> processors)
    {
        if (processors.value_or(1) <= 1)
            return processors;
        size_t sampled = 0;
        for (size_t place = 0; place < entries.size(); place += SAMPLE_STRIDE) {
            bool const admitted
                = std::ranges::all_of(windows, [&](auto const& hashes) { return sieves.admits_hashes(place, hashes); });
            if (admitted)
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
    auto const windows = windows_of(query);
    std::vector<Docs::value_type const*> pool;
    if (narrows_last(query)) {
        pool.reserve(m_last->paths.size());
        for (auto const& path : m_last->paths) {
            auto const found = m_docs.find(path);
            if (found == m_docs.end())
                continue;
            bool const admitted = std::ranges::all_of(
                windows, [&](auto const& hashes) { return found->second.sieve.admits_hashes(hashes); });
            if (admitted)
                pool.push_back(&*found);
        }
        return pool;
    }
    Sieved const& all = sieved();
    sieve_places(all.sieves, all.entries, windows, 0, all.entries.size(), pool);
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
    auto const windows = windows_of(query);
    auto const searchers = all ? searchers_for(all->sieves, all->entries, windows, workers.processors)
                               : searchers_for(pool, workers.processors);
    auto const sizes = search_chunks(all ? all->entries.size() : pool.size(), searchers);
    std::vector<std::vector<Candidate>> found(sizes.size());
    vault::for_sized_chunks(sizes, workers, [&](size_t chunk, size_t first, size_t last) {
        try {
            if (all) {
                std::vector<Docs::value_type const*> passed;
                sieve_places(all->sieves, all->entries, windows, first, last, passed);
                score_chunk(passed, query, root, m_pointed, found[chunk]);
            } else {
                score_chunk(std::span(pool).subspan(first, last - first), query, root, m_pointed, found[chunk]);
            }
        } catch (...) {
            // A chunk that fails gives no hits; the others still count.
            found[chunk].clear();
        }
    });
    std::vector<Candidate> ranked;
    size_t total = 0;
    for (auto const& chunk : found)
        total += chunk.size();
    ranked.reserve(total);
    for (auto& chunk : found) {
        auto const middle = ranked.size();
        std::ranges::move(chunk, std::back_inserter(ranked));
        std::inplace_merge(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(middle), ranked.end(), better);
    }

    if (query.filters.empty()) {
        Asked asked { query.words, {} };
        asked.paths.reserve(ranked.size());
        for (auto const& candidate : ranked)
            asked.paths.push_back(candidate.entry->first);
        m_last = std::move(asked);
    } else {
        m_last.reset();
    }

    std::vector<Hit> hits;
    hits.reserve(std::min(most, ranked.size()));
    for (auto const& candidate : ranked) {
        if (hits.size() == most)
            break;
        auto const& [path, doc] = *candidate.entry;
        hits.push_back(Hit { *path, snippets(doc, query.words), candidate.scored.matches });
    }
    return hits;
}

} // namespace wendle_core::search
