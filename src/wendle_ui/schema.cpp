/*
 * Decides which type a property has, and reads and writes the text that declares such types. A
 * declared spec wins, then a small table of known names, then the shape of the value. Parsing
 * reports no errors: empty pieces and repeated names are dropped, and an unusable kind falls back
 * to the name's default. A registry holds specs contributed by owners, and these are merged behind
 * the user's own. Property names compare without regard to ASCII case throughout, while owners
 * compare exactly.
 */
#include "wendle_ui/schema.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace wendle_ui::schema {

namespace {

    using wendle_shared::utf8::trim;

    struct WellKnown {
        std::string_view name;
        std::string_view kind;
    };

    // Names here must be in lower case, because `well_known` lowers its input and then compares
    // exactly.
    constexpr std::array<WellKnown, 7> WELL_KNOWN { {
        { "tag", "tags" },
        { "tags", "tags" },
        { "alias", "list" },
        { "aliases", "list" },
        { "cssclasses", "list" },
        { "color", "color" },
        { "icon", "icon" },
    } };

    // The allowed characters leave out the separators ":", "=", "|" and ",", so a kind that passes
    // can be written by `format_specs` and read back whole. `all_of` is true for an empty range,
    // hence the check for empty first.
    bool is_type_id(std::string_view kind)
    {
        if (kind.empty())
            return false;
        return std::all_of(kind.begin(), kind.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        });
    }

    // "low | high||" gives "low" and "high": pieces are trimmed and empty ones dropped. Repeated
    // choices are kept, in the order written.
    std::vector<std::string> split_choices(std::string_view text)
    {
        std::vector<std::string> choices;
        while (true) {
            auto bar = text.find('|');
            auto piece = trim(text.substr(0, bar));
            if (!piece.empty())
                choices.emplace_back(piece);
            if (bar == std::string_view::npos)
                return choices;
            text.remove_prefix(bar + 1);
        }
    }

    // Expects a trimmed piece, as the branch without a colon uses it unchanged. "Status:
    // Choice=open|done" gives the name "Status", the kind "choice" and two options. "tags:" has an
    // empty kind and falls back to "tags", while "note:my type" fails on the space and becomes
    // "text". A valid kind is not checked against the registered types.
    PropertySpec read_entry(std::string_view piece)
    {
        auto colon = piece.find(':');
        if (colon == std::string_view::npos)
            return PropertySpec::named(piece);
        auto name = trim(piece.substr(0, colon));
        // Only the first colon separates, so options may contain colons: "at:choice=9:00|10:00"
        // keeps both times whole.
        auto rest = piece.substr(colon + 1);
        auto equals = rest.find('=');
        auto kind = wendle_shared::ascii::lower(trim(rest.substr(0, equals)));
        if (!is_type_id(kind))
            return PropertySpec::named(name);
        PropertySpec spec(std::string(name), std::move(kind));
        if (equals != std::string_view::npos)
            spec.options = split_choices(rest.substr(equals + 1));
        return spec;
    }

    // True for empty text, so callers have to check the length themselves.
    bool digits(std::string_view text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // A two-digit field between 1 and `most`.
    bool two_digits_within(std::string_view text, int most)
    {
        if (text.size() != 2 || !digits(text))
            return false;
        int const value = (text[0] - '0') * 10 + (text[1] - '0');
        return value >= 1 && value <= most;
    }

    bool holds_name(std::vector<PropertySpec> const& specs, std::string_view name)
    {
        return std::any_of(specs.begin(), specs.end(),
            [&](PropertySpec const& spec) { return wendle_shared::ascii::equals_ignoring_case(spec.name, name); });
    }

} // namespace

PropertySpec PropertySpec::named(std::string_view name)
{
    auto kind = well_known(name);
    return PropertySpec(std::string(name), std::string(kind ? *kind : "text"));
}

