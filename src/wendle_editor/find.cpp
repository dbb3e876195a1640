#include "wendle_editor/find.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include <re2/re2.h>

namespace wendle_editor::find {

namespace {

    /// RE2 bounds memory, not compiled size: the compiler refuses programs
    /// past roughly max_mem / 96 instructions. 8 MiB leaves room for more
    /// than SIZE_LIMIT's worth of instructions, so our own size check below
    /// is the one that speaks, and the rest stays the matcher's cache.
    constexpr std::int64_t MAX_MEM = 8 << 20;
    /// Bytes per compiled instruction (RE2's Prog::Inst).
    constexpr std::size_t INSTRUCTION_BYTES = 16;

    std::string too_large()
    {
        return "Compiled regex exceeds size limit of " + std::to_string(SIZE_LIMIT) + " bytes.";
    }

    re2::RE2::Options options_for(bool match_case)
    {
        re2::RE2::Options options;
        options.set_case_sensitive(match_case);
        options.set_log_errors(false);
        options.set_max_mem(MAX_MEM);
        return options;
    }

    std::size_t char_length(unsigned char lead)
    {
        if (lead < 0xC0)
            return 1;
        if (lead < 0xE0)
            return 2;
        if (lead < 0xF0)
            return 3;
        return 4;
    }

    /// The first match of `re` in `text` at or after `from`, empty ones
    /// included; none when there is none.
    std::optional<ByteRange> match_from(re2::RE2 const& re, std::string_view text, std::size_t from)
    {
        re2::StringPiece whole(text.data(), text.size());
        re2::StringPiece found;
        if (!re.Match(whole, from, text.size(), re2::RE2::UNANCHORED, &found, 1))
            return std::nullopt;
        auto const start = static_cast<std::size_t>(found.data() - text.data());
        return ByteRange { start, start + found.size() };
    }

    /// Walks the non-empty matches of `re` in `text`, calling `each` with
    /// each; stops when `each` says so. An empty match moves the search on by
    /// a whole character so no match can start inside one.
    template<typename F> void each_match(re2::RE2 const& re, std::string_view text, F&& each)
    {
        std::size_t at = 0;
        while (at <= text.size()) {
            std::optional<ByteRange> const m = match_from(re, text, at);
            if (!m)
                return;
            if (m->start == m->end) {
                if (m->end >= text.size())
                    return;
                at = m->end + char_length(static_cast<unsigned char>(text[m->end]));
                continue;
            }
            if (!each(*m))
                return;
            at = m->end;
        }
    }

    unsigned char fold_ascii(unsigned char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    }

    /// Whether `compiled` is `query` taken literally with case ignored, and
    /// a byte-wise ASCII comparison finds exactly what it would in `text`.
    /// Under simple case folding an ASCII letter pairs only with its other
    /// case, except k and s, which also take the Kelvin sign and the long s:
    /// texts holding those go through the pattern.
    bool ascii_folding_will_do(re2::RE2 const& compiled, std::string_view query, std::string_view text)
    {
        if (compiled.options().case_sensitive())
            return false;
        bool k_or_s = false;
        for (char const c : query) {
            unsigned char const u = fold_ascii(static_cast<unsigned char>(c));
            if (u >= 0x80)
                return false;
            k_or_s = k_or_s || u == 'k' || u == 's';
        }
        std::string const& written = compiled.pattern();
        std::string const literal = re2::RE2::QuoteMeta(re2::StringPiece(query.data(), query.size()));
        if (written.size() != literal.size() + 4 || !written.starts_with("(?m)")
            || written.compare(4, std::string::npos, literal) != 0)
            return false;
        return !k_or_s
            || (text.find("\u212A") == std::string_view::npos && text.find("\u017F") == std::string_view::npos);
    }

    /// Leftmost non-overlapping matches of ASCII `query` in `text`, ASCII
    /// letters compared without case. An ASCII byte never sits inside a
    /// multi-byte char, so every match starts and ends on a char boundary.
    void found_folded(std::string_view text, std::string_view query, std::size_t limit, std::vector<ByteRange>& out)
    {
        std::string folded(query);
        for (char& c : folded)
            c = static_cast<char>(fold_ascii(static_cast<unsigned char>(c)));
        unsigned char const first = static_cast<unsigned char>(folded[0]);
        unsigned char const other
            = first >= 'a' && first <= 'z' ? static_cast<unsigned char>(first - ('a' - 'A')) : first;
        std::size_t const m = folded.size();
        if (m > text.size())
            return;
        char const* const data = text.data();
        std::size_t const last = text.size() - m;
        // Where each case of the first byte next occurs at or after `at`;
        // kept until passed, so memchr reads every byte at most once per case.
        auto const next = [&](unsigned char c, std::size_t from) {
            void const* p = std::memchr(data + from, c, last + 1 - from);
            return p ? static_cast<std::size_t>(static_cast<char const*>(p) - data) : text.size();
        };
        std::size_t at = 0;
        std::size_t lower = next(first, 0);
        std::size_t upper = other != first ? next(other, 0) : text.size();
        while (out.size() < limit && at <= last) {
            if (lower < at)
                lower = next(first, at);
            if (other != first && upper < at)
                upper = next(other, at);
            std::size_t const hit = std::min(lower, upper);
            if (hit > last)
                return;
            std::size_t i = 1;
            while (
                i < m && fold_ascii(static_cast<unsigned char>(data[hit + i])) == static_cast<unsigned char>(folded[i]))
                ++i;
            if (i == m) {
                out.push_back({ hit, hit + m });
                at = hit + m;
            } else {
                at = hit + 1;
            }
        }
    }

