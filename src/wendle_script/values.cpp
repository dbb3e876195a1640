#include "wendle_script/values.hpp"

#include "rune/heap.hpp"
#include "rune/native.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_script::values {

rune::Result<rune::Value, std::string> to_rune_at(wendle_plugin::store::Value const& value, std::size_t depth)
{
    using wendle_plugin::store::Value;
    if (depth > DEPTH_LIMIT)
        return rune::fail(
            fmt::format("it nests more than {} deep: lists and objects go at most {} deep", DEPTH_LIMIT, DEPTH_LIMIT));
    auto made = [](rune::Result<rune::Value, rune::VmError> result) -> rune::Result<rune::Value, std::string> {
        if (!result)
            return rune::fail(result.error().describe());
        return std::move(*result);
    };
    return std::visit(
        [&](auto const& held) -> rune::Result<rune::Value, std::string> {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return rune::Value::boolean(held);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return rune::Value::integer(held);
            } else if constexpr (std::is_same_v<T, double>) {
                return rune::Value::real(held);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return made(rune::Value::string(held));
            } else if constexpr (std::is_same_v<T, Value::List>) {
                std::vector<rune::Value> items;
                items.reserve(held.size());
                for (Value const& item : held) {
                    auto converted = to_rune_at(item, depth + 1);
                    if (!converted)
                        return converted;
                    items.push_back(std::move(*converted));
                }
                return made(rune::Value::vec(items));
            } else {
                std::vector<std::pair<std::string_view, rune::Value>> entries;
                entries.reserve(held.size());
                for (auto const& [key, item] : held) {
                    auto converted = to_rune_at(item, depth + 1);
                    if (!converted)
                        return converted;
                    entries.emplace_back(key, std::move(*converted));
                }
                return made(rune::Value::object(entries));
            }
        },
        value.value);
}

} // namespace wendle_script::values

namespace wendle_script::values {

namespace {

    using wendle_plugin::store::Value;

    std::string lossy_text(std::string_view bytes)
    {
        if (wendle_shared::utf8::is_valid(bytes))
            return std::string(bytes);
        std::string text;
        for (std::size_t at = 0; at < bytes.size();) {
            wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(bytes, at);
            wendle_shared::utf8::append(text, d.code_point);
            at += d.length;
        }
        return text;
    }

    std::string too_deep()
    {
        return fmt::format(
            "it nests more than {} deep: lists and objects go at most {} deep", DEPTH_LIMIT, DEPTH_LIMIT);
    }

    std::string cant_keep(rune::Value const& value)
    {
        if (value.is_unit())
            return "nothing can't be kept: something gave no value. A function that ends in a statement "
                   "(with a ; after it) gives nothing; leave the ; off the value it should give";
        return fmt::format(
            "a {} can't be kept: only true or false, numbers, text, and lists and objects of those", value.type_name());
    }

    /// The id of a name value, for the name types a script is handed.
    template<typename... T> std::optional<std::string> name_id(rune::Value const& value)
    {
        std::optional<std::uint64_t> const hash = value.native_type_hash();
        if (!hash)
            return std::nullopt;
        std::optional<std::string> out;
        (
            [&] {
                if (out || *hash != T::type().hash.value)
                    return;
                if (auto held = value.borrow_ref<T>(T::type()))
                    out = std::string(T::name(**held));
            }(),
            ...);
        return out;
    }

