/*
 * Parses semantic versions and comma-separated version requirements, orders versions and tests
 * them against requirements. Parsing cuts text into views, checks each part and returns the first
 * problem as an InvalidInput error whose message is a phrase such as "it's empty". Matching rests
 * on precedence, which ignores build metadata; newness adds the build as a tie-breaker. The
 * comparisons count on what parsing has enforced, above all that numeric pre-release parts have no
 * leading zeros. In a comparator, a negative minor or patch means that part was not given.
 */
#include "wendle_shared/semver.hpp"

#include <algorithm>
#include <charconv>

namespace wendle_shared::semver {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    tl::unexpected<Error> refuse(std::string message)
    {
        return fail(ErrorKind::InvalidInput, std::move(message));
    }

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    bool all_digits(std::string_view text)
    {
        // Empty text is not a number, which is how "1..2" gets refused.
        return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
    }

    bool is_identifier_char(char c)
    {
        return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    }

    Result<std::uint64_t> number(std::string_view text)
    {
        if (!all_digits(text))
            return refuse(curly(text) + " isn't a number");
        if (text.size() > 1 && text.front() == '0')
            return refuse(curly(text) + " has a leading zero");
        std::uint64_t value = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // All characters are digits by now, so what fails here is overflow: 18446744073709551615
        // fits, one more doesn't.
        if (error != std::errc() || end != text.data() + text.size())
            return refuse(curly(text) + " is too large a number");
        return value;
    }

    std::vector<std::string_view> split(std::string_view text, char separator)
    {
        // Gives at least one part, and keeps empty ones: "" gives one empty part and "1." gives
        // "1" and "". Callers rely on this to notice stray separators. The parts are views into
        // `text` and live no longer than it does.
        std::vector<std::string_view> parts;
        for (;;) {
            std::size_t const at = text.find(separator);
            parts.push_back(text.substr(0, at));
            if (at == std::string_view::npos)
                return parts;
            text.remove_prefix(at + 1);
        }
    }

    // `what` names the list in messages: "pre-release" or "build".
    Result<std::vector<std::string>> identifiers(std::string_view text, std::string_view what, bool numbers_strict)
    {
        std::vector<std::string> out;
        // Empty text still gives one empty part, so "1.0.0-" and "1.0.0+" are refused here.
        for (std::string_view part : split(text, '.')) {
            if (part.empty())
                return refuse("its " + std::string(what) + " has an empty part");
            if (auto bad = std::find_if_not(part.begin(), part.end(), is_identifier_char); bad != part.end())
                return refuse("its " + std::string(what) + " holds " + curly(std::string_view(&*bad, 1))
                    + ": only letters, digits and - go there");
            // Strict for pre-releases, where compare_identifier takes a longer number for a larger
            // one; "01" would otherwise rank above "9". Build parts may keep their zeros.
            if (numbers_strict && all_digits(part) && part.size() > 1 && part.front() == '0')
                return refuse(curly(part) + " has a leading zero");
            out.emplace_back(part);
        }
        return out;
    }

    std::strong_ordering compare_identifier(std::string const& a, std::string const& b)
    {
        bool const a_number = all_digits(a);
        bool const b_number = all_digits(b);
        if (a_number && b_number) {
            // Without leading zeros the longer number is the larger, however long.
            if (a.size() != b.size())
                return a.size() <=> b.size();
            // Of equal length, so comparing the digits as text also orders them by value.
            return a.compare(b) <=> 0;
        }
        // A numeric identifier ranks below one with letters or a hyphen: "99" comes before
        // "alpha".
        if (a_number != b_number)
            return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
        return a.compare(b) <=> 0;
    }