    bool is_name_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    /// The group `name` names: a number when it is all digits, else a named
    /// group; -1 when the pattern has no such group.
    int group_of(re2::RE2 const& re, std::string_view name)
    {
        if (name.empty())
            return -1;
        if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            std::size_t n = 0;
            for (char c : name) {
                n = n * 10 + static_cast<std::size_t>(c - '0');
                if (n > static_cast<std::size_t>(re.NumberOfCapturingGroups()))
                    return -1;
            }
            return static_cast<int>(n);
        }
        auto const& named = re.NamedCapturingGroups();
        auto const it = named.find(std::string(name));
        return it == named.end() ? -1 : it->second;
    }

    /// `replace` with its group references filled from `groups`. A "$"
    /// that starts no reference stays a dollar sign.
    void expand(
        re2::RE2 const& re, std::string_view replace, std::span<re2::StringPiece const> groups, std::string& out)
    {
        std::size_t i = 0;
        while (i < replace.size()) {
            std::size_t const dollar = replace.find('$', i);
            if (dollar == std::string_view::npos) {
                out.append(replace.substr(i));
                return;
            }
            out.append(replace.substr(i, dollar - i));
            i = dollar + 1;
            if (i < replace.size() && replace[i] == '$') {
                out.push_back('$');
                ++i;
                continue;
            }
            std::string_view name;
            if (i < replace.size() && replace[i] == '{') {
                std::size_t const close = replace.find('}', i + 1);
                if (close == std::string_view::npos) {
                    out.push_back('$');
                    continue;
                }
                name = replace.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                std::size_t end = i;
                while (end < replace.size() && is_name_char(replace[end]))
                    ++end;
                if (end == i) {
                    out.push_back('$');
                    continue;
                }
                name = replace.substr(i, end - i);
                i = end;
            }
            int const group = group_of(re, name);
            // A group the pattern lacks, or one that took no part, adds nothing.
            if (group >= 0 && static_cast<std::size_t>(group) < groups.size() && groups[group].data())
                out.append(groups[group].data(), groups[group].size());
        }
    }

    bool needs_groups(std::string_view replace)
    {
        return replace.find('$') != std::string_view::npos;
    }

    /// The groups of the match of `re` starting at `range.start`; false when
    /// it does not span exactly `range`.
    bool groups_at(re2::RE2 const& re, std::string_view text, ByteRange range, std::vector<re2::StringPiece>& groups)
    {
        groups.assign(static_cast<std::size_t>(re.NumberOfCapturingGroups()) + 1, re2::StringPiece());
        re2::StringPiece whole(text.data(), text.size());
        // Anchored only at the start, so the search is leftmost-first as the
        // one that found the range was; anchoring both ends would switch RE2
        // to longest-match rules and could fill the groups differently.
        if (!re.Match(whole, range.start, text.size(), re2::RE2::ANCHOR_START, groups.data(),
                static_cast<int>(groups.size())))
            return false;
        auto const start = static_cast<std::size_t>(groups[0].data() - text.data());
        return start == range.start && start + groups[0].size() == range.end;
    }

} // namespace

std::string error_text(std::string_view report)
{
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r'))
        report.remove_suffix(1);
    if (std::size_t const nl = report.rfind('\n'); nl != std::string_view::npos)
        report.remove_prefix(nl + 1);
    auto const space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!report.empty() && space(report.front()))
        report.remove_prefix(1);
    while (!report.empty() && space(report.back()))
        report.remove_suffix(1);
    while (report.starts_with("error: "))
        report.remove_prefix(7);
    return std::string(report);
}

