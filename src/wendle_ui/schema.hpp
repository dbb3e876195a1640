#pragma once

// Declared note properties: a name with the type its values take, as the
// settings keep the user's declarations in one line of text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
