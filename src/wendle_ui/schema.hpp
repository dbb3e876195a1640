#pragma once

// Declared note properties: a name with the type its values take, as the
// settings keep the user's declarations in one line of text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// Reads the settings text: entries separated by commas, each a bare name or
/// "name:type", optionally followed by "=" and choices separated by "|".
/// Malformed entries fall back to the name's well-known type or "text";
/// empty names are dropped, and of two entries whose names are equal ignoring
/// ASCII case the first wins. Never fails.
std::vector<PropertySpec> parse_specs(std::string_view text);

/// The text parse_specs reads: "name:kind" (with "=" and the choices joined
/// by "|" when there are any), entries joined by ", ".
std::string format_specs(std::vector<PropertySpec> const& specs);

} // namespace wendle_ui::schema