wendle_shared::Result<Pattern> pattern(std::string_view query, bool match_case, bool regular_expression)
{
    std::string const body
        = regular_expression ? std::string(query) : re2::RE2::QuoteMeta(re2::StringPiece(query.data(), query.size()));
    re2::RE2::Options const options = options_for(match_case);
    // "(?m)" is a flag group of its own: it cannot pair with anything in the
    // query, so it changes no group numbers and no meaning but the anchors'.
    auto compiled = std::make_shared<re2::RE2 const>("(?m)" + body, options);
    auto const fail = [](std::string message) {
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, std::move(message));
    };
    if (!compiled->ok()) {
        if (compiled->error_code() == re2::RE2::ErrorPatternTooLarge)
            return fail(too_large());
        // The report quotes the pattern; compiled once more without our flag
        // group it quotes only what the user wrote.
        re2::RE2 const bare(body, options);
        if (!bare.ok() && bare.error_code() != re2::RE2::ErrorPatternTooLarge)
            return fail(error_text(bare.error()));
        return fail(error_text(compiled->error()));
    }
    if (static_cast<std::size_t>(compiled->ProgramSize()) * INSTRUCTION_BYTES > SIZE_LIMIT)
        return fail(too_large());
    return Pattern(std::move(compiled));
}

std::vector<ByteRange> found_in(
    std::string_view text, std::string_view query, Pattern const& compiled, std::size_t limit)
{
    std::vector<ByteRange> out;
    if (query.empty() || limit == 0)
        return out;
    if (!compiled) {
        std::size_t at = 0;
        while (out.size() < limit) {
            std::size_t const hit = text.find(query, at);
            if (hit == std::string_view::npos)
                break;
            out.push_back({ hit, hit + query.size() });
            at = hit + query.size();
        }
        return out;
    }
    if (ascii_folding_will_do(*compiled, query, text)) {
        found_folded(text, query, limit, out);
        return out;
    }
    each_match(*compiled, text, [&](ByteRange m) {
        out.push_back(m);
        return out.size() < limit;
    });
    return out;
}

wendle_shared::Result<Replacer> Replacer::create(
    std::string_view find, std::string_view replace, bool match_case, bool regular_expression)
{
    Replacer r;
    r.m_find = std::string(find);
    r.m_replace = std::string(replace);
    r.m_match_case = match_case;
    r.m_regular_expression = regular_expression;
    if (!find.empty() && (!match_case || regular_expression))
        r.m_compiled = WENDLE_TRY(pattern(find, match_case, regular_expression));
    return r;
}

std::vector<wendle_core::vault::Edit> Replacer::edits(std::string_view text) const
{
    std::vector<wendle_core::vault::Edit> out;
    auto const edit = [](ByteRange m, std::string replacement) {
        return wendle_core::vault::Edit { { m.start, m.end }, std::move(replacement) };
    };
    if (!m_compiled || !m_regular_expression || !needs_groups(m_replace)) {
        for (ByteRange const m : found_in(text, m_find, m_compiled))
            out.push_back(edit(m, m_replace));
        return out;
    }
    std::vector<re2::StringPiece> groups;
    each_match(*m_compiled, text, [&](ByteRange m) {
        std::string replacement;
        if (groups_at(*m_compiled, text, m, groups))
            expand(*m_compiled, m_replace, groups, replacement);
        out.push_back(edit(m, std::move(replacement)));
        return true;
    });
    return out;
}

wendle_shared::Result<std::pair<std::string, std::size_t>> replaced_all(
    std::string_view text, std::string_view find, std::string_view replace, bool match_case, bool regular_expression)
{
    Replacer const replacer = WENDLE_TRY(Replacer::create(find, replace, match_case, regular_expression));
    std::vector<wendle_core::vault::Edit> const edits = replacer.edits(text);
    std::string replaced = WENDLE_TRY(wendle_core::vault::apply_edits(text, edits));
    return std::pair { std::move(replaced), edits.size() };
}

std::optional<std::string> replacement_at(std::string_view text, std::size_t start, std::size_t end,
    std::string_view find, std::string_view replace, bool match_case, bool regular_expression)
{
    if (!regular_expression)
        return std::string(replace);
    if (start > end || end > text.size())
        return std::nullopt;
    auto const compiled = pattern(find, match_case, regular_expression);
    if (!compiled)
        return std::nullopt;
    re2::RE2 const& re = **compiled;
    std::vector<re2::StringPiece> groups;
    if (!groups_at(re, text, { start, end }, groups))
        return std::nullopt;
    std::string out;
    expand(re, replace, groups, out);
    return out;
}

std::string tip_text(BarTip tip, std::string_view label)
{
    std::string const shown(label);
    switch (tip) {
    case BarTip::ReplaceRow:
        return "Replace (" + shown + ")";
    case BarTip::MatchCase:
        return "Match case (" + shown + "C)";
    case BarTip::RegularExpression:
        return "Regular expression (" + shown + "R)";
    case BarTip::ReplaceAll:
        return "Replace all (" + shown + ")";
    }
    return {};
}

} // namespace wendle_editor::find
