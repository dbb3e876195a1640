/*
 * Reads licence expressions such as "MIT OR Apache-2.0" and settles each on the licence to go by.
 * `split` cuts the text into tokens, the parser turns them into a tree of Expr, `choose` resolves
 * each Or to its lowest-ranked member, and `render` writes the result back as text; `elected` runs
 * that whole path. The results for the table of works are cached once, then counted and sorted
 * into families. `texts_for` goes the other way and picks the licence files of a work that fit a
 * family.
 */
#include "wendle_ui/open_source.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include <fmt/format.h>

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_ui::open_source {

namespace {

    namespace ascii = wendle_shared::ascii;

    bool is_word(std::string_view token, std::string_view word)
    {
        return token.size() == word.size() && ascii::equals_ignoring_case(token, word);
    }

    bool starts_with(std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
    }

    // Splits at white space and the three marks; `marks_as_tokens` keeps
    // "(" and ")" and turns "/" into "OR" for the parser.
    template<typename F> void split(std::string_view text, bool marks_as_tokens, F&& piece)
    {
        // "MIT/Apache-2.0" gives MIT, OR, Apache-2.0 with marks kept, and MIT, Apache-2.0 without.
        // The pieces are views into `text`, apart from the literal "OR".
        std::size_t start = 0;
        std::size_t at = 0;
        auto end_word = [&](std::size_t end) {
            if (end > start)
                piece(text.substr(start, end - start));
        };
        while (at < text.size()) {
            wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(text, at);
            char32_t const c = d.code_point;
            bool const mark = c == '(' || c == ')' || c == '/';
            if (mark || wendle_shared::utf8::is_white_space(c)) {
                end_word(at);
                if (mark && marks_as_tokens)
                    piece(c == '/' ? std::string_view("OR") : text.substr(at, 1));
                start = at + d.length;
            }
            at += d.length;
        }
        end_word(text.size());
    }

    struct Ranked {
        std::string_view id;
        std::uint8_t rank;
    };
    // A lower rank is preferred, so "Apache-2.0 OR MIT" comes out as MIT.
    constexpr std::array<Ranked, 12> RANKS { {
        { "MIT", 0 },
        { "Apache-2.0", 1 },
        { "BSD-2-Clause", 2 },
        { "BSD-3-Clause", 3 },
        { "ISC", 4 },
        { "Zlib", 5 },
        { "0BSD", 6 },
        { "Unlicense", 7 },
        { "BSL-1.0", 8 },
        { "CC0-1.0", 9 },
        { "Unicode-3.0", 10 },
        { "Unicode-DFS-2016", 11 },
    } };

    constexpr std::array<std::string_view, 7> CONDITIONS { "MPL", "GPL", "LGPL", "AGPL", "EPL", "CDDL", "EUPL" };

    // The part before the first "-" or ".", upper-cased.
    std::string stem(std::string_view id)
    {
        // "BSD-3-Clause" gives "BSD"; an id with neither mark is taken whole.
        return ascii::upper(id.substr(0, id.find_first_of("-.")));
    }

    bool is_license_file(std::string_view upper_name)
    {
        // Cut at the first dot only: "LICENSE.MD" counts but "LICENSE-MIT" does not, since a name
        // with such a suffix may belong to one licence of several and has to match a stem instead.
        std::string_view const base = upper_name.substr(0, upper_name.find('.'));
        return base == "NOTICE" || base == "LICENSE" || base == "LICENCE" || base == "COPYING";
    }

} // namespace

std::uint8_t rank_of(std::string_view id)
{
    for (Ranked const& r : RANKS)
        if (is_word(id, r.id))
            return r.rank;
    std::string const upper = ascii::upper(id);
    if (starts_with(upper, "AGPL"))
        return 90;
    if (starts_with(upper, "GPL"))
        return 80;
    if (starts_with(upper, "LGPL"))
        return 70;
    if (starts_with(upper, "MPL") || starts_with(upper, "EPL") || starts_with(upper, "CDDL"))
        return 60;
    // An id not matched above ranks behind the table but ahead of the prefix families: it beats
    // "GPL-3.0" at 80 and loses to "MIT" at 0.
    return 50;
}

std::uint8_t Expr::rank() const
{
    switch (form) {
    case Form::Id:
    case Form::With:
        return rank_of(id);
    case Form::And:
    case Form::Or: {
        if (members.empty())
            return 0;
        // The members of an And apply together, so the highest rank counts; an Or leaves the
        // choice, so the lowest does. With MIT at 0 and GPL-3.0 at 80, And gives 80 and Or gives
        // 0.
        std::uint8_t best = members.front().rank();
        for (Expr const& m : members) {
            std::uint8_t const r = m.rank();
            best = form == Form::And ? std::max(best, r) : std::min(best, r);
        }
        return best;
    }
    }
    return 0;
}

Expr Expr::choose() const
{
    switch (form) {
    case Form::Id:
    case Form::With:
        return *this;
    case Form::And: {
        std::vector<Expr> chosen;
        chosen.reserve(members.size());
        for (Expr const& m : members)
            chosen.push_back(m.choose());
        return all_of(std::move(chosen));
    }
    case Form::Or: {
        // Each member is settled first, then the lowest rank wins. The strict comparison keeps the
        // first of equals, so the written order decides between two ids that both rank 50.
        std::optional<Expr> best;
        std::uint8_t best_rank = 0;
        for (Expr const& m : members) {
            Expr chosen = m.choose();
            std::uint8_t const r = chosen.rank();
            if (!best || r < best_rank) {
                best_rank = r;
                best = std::move(chosen);
            }
        }
        return best ? std::move(*best) : identifier({});
    }
    }
    return *this;
}

std::string Expr::render() const
{
    switch (form) {
    case Form::Id:
        return id;
    case Form::With:
        return fmt::format("{} WITH {}", id, exception);
    case Form::And:
    case Form::Or: {
        std::string out;
        for (Expr const& m : members) {
            if (!out.empty())
                out += form == Form::And ? " AND " : " OR ";
            // AND binds tighter than OR, so an Or inside an And needs brackets to read back the
            // same; an And inside an Or does not.
            if (form == Form::And && m.form == Form::Or)
                out += fmt::format("({})", m.render());
            else
                out += m.render();
        }
        return out;
    }
    }
    return id;
}

namespace {

    // Members read by `member` joined by `word` in any ASCII case: one member
    // is itself, more make an expression of `form`; a failed member fails all.
    std::optional<Expr> chain(
        Parser& p, std::string_view word, Expr::Form form, std::optional<Expr> (Parser::*member)())
    {
        std::optional<Expr> first = (p.*member)();
        if (!first)
            return std::nullopt;
        std::vector<Expr> members;
        members.push_back(std::move(*first));
        // Stops at the first other token and leaves it to the caller: a ")" goes back to `atom`,
        // and a leftover at the top makes `parse` fail.
        while (p.position < p.tokens.size() && is_word(p.tokens[p.position], word)) {
            ++p.position;
            std::optional<Expr> next = (p.*member)();
            if (!next)
                return std::nullopt;
            members.push_back(std::move(*next));
        }
        // Without this a lone "MIT" would come back as an Or holding an And holding one id.
        if (members.size() == 1)
            return std::move(members.front());
        return Expr { form, {}, {}, std::move(members) };
    }

} // namespace

std::optional<Expr> Parser::or_expr()
{
    // The looser operator sits on the outside, so "A OR B AND C" reads as A or (B and C).
    return chain(*this, "or", Expr::Form::Or, &Parser::and_expr);
}

std::optional<Expr> Parser::and_expr()
{
    return chain(*this, "and", Expr::Form::And, &Parser::atom);
}

std::optional<Expr> Parser::atom()
{
    if (position >= tokens.size())
        return std::nullopt;
    std::string const& token = tokens[position++];
    if (token == ")")
        return std::nullopt;
    if (token == "(") {
        // Each open bracket goes one round deeper through `or_expr`, `and_expr` and back here, so
        // the limit bounds the call stack on a long run of "(".
        if (depth >= MAX_DEPTH)
            return std::nullopt;
        ++depth;
        std::optional<Expr> inner = or_expr();
        --depth;
        if (!inner || position >= tokens.size() || tokens[position] != ")")
            return std::nullopt;
        ++position;
        return inner;
    }
    if (position < tokens.size() && is_word(tokens[position], "with")) {
        if (position + 1 >= tokens.size())
            return std::nullopt;
        Expr made = Expr::with(token, tokens[position + 1]);
        position += 2;
        return made;
    }
    return Expr::identifier(token);
}

std::vector<std::string> tokens_of(std::string_view text)
{
    std::vector<std::string> tokens;
    split(text, true, [&](std::string_view piece) { tokens.emplace_back(piece); });
    return tokens;
}

std::optional<Expr> parse(std::string_view text)
{
    Parser parser { tokens_of(text) };
    std::optional<Expr> read = parser.or_expr();
    // Leftover tokens mean failure: "MIT Apache-2.0" stops after the first of its two tokens.
    if (!read || parser.position != parser.tokens.size())
        return std::nullopt;
    return read;
}

std::string elected(std::string_view license)
{
    std::string out;
    // Text the parser rejects is kept as written, only trimmed; "GPL-2.0/MIT" parses and gives
    // "MIT".
    if (std::optional<Expr> read = parse(license))
        out = read->choose().render();
    else
        out = std::string(wendle_shared::utf8::trim(license));
    return out.empty() ? std::string("Unknown") : out;
}

std::vector<std::string_view> license_ids(std::string_view license)
{
    std::vector<std::string_view> ids;
    split(license, false, [&](std::string_view piece) {
        if (piece == "OR" || piece == "AND" || piece == "WITH")
            return;
        // The joining words are skipped before this, so "MIT OR MIT" gives one id; only neighbours
        // are compared, so a repeat further on stays. The views borrow from `license`, which has
        // to outlive them.
        if (!ids.empty() && ids.back() == piece)
            return;
        ids.push_back(piece);
    });
    return ids;
}

bool has_conditions(std::string_view license)
{
    // Looks at the ids whichever way they are joined, so "MIT OR GPL-3.0" is true as well; pass an
    // elected name to ask about the chosen licence alone.
    for (std::string_view id : license_ids(license)) {
        if (id.size() < 3)
            continue;
        std::string const upper = ascii::upper(id);
        for (std::string_view prefix : CONDITIONS)
            if (starts_with(upper, prefix))
                return true;
        if (upper.size() >= 8 && starts_with(upper, "CC-BY-SA"))
            return true;
    }
    return false;
}

std::vector<std::string> families_of(std::span<Work const> table)
{
    std::vector<std::string> out;
    out.reserve(table.size());
    for (Work const& work : table)
        out.push_back(elected(work.license));
    return out;
}

std::span<std::string const> families()
{
    static std::once_flag once;
    static std::vector<std::string> kept;
    // Worked out on the first call, by one thread while others wait; the span stays valid because
    // the list is static and not changed again.
    std::call_once(once, [] { kept = families_of(works()); });
    return kept;
}

std::vector<std::pair<std::string, std::size_t>> counts_of(std::span<std::string const> families)
{
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (std::string const& family : families) {
        auto found = std::find_if(counts.begin(), counts.end(), [&](auto const& c) { return c.first == family; });
        if (found == counts.end())
            counts.emplace_back(family, 1);
        else
            ++found->second;
    }
    // Ties go by name, which fixes the order although `std::sort` is not stable: MIT, Zlib, MIT,
    // ISC gives MIT 2, ISC 1, Zlib 1.
    std::sort(counts.begin(), counts.end(), [](auto const& a, auto const& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    return counts;
}

std::vector<std::pair<std::string, std::size_t>> family_counts()
{
    return counts_of(families());
}

std::vector<std::string> named_families(std::span<std::pair<std::string, std::size_t> const> counts, std::size_t n)
{
    std::vector<std::string> named;
    // `n` covers the front of the list, which in the order of `counts_of` is the commonest
    // families; those with conditions are named however rare.
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (i < n || has_conditions(counts[i].first))
            named.push_back(counts[i].first);
    return named;
}

std::vector<std::pair<std::string_view, std::string_view>> texts_for(
    Work const& work, std::string_view family, std::span<std::string_view const> texts)
{
    std::vector<std::string> stems;
    // An empty stem is left out because `find` would match it in every file name.
    for (std::string_view id : license_ids(family))
        if (std::string s = stem(id); !s.empty())
            stems.push_back(std::move(s));
    std::vector<std::pair<std::string_view, std::string_view>> all;
    std::vector<std::pair<std::string_view, std::string_view>> passed;
    // `file.text` is an index into `texts` and has to be in range. For the family MIT,
    // "LICENSE-MIT" passes through its stem and "LICENSE-APACHE" does not.
    for (LicenseFile const& file : work.files) {
        std::pair<std::string_view, std::string_view> const pair { file.name, texts[file.text] };
        all.push_back(pair);
        std::string const upper = ascii::upper(file.name);
        bool const fits = is_license_file(upper) || std::any_of(stems.begin(), stems.end(), [&](std::string const& s) {
            return upper.find(s) != std::string::npos;
        });
        if (fits)
            passed.push_back(pair);
    }
    // When no name fits, the work's files are all given rather than none.
    return passed.empty() ? all : passed;
}

std::vector<std::pair<std::string_view, std::string_view>> texts_for(Work const& work, std::string_view family)
{
    return texts_for(work, family, license_texts());
}

} // namespace wendle_ui::open_source