    // Build identifiers may have leading zeros: by value first, then the
    // longer spelling of one value later, so the order stays total.
    std::strong_ordering compare_build_identifier(std::string const& a, std::string const& b)
    {
        bool const a_number = all_digits(a);
        bool const b_number = all_digits(b);
        if (a_number && b_number) {
            // Strips leading zeros to compare by value: "007" against "10" becomes "7" against
            // "10", and the shorter is less. For "000" the search finds nothing, and min turns
            // npos into the size, leaving an empty view that counts as zero.
            std::string_view const a_value = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
            std::string_view const b_value = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
            if (a_value.size() != b_value.size())
                return a_value.size() <=> b_value.size();
            if (int const c = a_value.compare(b_value); c != 0)
                return c <=> 0;
            // Same value, so "7" comes before "07". Only identical spellings compare equal.
            return a.size() <=> b.size();
        }
        if (a_number != b_number)
            return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
        return a.compare(b) <=> 0;
    }

    // The version, with its pre-release, split off any build metadata.
    Result<Version> version_core(std::string_view text, std::string_view build_text, bool has_build)
    {
        Version version;
        std::string_view core = text;
        std::string_view pre;
        bool has_pre = false;
        // The first hyphen starts the pre-release; later ones belong to it, so "1.0.0-a-b" has the
        // single identifier "a-b". The caller has already cut off the build, which may hold
        // hyphens of its own, as in "1.0.0+a-b".
        if (std::size_t const dash = text.find('-'); dash != std::string_view::npos) {
            core = text.substr(0, dash);
            pre = text.substr(dash + 1);
            has_pre = true;
        }
        std::vector<std::string_view> const numbers = split(core, '.');
        // Checking the shape first gives one message for "1.0" and "1.x.0" alike. After it, number
        // can only refuse a leading zero or an overflow.
        if (numbers.size() != 3 || !std::all_of(numbers.begin(), numbers.end(), all_digits))
            return refuse("it isn't major.minor.patch, like 1.0.0");
        version.major = WENDLE_TRY(number(numbers[0]));
        version.minor = WENDLE_TRY(number(numbers[1]));
        version.patch = WENDLE_TRY(number(numbers[2]));
        if (has_pre)
            version.pre = WENDLE_TRY(identifiers(pre, "pre-release", true));
        if (has_build)
            version.build = WENDLE_TRY(identifiers(build_text, "build", false));
        return version;
    }

    std::string_view trim(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    bool is_wildcard(std::string_view part)
    {
        return part == "*" || part == "x" || part == "X";
    }

    // Reads one comparator by peeling off the operator, then the build, then the pre-release, and
    // splitting what is left at the dots. The text must come already trimmed at the front, or an
    // operator after a space would not be recognised.
    Result<Comparator> comparator(std::string_view text)
    {
        using Op = Comparator::Op;
        Comparator out;
        std::string_view rest = text;
        struct Spelling {
            std::string_view text;
            Op op;
        };
        // Two-character operators before their one-character starts.
        static constexpr Spelling OPS[] = { { ">=", Op::GreaterEq }, { "<=", Op::LessEq }, { "=", Op::Exact },
            { ">", Op::Greater }, { "<", Op::Less }, { "~", Op::Tilde }, { "^", Op::Caret } };
        bool named = false;
        for (Spelling const& spelling : OPS) {
            if (rest.starts_with(spelling.text)) {
                out.op = spelling.op;
                rest.remove_prefix(spelling.text.size());
                named = true;
                break;
            }
        }
        // Blanks may stand between operator and version, as in ">= 1.2".
        rest = trim(rest);
        if (rest.empty())
            return refuse(named ? "an operator has no version after it" : "a comparator is empty");
        // The build is checked, then dropped, as matching ignores it. It has to go before the
        // search for a hyphen, since it may contain one.
        if (std::size_t const plus = rest.find('+'); plus != std::string_view::npos) {
            WENDLE_TRY(identifiers(rest.substr(plus + 1), "build", false));
            rest = rest.substr(0, plus);
        }
        std::string_view pre;
        bool has_pre = false;
        if (std::size_t const dash = rest.find('-'); dash != std::string_view::npos) {
            pre = rest.substr(dash + 1);
            rest = rest.substr(0, dash);
            has_pre = true;
        }
        std::vector<std::string_view> const parts = split(rest, '.');
        if (parts.size() > 3)
            return refuse(curly(text) + " has more than major.minor.patch");
        bool wild = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string_view const part = parts[i];
            if (is_wildcard(part)) {
                wild = true;
                continue;
            }
            // After a wildcard only more wildcards may follow: "1.*.*" passes, "1.*.2" doesn't.
            if (wild)
                return refuse(curly(text) + " has a number after a wildcard");
            std::uint64_t const value = WENDLE_TRY(number(part));
            if (i == 0) {
                out.major = value;
            } else if (value > static_cast<std::uint64_t>(INT64_MAX)) {
                return refuse(curly(part) + " is too large a number");
            } else if (i == 1) {
                out.minor = static_cast<std::int64_t>(value);
            } else {
                out.patch = static_cast<std::int64_t>(value);
            }
        }
        // With a wildcard in first place the comparator accepts any number. Otherwise "1.*"
        // becomes Exact with no minor, which matches every 1.x.y, and "1.2.*" matches every 1.2.y.
        if (wild) {
            if (named && out.op != Op::Exact)
                return refuse(curly(text) + " puts a wildcard after an operator");
            if (has_pre)
                return refuse(curly(text) + " has a pre-release after a wildcard");
            out.op = is_wildcard(parts[0]) ? Op::Wildcard : Op::Exact;
            if (is_wildcard(parts[0]))
                out.major = 0;
            return out;
        }
        if (has_pre) {
            // Without a patch there is no single version for the pre-release to belong to, so
            // "1.2-beta" is refused.
            if (out.patch < 0)
                return refuse(curly(text) + " has a pre-release without a patch number");
            out.pre = WENDLE_TRY(identifiers(pre, "pre-release", true));
        }
        return out;
    }

