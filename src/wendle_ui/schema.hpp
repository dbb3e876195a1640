#pragma once

// Declared note properties: a name with the type its values take, as the
// settings keep the user's declarations in one line of text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_core/markdown/properties.hpp"

namespace wendle_ui::schema {

/// One declared property. Names compare ignoring ASCII case elsewhere; the
/// spec keeps the name exactly as given.
struct PropertySpec {
    std::string name;
    /// The type id ("text", "tags", "date", ...), any text.
    std::string kind;
    /// The choices of a "choice" property, in written order.
    std::vector<std::string> options;

    PropertySpec() = default;
    PropertySpec(std::string name_, std::string kind_)
        : name(std::move(name_))
        , kind(std::move(kind_))
    {
    }

    /// A spec of the name with the type a well-known name has, else "text".
    static PropertySpec named(std::string_view name);

    /// The spec with its choices replaced.
    PropertySpec with_options(std::vector<std::string> choices) &&;

    friend bool operator==(PropertySpec const&, PropertySpec const&) = default;
};

/// The type id of a well-known property name ("tags" for tag and tags, "list"
/// for alias, aliases and cssclasses, "color", "icon"), matched after trimming
/// and ignoring ASCII case; none for any other name.
std::optional<std::string_view> well_known(std::string_view name);

/// The type a value suggests when nothing declares one: "list" for a list,
/// else from the trimmed text "checkbox", "date", "datetime", "number",
/// "url", "link" or "text" (a nested block is "text").
std::string_view infer(wendle_core::markdown::properties::Value const& value);

/// YYYY-MM-DD with month 1 to 12 and day 1 to 31 and nothing else; the
/// calendar is not consulted.
bool is_date(std::string_view text);

/// A date, a "T" or a space, then HH:MM (ranges not checked); whatever
/// follows the minutes is not looked at.
bool is_datetime(std::string_view text);

/// Whether the text reads as a 64-bit floating-point number: one optional
/// sign, digits with an optional point, an optional exponent, or the words
/// inf, infinity and nan in any case; the whole text, no blanks.
bool parses_as_number(std::string_view text);

/// The type a property takes and the spec that decided it, if one did.
/// The id may borrow from the spec: copy it to keep it past the specs.
struct Resolved {
    std::string_view kind;
    PropertySpec const* spec = nullptr;
};

/// The first spec of the same name (ASCII case ignored, no trimming), else
/// the name's well-known type, else what the value suggests.
Resolved resolve(
    std::string_view name, wendle_core::markdown::properties::Value const& value, std::span<PropertySpec const> specs);

/// Reads the settings text: entries separated by commas, each a bare name or
/// "name:type", optionally followed by "=" and choices separated by "|".
/// Malformed entries fall back to the name's well-known type or "text";
/// empty names are dropped, and of two entries whose names are equal ignoring
/// ASCII case the first wins. Never fails.
std::vector<PropertySpec> parse_specs(std::string_view text);

/// The properties declared on behalf of plugins, with who declared each.
class PropertyRegistry {
public:
    /// Declares `spec` for `owner`: a spec of the same name (ASCII case
    /// ignored) is replaced in place, else it is added at the end. The
    /// revision grows with every call, changed or not.
    void register_(std::string owner, PropertySpec spec);

    std::vector<PropertySpec> const& specs() const { return m_specs; }
    std::vector<std::string> const& owners() const { return m_owners; }
    std::uint64_t revision() const { return m_revision; }
    /// The specs grouped by owner, owners in order of first appearance.
    std::vector<std::pair<std::string, std::vector<PropertySpec const*>>> by_owner() const;

private:
    std::vector<PropertySpec> m_specs;
    std::vector<std::string> m_owners;
    std::uint64_t m_revision = 0;
};

/// The specs in force: the user's in order, then each of the registry's
/// whose name none of the user's has (ASCII case ignored), in registry order.
std::vector<PropertySpec> in_force(std::vector<PropertySpec> const& user, PropertyRegistry const& registry);

/// The text parse_specs reads: "name:kind" (with "=" and the choices joined
/// by "|" when there are any), entries joined by ", ".
std::string format_specs(std::vector<PropertySpec> const& specs);

} // namespace wendle_ui::schema