// Callable on an rvalue only. It moves the spec out, which lets a temporary be built and given its
// choices in one expression.
PropertySpec PropertySpec::with_options(std::vector<std::string> choices) &&
{
    options = std::move(choices);
    return std::move(*this);
}

// The view returned refers to the constant table and not to `name`, so it outlives the argument.
std::optional<std::string_view> well_known(std::string_view name)
{
    auto trimmed = trim(name);
    if (trimmed.empty())
        return std::nullopt;
    auto lowered = wendle_shared::ascii::lower(trimmed);
    for (auto const& entry : WELL_KNOWN) {
        if (entry.name == lowered)
            return entry.kind;
    }
    return std::nullopt;
}

bool parses_as_number(std::string_view text)
{
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
        rest.remove_prefix(1);
    // from_chars takes no "+" and only some spellings of the words.
    for (std::string_view word : { "inf", "infinity", "nan" })
        if (wendle_shared::ascii::equals_ignoring_case(rest, word))
            return true;
    // One sign has been taken already, and `from_chars` would accept a further "-" by itself.
    // Without this test "+-5" would read as a number.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-')
        return false;
    // Keeps out other forms `from_chars` understands, such as "nan(1)".
    bool const plain = std::all_of(rest.begin(), rest.end(),
        [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; });
    if (!plain)
        return false;
    double parsed = 0.0;
    // The whole text must be consumed: "1.2.3" stops at the second point and "12e" before the "e",
    // so neither is a number.
    auto const [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed);
    // Too large or too small still reads as a number, as infinity or zero.
    return end == rest.data() + rest.size() && (error == std::errc {} || error == std::errc::result_out_of_range);
}

// For "2024-03-07" the hyphens are at 4 and 7, which gives "2024", "03" and "07". A third hyphen
// is refused. The day is checked against 31 whatever the month, so "2024-02-31" counts as a date.
bool is_date(std::string_view text)
{
    auto const first = text.find('-');
    if (first == std::string_view::npos)
        return false;
    auto const second = text.find('-', first + 1);
    if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos)
        return false;
    std::string_view const year = text.substr(0, first);
    return year.size() == 4 && digits(year) && two_digits_within(text.substr(first + 1, second - first - 1), 12)
        && two_digits_within(text.substr(second + 1), 31);
}

bool is_datetime(std::string_view text)
{
    auto const gap = text.find_first_of("T ");
    if (gap == std::string_view::npos || !is_date(text.substr(0, gap)))
        return false;
    std::string_view const time = text.substr(gap + 1);
    // The length test comes first because `time[2]` and the digit checks rely on it. Only the
    // leading "hh:mm" shape is examined: seconds or a zone may follow, and the hour and minute
    // have no range check.
    return time.size() >= 5 && digits(time.substr(0, 2)) && time[2] == ':' && digits(time.substr(3, 2));
}

// The first matching shape wins: "5e3" is a number, "[[Note]]" a link. Tags, colors, icons and
// choices are never inferred, so those types have to come from a spec or a known name. A value
// that is neither text nor list counts as text.
std::string_view infer(wendle_core::markdown::properties::Value const& value)
{
    namespace props = wendle_core::markdown::properties;
    if (std::holds_alternative<props::List>(value))
        return "list";
    auto const* text = std::get_if<props::Text>(&value);
    if (!text)
        return "text";
    std::string_view const t = trim(*text);
    if (wendle_shared::ascii::equals_ignoring_case(t, "true") || wendle_shared::ascii::equals_ignoring_case(t, "false"))
        return "checkbox";
    if (is_date(t))
        return "date";
    if (is_datetime(t))
        return "datetime";
    // Only digits, signs, points and exponents: the words inf and nan are text here.
    bool const numeric = std::all_of(t.begin(), t.end(),
        [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; });
    bool const has_digit = std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (numeric && has_digit && parses_as_number(t))
        return "number";
    if (t.starts_with("https://") || t.starts_with("http://"))
        return "url";
    if (t.starts_with("[[") && t.ends_with("]]"))
        return "link";
    return "text";
}

