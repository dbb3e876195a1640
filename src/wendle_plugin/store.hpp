#pragma once
// The plain values that pass between the application and plugin scripts,
// and a plugin's store: the data its scripts keep between runs and the
// values of its settings, in "{config}/plugin-data/{id}/store.toml".

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_plugin::toml {
struct Node;
}

namespace wendle_plugin::settings {
struct SettingSpec;
}

namespace wendle_plugin::store {

/// A boolean, an integer, a float, a text, a list, or a table whose text
/// keys are kept in byte order. A value owns all it holds, so a copy is deep.
/// The default value is the empty table, which stands for no value.
struct Value {
    using List = std::vector<Value>;
    using Table = std::map<std::string, Value>;
    std::variant<bool, std::int64_t, double, std::string, List, Table> value = Table {};

    Value() = default;
    Value(bool b)
        : value(b)
    {
    }
    Value(std::int64_t n)
        : value(n)
    {
    }
    Value(double x)
        : value(x)
    {
    }
    Value(std::string text)
        : value(std::move(text))
    {
    }
    Value(char const* text)
        : value(std::string(text))
    {
    }
    Value(List list)
        : value(std::move(list))
    {
    }
    Value(Table table)
        : value(std::move(table))
    {
    }

    // A value read from outside can be nested a million deep, and the
    // compiler's copy and destructor would go down it on the thread's own
    // stack; these walk it with a stack of their own once it nests at all.
    Value(Value const& other);
    Value(Value&& other) noexcept = default;
    Value& operator=(Value const& other);
    /// `other` may lie inside this value.
    Value& operator=(Value&& other) noexcept;
    ~Value();

    /// The value of a TOML value: an integer from 2^63 up becomes the
    /// nearest float, a date or time the one-entry table
    /// {"$__toml_private_datetime" = its text}; every other kind keeps its own.
    static Value deserialize(toml::Node const& node);

    /// The value under `key` of a table; none for anything else or a key it lacks.
    Value const* at(std::string const& key) const
    {
        auto const* table = std::get_if<Table>(&value);
        if (!table)
            return nullptr;
        auto const found = table->find(key);
        return found == table->end() ? nullptr : &found->second;
    }

    /// The text of a text value, borrowed; none for every other kind.
    std::optional<std::string_view> as_str() const
    {
        if (auto const* text = std::get_if<std::string>(&value))
            return *text;
        return std::nullopt;
    }

    /// Same kind and equal contents; floats compare as IEEE numbers, so a
    /// NaN differs from itself and 0.0 equals -0.0, and 1 differs from 1.0.
    friend bool operator==(Value const&, Value const&) = default;
};

/// The key under which a TOML date or time is kept as a value.
inline constexpr std::string_view DATE_TIME_KEY = "$__toml_private_datetime";

/// The value written inline, as inside an array: lists as arrays, tables as
/// inline tables, at any depth.
void append_inline(std::string& out, Value const& value);

/// The entries of a table section headed `[{path}]` (already spelled as a
/// TOML key path): its plain entries as lines, then each table as a section
/// `[{path}.{key}]` and each non-empty list of tables as `[[{path}.{key}]]`
/// sections, in key order. The header itself is the caller's; an empty path
/// writes a whole document, its sections headed `[{key}]`.
void append_section(std::string& out, std::string const& path, Value::Table const& table);

/// The largest store file a data key may be set in, in bytes.
inline constexpr std::size_t MAX_STORE_BYTES = 1024 * 1024;

struct Store {
    /// Each setting's stored value under its key, in the form its check gave.
    Value::Table settings;
    /// What the plugin's scripts keep.
    Value::Table data;
    /// The plugin's version when the application last started it.
    std::string version;
    /// Names of the plugin's secrets in the keychain; never their values.
    std::set<std::string> secrets;

    /// The store of a file's text: an empty text is the empty store. Fails
    /// (InvalidData) with the reader's message alone when the text isn't
    /// TOML, or gives `settings` or `data` something other than a table,
    /// `version` something other than a string, or `secrets` something other
    /// than an array of strings. Other top-level keys are dropped.
    static wendle_shared::Result<Store> parse(std::string_view text);

    /// The file's text, the same bytes `save` writes and `set` measures:
    /// `version` and `secrets`, then [settings] and [data] with their sections.
    std::string to_text() const;

    /// The store at `path`; a missing file is the empty store.
    static wendle_shared::Result<Store> load(std::filesystem::path const& path);

    /// Replaces the file at `path` whole, making its folder first.
    wendle_shared::Result<void> save(std::filesystem::path const& path) const;

    /// Sets a data entry. Refuses a key that isn't 1 to 128 of A-Z, a-z,
    /// 0-9, "_", "-" and "." (InvalidInput), and a value that would make the
    /// file longer than 1 MiB (StorageFull); a refused set leaves the store
    /// exactly as it was.
    wendle_shared::Result<void> set(std::string key, Value value);

    /// The stored value of the setting as its check gives it, else its
    /// default; a refused stored value stays in the store.
    Value setting(settings::SettingSpec const& spec) const;

    /// Sets the setting of the first spec with this key to what its check
    /// makes of `value`. Refuses a key no spec has (NotFound), a secret text
    /// setting (PermissionDenied) and a value the check refuses (InvalidInput,
    /// with the check's text); `settings` is then unchanged. No size limit.
    wendle_shared::Result<void> set_setting(
        std::span<settings::SettingSpec const> specs, std::string_view key, Value value);

    bool operator==(Store const&) const = default;
};

/// Reads the store at `path`, lets `change` alter it and writes it back, all
/// while holding a lock that every `modify` of the same path in this process
/// takes, so that the script host and the settings page never write over
/// each other's change. Nothing is written when reading or `change` fails.
/// The store as written.
wendle_shared::Result<Store> modify(
    std::filesystem::path const& path, std::function<wendle_shared::Result<void>(Store&)> const& change);

} // namespace wendle_plugin::store