    // The smallest version the comparator's text can stand for, with missing parts as zero:
    // ">=1.2" is measured from 1.2.0.
    Version lowest(Comparator const& c)
    {
        Version version;
        version.major = c.major;
        version.minor = c.minor < 0 ? 0 : static_cast<std::uint64_t>(c.minor);
        version.patch = c.patch < 0 ? 0 : static_cast<std::uint64_t>(c.patch);
        version.pre = c.pre;
        return version;
    }

} // namespace

Result<Version> Version::parse(std::string_view text)
{
    if (text.empty())
        return refuse("it's empty");
    // Split at the first '+'. A second one ends up in the build, where identifiers refuses it.
    std::size_t const plus = text.find('+');
    if (plus == std::string_view::npos)
        return version_core(text, {}, false);
    return version_core(text.substr(0, plus), text.substr(plus + 1), true);
}

std::string Version::text() const
{
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre.size(); ++i)
        out += (i == 0 ? "-" : ".") + pre[i];
    for (std::size_t i = 0; i < build.size(); ++i)
        out += (i == 0 ? "+" : ".") + build[i];
    return out;
}

std::strong_ordering precedence(Version const& a, Version const& b)
{
    if (auto c = a.major <=> b.major; c != 0)
        return c;
    if (auto c = a.minor <=> b.minor; c != 0)
        return c;
    if (auto c = a.patch <=> b.patch; c != 0)
        return c;
    // A release ranks above its own pre-releases: 1.0.0-rc.1 comes before 1.0.0. The sizes can
    // only be equal here when both lists are empty.
    if (a.pre.empty() || b.pre.empty())
        return b.pre.size() == a.pre.size()
            ? std::strong_ordering::equal
            : (a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less);
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0)
            return c;
    }
    // All shared parts are equal, so the longer list ranks higher: 1.0.0-alpha comes before
    // 1.0.0-alpha.1.
    return a.pre.size() <=> b.pre.size();
}

std::strong_ordering newness(Version const& a, Version const& b)
{
    // The build decides only between versions of equal precedence. One without a build comes
    // before the same version with one.
    if (auto c = precedence(a, b); c != 0)
        return c;
    for (std::size_t i = 0; i < a.build.size() && i < b.build.size(); ++i) {
        if (auto c = compare_build_identifier(a.build[i], b.build[i]); c != 0)
            return c;
    }
    return a.build.size() <=> b.build.size();
}

