/*
 * Answers for the built-in property types from one constant table and keeps the list of types in
 * force. A built-in holds just its enumerator and an optional fixed clock: the plain getters read
 * the table row at that index, while starting and filled values are computed. The registry owns
 * its types and keeps their owners in a second vector at the same index, so both must grow
 * together. Its lookups scan in registration order. The free functions at the end convert between
 * stored values and the text or items an editor works on.
 */
#include "wendle_ui/property_types.hpp"

#include <algorithm>
#include <array>

#include "wendle_core/time.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_ui::property_types {

namespace {

    using wendle_core::markdown::properties::List;
    using wendle_core::markdown::properties::Text;
    using wendle_core::markdown::properties::Value;

    // The views refer to string literals, so the getters can hand them out beyond the life of the
    // type object.
    struct Row {
        std::string_view id;
        std::string_view label;
        icons::Icon icon;
        bool is_list;
        std::string_view group;
        Fill fill;
    };

    using I = icons::Icon;

    // One row per built-in, in the enumeration's order.
    std::array<Row, BUILTIN_COUNT> const ROWS { {
        { "text", "Text", I::Text, false, "basic", Fill::None },
        { "number", "Number", I::Number, false, "basic", Fill::None },
        { "checkbox", "Checkbox", I::Check, false, "basic", Fill::None },
        { "date", "Date", I::Calendar, false, "dates", Fill::None },
        { "datetime", "Date and time", I::Calendar, false, "dates", Fill::None },
        { "list", "List", I::List, true, "lists", Fill::None },
        { "tags", "Tags", I::Tag, true, "lists", Fill::None },
        { "link", "Link to a note", I::Link, false, "links", Fill::None },
        { "url", "Web address", I::Link, false, "links", Fill::None },
        { "color", "Color", I::Appearance, false, "other", Fill::None },
        { "icon", "Icon", I::Bulb, false, "other", Fill::None },
        { "choice", "Choice", I::List, false, "other", Fill::None },
        { "created", "Created", I::Calendar, false, "automatic", Fill::OnCreate },
        { "updated", "Updated", I::Clock, false, "automatic", Fill::OnSave },
    } };

    // The enumerator is used as the index without a check, so the table, `Builtin` and
    // `BUILTIN_COUNT` have to change together. `Builtin::Tags` is 6, for example, and reads the
    // seventh row.
    Row const& row(Builtin which)
    {
        return ROWS[static_cast<std::size_t>(which)];
    }

} // namespace

std::string_view BuiltinType::id() const
{
    return row(m_which).id;
}

std::string_view BuiltinType::label() const
{
    return row(m_which).label;
}

icons::Icon BuiltinType::icon() const
{
    return row(m_which).icon;
}

bool BuiltinType::is_list() const
{
    return row(m_which).is_list;
}

std::string_view BuiltinType::group() const
{
    return row(m_which).group;
}

Fill BuiltinType::fill() const
{
    return row(m_which).fill;
}

std::string BuiltinType::now_text(std::string_view pattern) const
{
    // A clock before 1970 reads as 1970, as the system clock's reading does.
    std::int64_t const secs
        = m_now ? std::max<std::int64_t>(*m_now, 0) : static_cast<std::int64_t>(wendle_core::time::now_secs());
    return wendle_core::time::format_at(secs, pattern);
}

// `spec` may be null and matters to a choice alone: options "low" and "high" start it at "low",
// while no spec or no options leave it blank. Created and updated values start with the current
// time, so they are filled before the first save.
Value BuiltinType::empty(schema::PropertySpec const* spec, std::string_view pattern) const
{
    switch (m_which) {
    case Builtin::Checkbox:
        return Text("false");
    case Builtin::List:
    case Builtin::Tags:
        return List {};
    case Builtin::Choice:
        if (spec && !spec->options.empty())
            return Text(spec->options.front());
        return Text {};
    case Builtin::Created:
    case Builtin::Updated:
        return Text(now_text(pattern));
    default:
        return Text {};
    }
}

std::optional<std::string> BuiltinType::fill_value(FillContext const& context) const
{
    // This pair has to match the rows whose fill is not `None`. A type marked for filling in the
    // table but left out here would report a fill and then give no text.
    if (m_which != Builtin::Created && m_which != Builtin::Updated)
        return std::nullopt;
    return now_text(context.pattern);
}

PropertyTypes::PropertyTypes()
{
    // Adding by rising index makes position i of the default registry the built-in with enumerator
    // i.
    for (std::size_t i = 0; i < BUILTIN_COUNT; ++i)
        add(std::make_unique<BuiltinType>(static_cast<Builtin>(i)), std::nullopt);
}

