#include "wendle_core/search/query.hpp"

#include "wendle_core/markdown/tags.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wendle_core::search {

namespace {

    /// Compiling a pattern may use this much memory; a pattern that needs
    /// more is refused (and searched for as a word).
    constexpr int64_t PATTERN_MEMORY = int64_t { 8 } << 20;

    using wendle_shared::ascii::lower;

    /// A query term before it is read: the text before a quotation mark (if
    /// any) and the word or phrase itself.
    struct Token {
        std::string_view prefix;
        std::string_view text;
    };

    /// The length of the white-space character at `at`, 0 when there is none.
    size_t space_at(std::string_view text, size_t at)
    {
        auto const byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80)
            return wendle_shared::utf8::is_white_space(byte) ? 1 : 0;
        auto decoded = wendle_shared::utf8::decode(text, at);
        return wendle_shared::utf8::is_white_space(decoded.code_point) ? decoded.length : 0;
    }

    size_t skip_space(std::string_view text, size_t at)
    {
        while (at < text.size()) {
            auto const length = space_at(text, at);
            if (length == 0)
                break;
            at += length;
        }
        return at;
    }

    size_t next_space(std::string_view text, size_t at)
    {
        while (at < text.size() && space_at(text, at) == 0) {
            auto const byte = static_cast<unsigned char>(text[at]);
            at += byte < 0x80 ? 1 : wendle_shared::utf8::decode(text, at).length;
        }
        return at;
    }

    bool is_blank(std::string_view text)
    {
        return skip_space(text, 0) == text.size();
    }

    std::vector<Token> tokens_of(std::string_view query)
    {
        std::vector<Token> tokens;
        size_t at = 0;
        while (true) {
            at = skip_space(query, at);
            if (at >= query.size())
                break;
            auto const end = next_space(query, at);
            auto const candidate = query.substr(at, end - at);
            Token token;
            if (auto const quote = candidate.find('"'); quote != std::string_view::npos) {
                // The phrase runs to the next quotation mark anywhere further
                // on, across white space; an unclosed one takes the rest.
                token.prefix = candidate.substr(0, quote);
                auto const open = at + quote + 1;
                auto const close = query.find('"', open);
                token.text = query.substr(open, close == std::string_view::npos ? close : close - open);
                at = close == std::string_view::npos ? query.size() : close + 1;
            } else {
                token.text = candidate;
                at = end;
            }
            if (!token.prefix.empty() || !is_blank(token.text))
                tokens.push_back(token);
        }
        return tokens;
    }

    bool only_digits(std::string_view text)
    {
        return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    }

    re2::RE2::Options pattern_options()
    {
        // Patterns come from whoever types a query or from a plugin: RE2 runs
        // in time linear in the text whatever the pattern, and its memory is
        // bounded here.
        re2::RE2::Options options;
        options.set_case_sensitive(false);
        options.set_log_errors(false);
        options.set_never_capture(true);
        options.set_max_mem(PATTERN_MEMORY);
        return options;
    }

    std::shared_ptr<re2::RE2 const> compile(std::string_view pattern)
    {
        auto compiled = std::make_shared<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), pattern_options());
        if (!compiled->ok())
            return nullptr;
        return compiled;
    }

    Filter filter(Filter::Kind kind, std::string text)
    {
        return Filter { kind, std::move(text), nullptr, nullptr };
    }

    /// Literals shorter than a sieve window tell it nothing.
    constexpr int SHORTEST_LITERAL = 3;
    /// Up to this many literals, whether the pattern may match is listed for
    /// every set of them held.
    constexpr size_t LISTED_LITERALS = 10;

    /// The ways a lower-case ASCII letter may stand in a note that a
    /// case-insensitive pattern matches, beyond its two cases: the long s and
    /// the Kelvin sign fold to "s" and "k", and to no other.
    std::vector<std::string> spellings(char letter)
    {
        if (letter == 's')
            return { "s", "\xC5\xBF" };
        if (letter == 'k')
            return { "k", "\xE2\x84\xAA" };
        return { std::string(1, letter) };
    }

    /// Adds what the token stands for to the query.
    void read_token(Token const& token, Query& query)
    {
        auto const low = wendle_shared::ascii::lower(token.text);
        auto const n = token.text.size();
        if (token.prefix == "path:" && n > 0) {
            query.filters.push_back(filter(Filter::Kind::Path, wendle_shared::unicode::to_lower(token.text)));
            return;
        }
        if (token.prefix == "-" && n > 0) {
            query.filters.push_back(filter(Filter::Kind::Not, low));
            return;
        }
        if (token.prefix.empty()) {
            std::string_view const lowered = low;
            if (n > 5 && lowered.starts_with("path:")) {
                query.filters.push_back(
                    filter(Filter::Kind::Path, wendle_shared::unicode::to_lower(token.text.substr(5))));
                return;
            }
            // Tags are lowered as the note's own tags are, beyond ASCII too,
            // or #Ärger would never find a note tagged Ärger.
            if (n >= 5 && lowered.starts_with("tag:")) {
                query.filters.push_back(filter(Filter::Kind::Tag, vault::tag_key(token.text.substr(4))));
                return;
            }
            // "#2024" is a number someone searches for, not a tag.
            if (n >= 2 && lowered.starts_with('#') && !only_digits(lowered.substr(1))) {
                query.filters.push_back(filter(Filter::Kind::Tag, vault::lower(token.text.substr(1))));
                return;
            }
            if (n >= 2 && lowered.starts_with('-')) {
                query.filters.push_back(filter(Filter::Kind::Not, std::string(lowered.substr(1))));
                return;
            }
            if (n >= 3 && token.text.starts_with('/') && token.text.ends_with('/')) {
                auto const pattern = token.text.substr(1, n - 2);
                if (auto compiled = compile(pattern)) {
                    query.filters.push_back(Filter { Filter::Kind::Regex, std::string(pattern), std::move(compiled),
                        std::make_shared<Literals const>(pattern) });
                    return;
                }
                query.words.push_back(low);
                return;
            }
        }
        auto joined = std::string(token.prefix) + std::string(token.text);
        if (!is_blank(joined))
            query.words.push_back(wendle_shared::ascii::lower(joined));
    }

    /// The bytes a needle's first two bytes match: the first as written or,
    /// when it is a lower-case letter, its capital; the second in either
    /// case, as the comparison after the scan takes it.
    struct Lead {
        char first;
        char first_other;
        char second;
        char second_other;

        static Lead of(std::string_view needle)
        {
            auto const upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
            char const second = needle.size() > 1 ? lower(needle[1]) : 0;
            return { needle[0], upper(needle[0]), second, upper(second) };
        }

        bool at(char const* bytes) const
        {
            return (bytes[0] == first || bytes[0] == first_other) && (bytes[1] == second || bytes[1] == second_other);
        }
    };

    /// The first position in [at, end) where the first two bytes of a needle
    /// of two or more bytes may start; `end` when there is none. Bytes up to
    /// end + 1 are read.
    size_t next_pair(char const* bytes, size_t at, size_t end, Lead const& lead)
    {
#if defined(__SSE2__)
        // Sixteen positions at a time; testing two bytes rather than one
        // makes false starts rare in prose, where most letters are common.
        auto const first = _mm_set1_epi8(lead.first);
        auto const first_other = _mm_set1_epi8(lead.first_other);
        auto const second = _mm_set1_epi8(lead.second);
        auto const second_other = _mm_set1_epi8(lead.second_other);
        for (; at + 16 <= end; at += 16) {
            auto const here = _mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + at));
            auto const next = _mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + at + 1));
            auto const hits
                = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(here, first_other)),
                    _mm_or_si128(_mm_cmpeq_epi8(next, second), _mm_cmpeq_epi8(next, second_other)));
            if (auto const mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0)
                return at + static_cast<size_t>(__builtin_ctz(mask));
        }