bool Comparator::matches(Version const& v) const
{
    // Compares against the lowest version of the comparator. That alone is wrong for some
    // operators when minor or patch is missing, so those cases are handled before it is called.
    auto const cmp = [&] { return precedence(v, lowest(*this)); };
    std::uint64_t const m = minor < 0 ? 0 : static_cast<std::uint64_t>(minor);
    switch (op) {
    case Op::Wildcard:
        return true;
    case Op::Exact:
        if (minor < 0)
            return v.major == major;
        if (patch < 0)
            return v.major == major && v.minor == m;
        return cmp() == 0;
    // ">1.2" means beyond every 1.2.y: 1.2.5 fails and 1.3.0 passes. Comparing with 1.2.0 would
    // let 1.2.5 through.
    case Op::Greater:
        if (minor < 0)
            return v.major > major;
        if (patch < 0)
            return v.major > major || (v.major == major && v.minor > m);
        return cmp() > 0;
    // Filling with zeros already gives the right bound here and for Less: "<1.2" stops below
    // 1.2.0.
    case Op::GreaterEq:
        return cmp() >= 0;
    case Op::Less:
        return cmp() < 0;
    // "<=1.2" takes in all of 1.2.y, so 1.2.9 passes although it is above 1.2.0.
    case Op::LessEq:
        if (minor < 0)
            return v.major <= major;
        if (patch < 0)
            return v.major < major || (v.major == major && v.minor <= m);
        return cmp() <= 0;
    // "~1.2.3" accepts 1.2.3 up to but not including 1.3.0, while "~1" accepts any 1.x.y.
    case Op::Tilde:
        if (minor < 0)
            return v.major == major;
        return v.major == major && v.minor == m && cmp() >= 0;
    // The leftmost nonzero part must stay the same: "^1.2.3" accepts 1.9.0, "^0.2.3" accepts 0.2.9
    // but not 0.3.0, and "^0.0.3" accepts only patch 3. Missing parts loosen this, so "^0" takes
    // any 0.x.y and "^0.0" any 0.0.y.
    case Op::Caret:
        if (v.major != major || cmp() < 0)
            return false;
        if (major > 0 || minor < 0)
            return true;
        if (m > 0 || patch < 0)
            return v.minor == m;
        return v.minor == 0 && v.patch == static_cast<std::uint64_t>(patch);
    }
    return false;
}

Result<Requirement> Requirement::parse(std::string_view text)
{
    if (trim(text).empty())
        return refuse("it's empty");
    Requirement out;
    // Each piece must be a comparator, so a doubled or trailing comma fails with "a comparator is
    // empty". The first failure ends the parse, and no partial requirement is returned.
    for (std::string_view piece : split(text, ','))
        out.comparators.push_back(WENDLE_TRY(comparator(trim(piece))));
    return out;
}

bool Requirement::matches(Version const& version) const
{
    // The commas mean "and": ">=1.2, <2" needs both to hold.
    if (!std::all_of(comparators.begin(), comparators.end(), [&](Comparator const& c) { return c.matches(version); }))
        return false;
    if (version.pre.empty())
        return true;
    // A pre-release must also be asked for: some comparator has to carry a pre-release of the same
    // major.minor.patch. ">=1.0.0-alpha" accepts 1.0.0-beta but not 1.1.0-alpha, though that ranks
    // higher, and "*" accepts no pre-release at all.
    return std::any_of(comparators.begin(), comparators.end(), [&](Comparator const& c) {
        return !c.pre.empty() && c.major == version.major && c.minor >= 0
            && static_cast<std::uint64_t>(c.minor) == version.minor && c.patch >= 0
            && static_cast<std::uint64_t>(c.patch) == version.patch;
    });
}

} // namespace wendle_shared::semver
