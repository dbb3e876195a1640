#pragma once
// One strict reader for every record of plugin.toml: a record is declared
// once as its list of fields, each a key, whether it is required, and the
// member it fills. Keys are visited in the table's byte order, so of several
// faults the one whose key sorts first is reported; a refused key lists the
// accepted ones in declaration order; a missing required key is reported
// only once every given key has read. Values are never converted from one
// kind to another. Included only by the manifest's own sources.

#include "wendle_plugin/store.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_shared/result.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_plugin::manifest::reading {

using wendle_shared::Result;

/// "invalid type: {what was found}, expected {expected}".
wendle_shared::Error wrong_type(toml::Node const& node, std::string_view expected);

enum class Need { Required, Optional };

template<typename R> struct Field {
    std::string_view key;
    Need need;
    Result<void> (*read)(toml::Node const&, R&);
};

/// What a record type is called in messages ("struct OpensSpec") and its
/// fields in declaration order; specialised beside each record's declaration.
template<typename R> struct Record;

Result<void> read_as(toml::Node const& node, std::string& out);
Result<void> read_as(toml::Node const& node, std::optional<std::string>& out);
Result<void> read_as(toml::Node const& node, bool& out);
Result<void> read_as(toml::Node const& node, std::vector<std::string>& out);
Result<void> read_as(toml::Node const& node, std::map<std::string, std::string>& out);
/// An integer or a float, as a float.
Result<void> read_as(toml::Node const& node, double& out);
/// An integer from 0 up.
Result<void> read_as(toml::Node const& node, std::uint64_t& out);
/// Any value, as the plugin value it stands for.
Result<void> read_as(toml::Node const& node, store::Value& out);
/// An array of at least two strings, the first two taken.
Result<void> read_as(toml::Node const& node, std::pair<std::string, std::string>& out);

/// The unknown-key refusal: "unknown field `{key}`, expected one of `a`, `b`".
wendle_shared::Error unknown_field(std::string_view key, std::span<std::string_view const> accepted);
wendle_shared::Error missing_field(std::string_view key);

template<typename R> Result<void> read_record(toml::Table const& table, R& record)
{
    auto const& fields = Record<R>::FIELDS;
    std::array<bool, std::tuple_size_v<std::decay_t<decltype(fields)>>> given {};
    for (auto const& [key, value] : table) {
        std::size_t i = 0;
        while (i < fields.size() && fields[i].key != key)
            ++i;
        if (i == fields.size()) {
            std::array<std::string_view, std::tuple_size_v<std::decay_t<decltype(fields)>>> accepted {};
            for (std::size_t j = 0; j < fields.size(); ++j)
                accepted[j] = fields[j].key;
            return wendle_shared::fail(unknown_field(key, accepted));
        }
        WENDLE_TRY(fields[i].read(value, record));
        given[i] = true;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].need == Need::Required && !given[i])
            return wendle_shared::fail(missing_field(fields[i].key));
    }
    return wendle_shared::ok();
}

/// A record from a table value; any other kind is refused naming the record.
template<typename R> Result<void> read_as(toml::Node const& node, R& record)
{
    if (Result<void> special = Record<R>::read_other(node, record); !special || Record<R>::took_other(node))
        return special;
    toml::Table const* table = node.as_table();
    if (!table)
        return wendle_shared::fail(wrong_type(node, Record<R>::NAME));
    return read_record(*table, record);
}

/// A list of records: [[sections]] or an array of inline tables.
template<typename R> Result<void> read_as(toml::Node const& node, std::vector<R>& out)
{
    toml::Array const* entries = node.as_array();
    if (!entries)
        return wendle_shared::fail(wrong_type(node, "a sequence"));
    for (toml::Node const& entry : *entries) {
        R record {};
        WENDLE_TRY(read_as(entry, record));
        out.push_back(std::move(record));
    }
    return wendle_shared::ok();
}

/// Records read from tables alone take nothing else.
struct TablesOnly {
    template<typename R> static Result<void> read_other(toml::Node const&, R&) { return wendle_shared::ok(); }
    static bool took_other(toml::Node const&) { return false; }
};

/// Records that may also be written as an array of their values in field
/// order: the required fields first and never left off, later ones may be,
/// and values beyond the last field are ignored.
struct ByPosition {
    static bool took_other(toml::Node const& node) { return node.as_array() != nullptr; }
    template<typename R> static Result<void> read_other(toml::Node const& node, R& record)
    {
        toml::Array const* items = node.as_array();
        if (!items)
            return wendle_shared::ok();
        auto const& fields = Record<R>::FIELDS;
        std::size_t const required = static_cast<std::size_t>(std::count_if(
            fields.begin(), fields.end(), [](auto const& field) { return field.need == Need::Required; }));
        if (items->size() < required) {
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
                "invalid length " + std::to_string(items->size()) + ", expected " + std::string(Record<R>::NAME)
                    + " with " + std::to_string(fields.size()) + " elements");
        }
        for (std::size_t i = 0; i < items->size() && i < fields.size(); ++i)
            WENDLE_TRY(fields[i].read((*items)[i], record));
        return wendle_shared::ok();
    }
};

/// A key that may be left out reads like the value it holds when given.
template<typename T> Result<void> read_as(toml::Node const& node, std::optional<T>& out)
{
    T value {};
    WENDLE_TRY(read_as(node, value));
    out = std::move(value);
    return wendle_shared::ok();
}

/// Reads the member `M` of its record.
template<auto M> struct Member;
template<typename R, typename T, T R::*M> struct Member<M> {
    using RecordType = R;
    static Result<void> read(toml::Node const& node, R& record) { return read_as(node, record.*M); }
};

template<auto M> constexpr Field<typename Member<M>::RecordType> field(std::string_view key, Need need = Need::Optional)
{
    return { key, need, &Member<M>::read };
}

} // namespace wendle_plugin::manifest::reading
