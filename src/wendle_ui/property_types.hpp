#pragma once

// Property types: how values of one kind start, whether the application
// fills them by itself, and how they are named and shown. The fourteen
// built-in types are one implementation of the interface; the registry
// keeps the types in force in registration order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/schema.hpp"

namespace wendle_ui::property_types {

/// When the application writes a value of the type by itself.
enum class Fill : std::uint8_t {
    None = 0,
    /// When it makes the note.
    OnCreate = 1,
    /// On every save.
    OnSave = 2,
};

/// One kind of property value.
class PropertyType {
public:
    virtual ~PropertyType() = default;
    virtual std::string_view id() const = 0;
    virtual std::string_view label() const = 0;
    virtual icons::Icon icon() const = 0;
    virtual bool is_list() const = 0;
    virtual std::string_view group() const = 0;
    /// The value a new property of the type starts with; `pattern` is the
    /// user's timestamp pattern.
    virtual wendle_core::markdown::properties::Value empty(
        schema::PropertySpec const* spec, std::string_view pattern) const = 0;
    virtual Fill fill() const = 0;
    /// The text the application writes now; none for types it never fills.
    virtual std::optional<std::string> fill_value(std::string_view pattern) const = 0;
};

/// The built-in types, in the order the registry lists them.
enum class Builtin : std::uint8_t {
    Text,
    Number,
    Checkbox,
    Date,
    DateTime,
    List,
    Tags,
    Link,
    Url,
    Color,
    Icon,
    Choice,
    Created,
    Updated,
};

inline constexpr std::size_t BUILTIN_COUNT = 14;

/// A built-in type as a `PropertyType`. Times are taken from `now` when
/// given (tests), else from the system clock.
class BuiltinType final : public PropertyType {
public:
    explicit BuiltinType(Builtin which, std::optional<std::uint64_t> now = std::nullopt)
        : m_which(which)
        , m_now(now)
    {
    }
    Builtin which() const { return m_which; }
    std::string_view id() const override;
    std::string_view label() const override;
    icons::Icon icon() const override;
    bool is_list() const override;
    std::string_view group() const override;
    wendle_core::markdown::properties::Value empty(
        schema::PropertySpec const* spec, std::string_view pattern) const override;
    Fill fill() const override;
    std::optional<std::string> fill_value(std::string_view pattern) const override;

private:
    std::string now_text(std::string_view pattern) const;

    Builtin m_which;
    std::optional<std::uint64_t> m_now;
};

/// The types in force. The default holds the fourteen built-ins, owned by
/// nobody.
class PropertyTypes {
public:
    PropertyTypes();
    /// Only `types`; for tests that want their own set.
    explicit PropertyTypes(std::vector<std::unique_ptr<PropertyType>> types);

    /// Adds a type at the end; `owner` is who contributed it.
    void add(std::unique_ptr<PropertyType> type, std::optional<std::string> owner);

    std::vector<PropertyType const*> all() const;
    std::size_t size() const { return m_types.size(); }
    PropertyType const& at(std::size_t index) const { return *m_types[index]; }
    /// The first type with the id; none when no type has it.
    PropertyType const* find(std::string_view id) const;
    /// The distinct owners in order of first appearance.
    std::vector<std::string> owners() const;
    /// (id, label) of every type in registration order, for the settings page.
    std::vector<std::pair<std::string, std::string>> choices() const;

private:
    std::vector<std::unique_ptr<PropertyType>> m_types;
    std::vector<std::optional<std::string>> m_owners;
};

} // namespace wendle_ui::property_types