#endif
        for (; at < end; ++at) {
            if (lead.at(bytes + at))
                return at;
        }
        return end;
    }

    bool rest_equal(char const* haystack, std::string_view needle)
    {
        for (size_t at = 1; at < needle.size(); ++at) {
            if (lower(haystack[at]) != lower(needle[at]))
                return false;
        }
        return true;
    }

    /// The longest run of ASCII bytes in a lower-cased tag that a note
    /// whose tag lowers to the text must hold in some letter case. Lowering
    /// keeps ASCII ASCII and makes nothing else ASCII but for two letters:
    /// the dotted capital I lowers to "i" and a combining dot, the Kelvin
    /// sign to "k". An "i" or a "k" of the text may stand in the note as one
    /// of those, so the run holds neither. The text's other characters may
    /// stand in the note as capitals that `find` would not match. Empty when
    /// there is no such run.
    std::string_view ascii_run(std::string_view text)
    {
        auto const kept = [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != 'i' && c != 'k'; };
        std::string_view longest;
        size_t start = 0;
        for (size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && kept(text[at]))
                continue;
            if (at - start > longest.size())
                longest = text.substr(start, at - start);
            start = at + 1;
        }
        return longest;
    }

} // namespace

Literals::Literals(std::string_view pattern)
    : m_filter(std::make_unique<re2::FilteredRE2>(SHORTEST_LITERAL))
{
    int id = 0;
    if (m_filter->Add(re2::StringPiece(pattern.data(), pattern.size()), pattern_options(), &id) != re2::RE2::NoError)
        return;
    std::vector<std::string> atoms;
    m_filter->Compile(&atoms);
    m_literals = atoms;
    // The literals come lower-cased, as RE2 folds them; the sieve lowers
    // only ASCII, so a literal is judged by its three-byte ASCII pieces,
    // each in every spelling a note may use for it. The other bytes stand
    // for letters whose capitals are other bytes, and are left out.
    for (auto const& literal : atoms) {
        Atom atom;
        for (size_t at = 0; at + 3 <= literal.size(); ++at) {
            auto const piece = std::string_view(literal).substr(at, 3);
            if (!std::ranges::all_of(piece, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                continue;
            std::vector<std::string> written = { "" };
            for (char const letter : piece) {
                std::vector<std::string> longer;
                for (auto const& start : written) {
                    for (auto const& spelling : spellings(letter))
                        longer.push_back(start + spelling);
                }
                written = std::move(longer);
            }
            Piece ways;
            for (auto const& way : written)
                ways.push_back(Sieve::hashes(way));
            atom.push_back(std::move(ways));
        }
        m_atoms.push_back(std::move(atom));
    }
    std::vector<int> potential;
    m_filter->AllPotentials({}, &potential);
    if (!potential.empty())
        return;
    m_everything = false;
    if (m_atoms.size() <= LISTED_LITERALS) {
        m_table.resize(size_t { 1 } << m_atoms.size());
        for (size_t held = 0; held < m_table.size(); ++held) {
            std::vector<int> ids;
            for (size_t atom = 0; atom < m_atoms.size(); ++atom) {
                if ((held >> atom) & 1U)
                    ids.push_back(static_cast<int>(atom));
            }
            m_filter->AllPotentials(ids, &potential);
            m_table[held] = !potential.empty();
        }
    }
}

Literals::~Literals() = default;

bool Literals::holds(Atom const& atom, Sieves const& sieves, size_t place) const
{
    return std::ranges::all_of(atom, [&](Piece const& piece) {
        return std::ranges::any_of(piece, [&](auto const& hashes) { return sieves.admits_hashes(place, hashes); });
    });
}

template<typename Held> bool Literals::may_match(Held&& held) const
{
    if (m_everything)
        return true;
    if (!m_table.empty()) {
        size_t mask = 0;
        for (size_t atom = 0; atom < m_atoms.size(); ++atom) {
            if (held(atom))
                mask |= size_t { 1 } << atom;
        }
        return m_table[mask];
    }
    std::vector<int> ids;
    for (size_t atom = 0; atom < m_atoms.size(); ++atom) {
        if (held(atom))
            ids.push_back(static_cast<int>(atom));
    }
    std::vector<int> potential;
    m_filter->AllPotentials(ids, &potential);
    return !potential.empty();
}

bool Literals::admits(Sieves const& sieves, size_t place) const
{
    return may_match([&](size_t atom) { return holds(m_atoms[atom], sieves, place); });
}

bool Literals::admits(std::string_view text) const
{
    // Looked for only once, and only when a literal with an s or a k is
    // missing as written.
    std::optional<bool> folded;
    auto const folds = [&] {
        if (!folded)
            folded = text.find("\xC5\xBF") != std::string_view::npos
                || text.find("\xE2\x84\xAA") != std::string_view::npos;
        return *folded;
    };
    return may_match([&](size_t atom) {
        std::string_view const literal = m_literals[atom];
        // Other bytes than ASCII stand for letters with capitals of their
        // own bytes, which find doesn't match.
        if (!std::ranges::all_of(literal, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return true;
        if (search::find(text, literal))
            return true;
        return literal.find_first_of("sk") != std::string_view::npos && folds();
    });
}

std::optional<size_t> find(std::string_view haystack, std::string_view needle, size_t start)
{
    if (needle.empty() || start > haystack.size() || haystack.size() - start < needle.size())
        return std::nullopt;
    auto const lead = Lead::of(needle);
    if (needle.size() == 1) {
        auto const* bytes = haystack.data();
        for (size_t at = start; at < haystack.size(); ++at) {
            if (bytes[at] == lead.first || bytes[at] == lead.first_other)
                return at;
        }
        return std::nullopt;
    }
    // Past this no occurrence fits.
    size_t const end = haystack.size() - needle.size() + 1;
    for (size_t at = start; at < end; ++at) {
        at = next_pair(haystack.data(), at, end, lead);
        if (at == end)
            break;
        if (rest_equal(haystack.data() + at, needle))
            return at;
    }
    return std::nullopt;
}

Query parse(std::string_view query)
{
    Query parsed;
    for (auto const& token : tokens_of(query))
        read_token(token, parsed);
    return parsed;
}

bool Filter::passes(
    std::filesystem::path const& path, std::optional<std::filesystem::path> const& root, Doc const& doc) const
{
    switch (kind) {
    case Kind::Path: {
        auto const shown = root && vault::starts_with(path, *root) ? path.lexically_relative(*root) : path;
        auto const lowered = wendle_shared::unicode::to_lower(wendle_fs::text::lossy(shown));
        return lowered.find(text) != std::string::npos;
    }
    case Kind::Tag:
        return tags_in(doc, 1) > 0;
    case Kind::Not:
        return !search::find(doc.text, text) && doc.name.find(text) == std::string::npos;
    case Kind::Regex:
        return pattern && (!literals || literals->admits(doc.text)) && re2::RE2::PartialMatch(doc.text, *pattern);
    }
    return false;
}

size_t Filter::tags_in(Doc const& doc, size_t most) const
{
    // The text scan is cheap and turns away nearly every note before its
    // tags are read.
    if (text.empty())
        return 0;
    if (auto const run = ascii_run(text); !run.empty() && !search::find(doc.text, run))
        return 0;
    size_t found = 0;
    for (auto const& tag : markdown::note_tags(doc.text)) {
        auto const key = wendle_shared::unicode::to_lower(tag);
        if (key.starts_with(text) && (key.size() == text.size() || key[text.size()] == '/') && ++found == most)
            break;
    }
    return found;
}

size_t Filter::occurrences(Doc const& doc, size_t most) const
{
    if (kind == Kind::Tag)
        return tags_in(doc, most);
    if (kind != Kind::Regex || !pattern)
        return 0;
    re2::StringPiece const all(doc.text);
    re2::StringPiece found;
    size_t count = 0;
    size_t at = 0;
    while (count < most && at <= all.size() && pattern->Match(all, at, all.size(), re2::RE2::UNANCHORED, &found, 1)) {
        ++count;
        size_t const end = static_cast<size_t>(found.data() - all.data()) + found.size();
        // An empty match moves on by one byte, or the same place matches again.
        at = found.empty() ? end + 1 : end;
    }
    return count;
}

} // namespace wendle_core::search