    void json_string(std::string& out, std::string_view text)
    {
        out += '"';
        for (char const c : text) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                else
                    out += c;
            }
        }
        out += '"';
    }

    rune::Result<void, std::string> json_into(std::string& out, Value const& value, std::size_t depth)
    {
        if (depth > DEPTH_LIMIT)
            return rune::fail(too_deep());
        return std::visit(
            [&](auto const& held) -> rune::Result<void, std::string> {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, bool>) {
                    out += held ? "true" : "false";
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    out += fmt::format("{}", held);
                } else if constexpr (std::is_same_v<T, double>) {
                    if (!std::isfinite(held))
                        return rune::fail(fmt::format("{} can't be written as JSON", held));
                    out += fmt::format("{}", held);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    json_string(out, held);
                } else if constexpr (std::is_same_v<T, Value::List>) {
                    out += '[';
                    for (std::size_t i = 0; i < held.size(); ++i) {
                        if (i > 0)
                            out += ',';
                        if (auto r = json_into(out, held[i], depth + 1); !r)
                            return r;
                    }
                    out += ']';
                } else {
                    out += '{';
                    bool first = true;
                    for (auto const& [key, item] : held) {
                        if (!std::exchange(first, false))
                            out += ',';
                        json_string(out, key);
                        out += ':';
                        if (auto r = json_into(out, item, depth + 1); !r)
                            return r;
                    }
                    out += '}';
                }
                return {};
            },
            value.value);
    }

    /// The place a key was typed, as the handler reads it.
    std::string key_place(wendle_plugin::events::KeySource const& source)
    {
        if (source.kind == wendle_plugin::events::SourceKind::Plugin)
            return source.place;
        return std::string(wendle_plugin::events::wire_name(source.kind));
    }

    void add_which(Value::Table& table, std::optional<wendle_plugin::events::Which> const& which)
    {
        if (!which)
            return;
        table["key"] = which->key;
        table["shift"] = which->shift;
        table["ctrl"] = which->ctrl;
        table["alt"] = which->alt;
        table["command"] = which->command;
        table["taken"] = which->taken;
    }

    /// The event's own keys, before they become script values.
    Value::Table event_table(wendle_plugin::events::Event const& event, std::optional<std::string> const& vault)
    {
        namespace ev = wendle_plugin::events;
        Value::Table table;
        table["name"] = std::string(event.name());
        auto const rel = [&](std::filesystem::path const& path) { return relative(path, vault); };
        std::visit(
            [&](auto const& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, ev::SecondInstance>) {
                    Value::List args;
                    for (std::string const& arg : held.args)
                        args.emplace_back(lossy_text(arg));
                    table["args"] = std::move(args);
                    table["cwd"] = lossy_text(held.cwd.string());
                } else if constexpr (std::is_same_v<T, ev::VaultOpened>) {
                    // The folder's own name: a path ending in a separator
                    // still names its last folder; the root names none.
                    std::filesystem::path folder = held.path.lexically_normal();
                    if (!folder.has_filename() && folder != folder.root_path())
                        folder = folder.parent_path();
                    table["name_of_vault"] = lossy_text(folder.filename().string());
                } else if constexpr (std::is_same_v<T, ev::NoteRenamed>) {
                    table["from"] = rel(held.from);
                    table["to"] = rel(held.to);
                } else if constexpr (std::is_same_v<T, ev::ThemeChanged>) {
                    table["id"] = held.id;
                    table["dark"] = held.dark;
                } else if constexpr (std::is_same_v<T, ev::CommandRan>) {
                    table["id"] = held.id;
                } else if constexpr (std::is_same_v<T, ev::SidebarItem>) {
                    table["section"] = held.section;
                    table["item"] = held.item;
                } else if constexpr (std::is_same_v<T, ev::KeyDown>) {
                    table["repeat"] = held.repeat;
                    table["place"] = key_place(held.source);
                    add_which(table, held.which);
                } else if constexpr (std::is_same_v<T, ev::KeyUp>) {
                    table["place"] = key_place(held.source);
                    add_which(table, held.which);
                } else if constexpr (std::is_same_v<T, ev::HiddenChanged>) {
                    table["path"] = rel(held.path);
                    table["hidden"] = held.hidden;
                } else if constexpr (std::is_same_v<T, ev::ZoneChanged>) {
                    table["zone"] = held.zone;
                } else if constexpr (std::is_same_v<T, ev::SoundWants>) {
                    table["id"] = static_cast<std::int64_t>(held.sound);
                    table["ms"] = static_cast<std::int64_t>(held.ms);
                } else if constexpr (std::is_same_v<T, ev::SoundEnded>) {
                    table["id"] = static_cast<std::int64_t>(held.sound);
                } else if constexpr (requires { held.path; }) {
                    table["path"] = rel(held.path);
                }
            },
            event.value);
        return table;
    }

    /// A name value as the interpreter holds it: charged like any other.
    template<typename T> rune::Result<rune::Value, std::string> name_value(T value)
    {
        rune::NativeCall const cx({});
        auto made = cx.make_native(T::type(), value);
        if (!made)
            return rune::fail(made.error().describe());
        return std::move(*made);
    }

} // namespace

