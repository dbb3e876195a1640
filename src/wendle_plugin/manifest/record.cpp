/*
 * Holds the readers for plain values at the leaves of a manifest and the wording of its refusals.
 * The reader generated for each field calls read_as, and the member's type picks the overload;
 * each one checks the node's kind, then copies the value out or returns an error. Lists, maps and
 * pairs of strings pass their entries to the string reader, so an error describes the bad entry
 * and not the list around it.
 */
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
        // An empty list marks the first name, so the comma goes only between names; a record with
        // one key gives "expected one of `hosts`".
        listed += listed.empty() ? "`" : ", `";
        listed += name;
        listed += '`';
    }
    return { ErrorKind::InvalidData, "unknown field `" + std::string(key) + "`, expected one of " + listed };
}

// Names the key but not its record, so a missing name reads the same for an icon as for the whole
// manifest.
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

// Reads into a local first, so out keeps its old value on failure. An empty string still counts as
// given.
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
        // Returning here leaves the entries read so far in out: ["a", 3] fails with "a" already
        // stored.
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
        // The end hint makes each insert cheap when keys arrive in sorted order; a wrong hint
        // would cost time, not correctness.
        out.emplace_hint(out.end(), key, std::move(text));
    }
    return wendle_shared::ok();
}

// Whole numbers above 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
Result<void> read_as(toml::Node const& node, double& out)
{
    if (auto const* whole = std::get_if<std::int64_t>(&node.value))
        out = static_cast<double>(*whole);
    else if (auto const* large = std::get_if<std::uint64_t>(&node.value))
        out = static_cast<double>(*large);
    else if (auto const* real = std::get_if<double>(&node.value))
        out = *real;
    else
        return fail(wrong_type(node, "f64"));
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, std::uint64_t& out)
{
    if (auto const* large = std::get_if<std::uint64_t>(&node.value)) {
        out = *large;
    } else if (auto const* whole = std::get_if<std::int64_t>(&node.value)) {
        // Must come before the cast, which would turn -1 into 18446744073709551615. The kind is
        // right and only the value is not, hence "invalid value"; 3.0 is refused below as a wrong
        // type.
        if (*whole < 0)
            return fail(ErrorKind::InvalidData, "invalid value: " + toml::describe(node) + ", expected u64");
        out = static_cast<std::uint64_t>(*whole);
    } else {
        return fail(wrong_type(node, "u64"));
    }
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, store::Value& out)
{
    out = store::Value::deserialize(node);
    return wendle_shared::ok();
}

Result<void> read_as(toml::Node const& node, std::pair<std::string, std::string>& out)
{
    toml::Array const* items = node.as_array();
    if (!items)
        return fail(wrong_type(node, "a tuple of size 2"));
    // Guards the two index reads below. Items after the second are ignored.
    if (items->size() < 2) {
        return fail(
            ErrorKind::InvalidData, "invalid length " + std::to_string(items->size()) + ", expected a tuple of size 2");
    }
    WENDLE_TRY(read_as((*items)[0], out.first));
    WENDLE_TRY(read_as((*items)[1], out.second));
    return wendle_shared::ok();
}

} // namespace wendle_plugin::manifest::reading
