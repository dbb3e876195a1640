#include "wendle_plugin/manifest/record.hpp"

namespace wendle_plugin::manifest::reading {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

wendle_shared::Error wrong_type(toml::Node const& node, std::string_view expected)
{
    return { ErrorKind::InvalidData, "invalid type: " + toml::describe(node) + ", expected " + std::string(expected) };
}

wendle_shared::Error unknown_field(std::string_view key, std::span<std::string_view const> accepted)
{
    std::string listed;
    for (std::string_view name : accepted) {
        listed += listed.empty() ? "`" : ", `";
        listed += name;
        listed += '`';
    }
    return { ErrorKind::InvalidData, "unknown field `" + std::string(key) + "`, expected one of " + listed };
}

wendle_shared::Error missing_field(std::string_view key)
{
    return { ErrorKind::InvalidData, "missing field `" + std::string(key) + "`" };
}

Result<void> read_as(toml::Node const& node, std::string& out)
{
    std::string const* text = node.as_string();
    if (!text)
        return fail(wrong_type(node, "a string"));
    out = *text;
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, std::optional<std::string>& out)
{
    std::string text;
    WENDLE_TRY(read_as(node, text));
    out = std::move(text);
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, bool& out)
{
    bool const* flag = node.as_boolean();
    if (!flag)
        return fail(wrong_type(node, "a boolean"));
    out = *flag;
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, std::vector<std::string>& out)
{
    toml::Array const* entries = node.as_array();
    if (!entries)
        return fail(wrong_type(node, "a sequence"));
    out.clear();
    for (toml::Node const& entry : *entries) {
        std::string text;
        WENDLE_TRY(read_as(entry, text));
        out.push_back(std::move(text));
    }
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, std::map<std::string, std::string>& out)
{
    toml::Table const* table = node.as_table();
    if (!table)
        return fail(wrong_type(node, "a map"));
    out.clear();
    for (auto const& [key, value] : *table) {
        std::string text;
        WENDLE_TRY(read_as(value, text));
        out.emplace_hint(out.end(), key, std::move(text));
    }
    return wendle_shared::ok();
}

Result<void> read_table_as(toml::Node const& node, store::Value::Table& out, std::string_view record)
{
    if (!node.as_table())
        return fail(wrong_type(node, record));
    out = std::get<store::Value::Table>(store::Value::deserialize(node).value);
    return wendle_shared::ok();
}

} // namespace wendle_plugin::manifest::reading