rune::Result<Value, std::string> from_rune_at(rune::Value const& value, std::size_t depth)
{
    if (depth > DEPTH_LIMIT)
        return rune::fail(too_deep());
    if (auto b = value.as_bool())
        return Value(*b);
    if (auto i = value.as_i64())
        return Value(*i);
    if (auto u = value.as_u64()) {
        if (*u > static_cast<std::uint64_t>(INT64_MAX))
            return rune::fail(fmt::format("{} is too large to keep: numbers are kept up to {}", *u, INT64_MAX));
        return Value(static_cast<std::int64_t>(*u));
    }
    if (auto f = value.as_f64())
        return Value(*f);
    switch (value.kind()) {
    case rune::Kind::String: {
        auto text = value.string_view();
        if (!text)
            return rune::fail(text.error().describe());
        return Value(std::string(**text));
    }
    case rune::Kind::Vec: {
        auto items = value.vec_items();
        if (!items)
            return rune::fail(items.error().describe());
        Value::List list;
        list.reserve(items->operator*().size());
        for (rune::Value const& item : **items) {
            auto kept = from_rune_at(item, depth + 1);
            if (!kept)
                return kept;
            list.push_back(std::move(*kept));
        }
        return Value(std::move(list));
    }
    case rune::Kind::Object: {
        auto entries = value.object_entries();
        if (!entries)
            return rune::fail(entries.error().describe());
        Value::Table table;
        for (rune::heap::Entry const& entry : **entries) {
            auto kept = from_rune_at(entry.value, depth + 1);
            if (!kept)
                return kept;
            table.insert_or_assign(std::string(entry.key_view()), std::move(*kept));
        }
        return Value(std::move(table));
    }
    default:
        break;
    }
    if (auto id = name_id<names::EventName, names::KeySourceName, names::KeyName>(value))
        return Value(std::move(*id));
    return rune::fail(cant_keep(value));
}

rune::Result<std::string, std::string> to_json_at(Value const& value, std::size_t depth)
{
    std::string out;
    if (auto r = json_into(out, value, depth); !r)
        return rune::fail(std::move(r).error());
    return out;
}

std::string relative(std::filesystem::path const& path, std::optional<std::string> const& folder)
{
    if (folder) {
        std::filesystem::path const base(*folder);
        auto p = path.begin();
        auto b = base.begin();
        for (; b != base.end() && p != path.end(); ++b, ++p) {
            // A folder written with a closing separator has an empty last part.
            if (b->empty() && std::next(b) == base.end())
                break;
            if (*b != *p)
                break;
        }
        bool const inside = b == base.end() || (b->empty() && std::next(b) == base.end());
        if (inside && p != path.end()) {
            std::string out;
            for (; p != path.end(); ++p) {
                if (p->empty())
                    continue;
                if (!out.empty())
                    out += '/';
                out += lossy_text(p->string());
            }
            if (!out.empty())
                return out;
        }
    }
    return lossy_text(path.string());
}

rune::Result<rune::Value, std::string> event(
    wendle_plugin::events::Event const& event, std::optional<std::string> const& vault)
{
    namespace ev = wendle_plugin::events;
    Value::Table table = event_table(event, vault);
    std::vector<std::pair<std::string_view, rune::Value>> entries;
    entries.reserve(table.size() + 3);
    for (auto const& [key, item] : table) {
        auto converted = to_rune_at(item, 1);
        if (!converted)
            return converted;
        entries.emplace_back(key, std::move(*converted));
    }
    if (!event.is_lifecycle()) {
        if (std::optional<names::EventName> const kind = names::EventName::of(event.name())) {
            auto made = name_value(*kind);
            if (!made)
                return made;
            entries.emplace_back("kind", std::move(*made));
        }
    }
    auto const* down = event.as<ev::KeyDown>();
    auto const* up = event.as<ev::KeyUp>();
    if (down || up) {
        ev::KeySource const& source = down ? down->source : up->source;
        std::optional<ev::Which> const& which = down ? down->which : up->which;
        auto made = name_value(names::KeySourceName::of(source.kind));
        if (!made)
            return made;
        entries.emplace_back("source", std::move(*made));
        if (which) {
            if (std::optional<names::KeyName> const key = names::KeyName::of(which->key)) {
                auto named = name_value(*key);
                if (!named)
                    return named;
                entries.emplace_back("which", std::move(*named));
            }
        }
    }
    auto object = rune::Value::object(entries);
    if (!object)
        return rune::fail(object.error().describe());
    return std::move(*object);
}

} // namespace wendle_script::values
