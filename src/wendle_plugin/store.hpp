#pragma once

// The plain values that pass between the application and plugin scripts.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace wendle_plugin::store {

/// A boolean, an integer, a float, a text, a list, or a table whose text
/// keys are kept in sorted order. An empty table stands for no value.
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

    /// The value under `key` of a table; none for anything else or a key it lacks.
    Value const* at(std::string const& key) const
    {
        auto const* table = std::get_if<Table>(&value);
        if (!table)
            return nullptr;
        auto const found = table->find(key);
        return found == table->end() ? nullptr : &found->second;
    }

    friend bool operator==(Value const&, Value const&) = default;
};

} // namespace wendle_plugin::store