PropertyTypes::PropertyTypes(std::vector<std::unique_ptr<PropertyType>> types)
{
    for (auto& type : types)
        add(std::move(type), std::nullopt);
}

// `type` must not be null, because the lookups dereference each entry. Ids are not compared here:
// a second type with a taken id is still listed, but `find` keeps returning the earlier one.
void PropertyTypes::add(std::unique_ptr<PropertyType> type, std::optional<std::string> owner)
{
    m_types.push_back(std::move(type));
    // Pushed even when there is no owner, since `owned_by` reads an owner at every type's index.
    m_owners.push_back(std::move(owner));
}

// The pointers are borrowed from the registry. They stay valid when more types are added, because
// growing the vector moves the owning pointers and not the types.
std::vector<PropertyType const*> PropertyTypes::all() const
{
    std::vector<PropertyType const*> out;
    out.reserve(m_types.size());
    for (auto const& type : m_types)
        out.push_back(type.get());
    return out;
}

PropertyType const* PropertyTypes::find(std::string_view id) const
{
    for (auto const& type : m_types)
        if (type->id() == id)
            return type.get();
    return nullptr;
}

std::vector<std::string> PropertyTypes::owners() const
{
    std::vector<std::string> out;
    for (auto const& owner : m_owners) {
        if (!owner)
            continue;
        // Searching the result itself keeps first-appearance order without a set: owners b, a, b
        // give b, a.
        if (std::find(out.begin(), out.end(), *owner) == out.end())
            out.push_back(*owner);
    }
    return out;
}

std::vector<widgets::Chip> PropertyTypes::owned_by(std::string_view owner) const
{
    std::vector<widgets::Chip> out;
    for (std::size_t i = 0; i < m_types.size(); ++i)
        if (m_owners[i] && *m_owners[i] == owner)
            out.push_back({ .icon = m_types[i]->icon(), .label = m_types[i]->label() });
    return out;
}

std::vector<std::pair<std::string, std::string>> PropertyTypes::choices() const
{
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(m_types.size());
    for (auto const& type : m_types)
        out.emplace_back(std::string(type->id()), std::string(type->label()));
    return out;
}

std::string value_text(Value const& value)
{
    if (auto const* text = std::get_if<Text>(&value))
        return *text;
    std::string out;
    if (auto const* items = std::get_if<List>(&value)) {
        for (std::string const& item : *items) {
            if (!out.empty())
                out += ", ";
            out += item;
        }
    }
    return out;
}

std::vector<std::string> value_items(Value const& value)
{
    if (auto const* items = std::get_if<List>(&value))
        return *items;
    // Trimming only decides whether the text is blank. Commas do not split it, so "a, b" comes
    // back as one item.
    if (auto const* text = std::get_if<Text>(&value); text && !wendle_shared::utf8::trim(*text).empty())
        return { *text };
    return {};
}

// With items "a" and typed "#b, a,,b" for tags, the first piece adds "b", the second is present
// already, the third is empty and the last repeats the first, leaving "a", "b".
std::vector<std::string> with_added(std::vector<std::string> items, std::string_view typed, bool tags)
{
    while (true) {
        std::size_t const comma = typed.find(',');
        // Without a comma the count is `npos`, so `substr` takes all that remains and the last
        // piece needs no separate handling.
        std::string_view piece = wendle_shared::utf8::trim(typed.substr(0, comma));
        if (tags)
            while (piece.starts_with('#'))
                piece.remove_prefix(1);
        if (!piece.empty() && std::find(items.begin(), items.end(), piece) == items.end())
            items.emplace_back(piece);
        if (comma == std::string_view::npos)
            return items;
        typed.remove_prefix(comma + 1);
    }
}

// "[[Note]]" gives "Note", and so does "[[[[Note]]]]", since the brackets are removed in loops.
// "[[]]" leaves nothing and gives none.
std::optional<std::string> link_target(std::string_view text)
{
    std::string_view inner = wendle_shared::utf8::trim(text);
    while (inner.starts_with("[["))
        inner.remove_prefix(2);
    while (inner.ends_with("]]"))
        inner.remove_suffix(2);
    if (inner.empty())
        return std::nullopt;
    return std::string(inner);
}

std::string link_value(std::string_view typed)
{
    // The early return keeps a cleared field empty instead of storing bare brackets, and keeps a
    // complete link from being wrapped twice.
    if (typed.empty() || typed.starts_with("[["))
        return std::string(typed);
    return "[[" + std::string(wendle_shared::utf8::trim(typed)) + "]]";
}

} // namespace wendle_ui::property_types