// The result may point into `specs`, so the specs have to outlive it. The pointer is null when the
// type came from the name or the value. With no spec, "Tags" resolves to tags even if its value is
// the text "3".
Resolved resolve(
    std::string_view name, wendle_core::markdown::properties::Value const& value, std::span<PropertySpec const> specs)
{
    for (PropertySpec const& spec : specs)
        if (wendle_shared::ascii::equals_ignoring_case(spec.name, name))
            return { spec.kind, &spec };
    if (std::optional<std::string_view> const known = well_known(name))
        return { *known, nullptr };
    return { infer(value), nullptr };
}

std::vector<PropertySpec> parse_specs(std::string_view text)
{
    std::vector<PropertySpec> specs;
    while (true) {
        auto comma = text.find(',');
        auto piece = trim(text.substr(0, comma));
        if (!piece.empty()) {
            auto spec = read_entry(piece);
            // The first declaration of a name wins: "a:number, A:text" keeps only the number. An
            // entry such as ":text" has an empty name and is dropped here.
            if (!spec.name.empty() && !holds_name(specs, spec.name))
                specs.push_back(std::move(spec));
        }
        if (comma == std::string_view::npos)
            return specs;
        text.remove_prefix(comma + 1);
    }
}

// A choice "status" with two options and a date "due" become "status:choice=open|done, due:date".
// The kind is written even where it equals the name's default.
std::string format_specs(std::vector<PropertySpec> const& specs)
{
    std::string text;
    for (auto const& spec : specs) {
        if (!text.empty())
            text += ", ";
        text += spec.name;
        text += ':';
        text += spec.kind;
        if (spec.options.empty())
            continue;
        text += '=';
        for (size_t i = 0; i < spec.options.size(); ++i) {
            if (i > 0)
                text += '|';
            text += spec.options[i];
        }
    }
    return text;
}

// A name already registered is replaced in place: the spec keeps its position but passes to the
// new owner. The revision rises on every call, replacements included.
void PropertyRegistry::register_(std::string owner, PropertySpec spec)
{
    ++m_revision;
    for (std::size_t i = 0; i < m_specs.size(); ++i) {
        if (wendle_shared::ascii::equals_ignoring_case(m_specs[i].name, spec.name)) {
            m_specs[i] = std::move(spec);
            // Updated with the spec, since `by_owner` pairs the two vectors by index.
            m_owners[i] = std::move(owner);
            return;
        }
    }
    m_specs.push_back(std::move(spec));
    m_owners.push_back(std::move(owner));
}

// Groups follow each owner's first spec in registration order. The pointers refer to the
// registry's own specs, so don't keep them across a `register_` call, which may overwrite a spec
// or grow the vector.
std::vector<std::pair<std::string, std::vector<PropertySpec const*>>> PropertyRegistry::by_owner() const
{
    std::vector<std::pair<std::string, std::vector<PropertySpec const*>>> groups;
    for (std::size_t i = 0; i < m_specs.size(); ++i) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto const& g) { return g.first == m_owners[i]; });
        if (group == groups.end())
            groups.emplace_back(m_owners[i], std::vector<PropertySpec const*> { &m_specs[i] });
        else
            group->second.push_back(&m_specs[i]);
    }
    return groups;
}

// User specs come first and unchanged, and hide registered ones of the same name. Checking against
// `user` alone is enough, because `register_` keeps the registry's names distinct.
std::vector<PropertySpec> in_force(std::vector<PropertySpec> const& user, PropertyRegistry const& registry)
{
    std::vector<PropertySpec> out = user;
    for (PropertySpec const& spec : registry.specs()) {
        bool const declared = std::any_of(user.begin(), user.end(),
            [&](PropertySpec const& mine) { return wendle_shared::ascii::equals_ignoring_case(mine.name, spec.name); });
        if (!declared)
            out.push_back(spec);
    }
    return out;
}

} // namespace wendle_ui::schema
