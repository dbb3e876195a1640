/*
 * Carries plain data between plugin scripts, the store and JSON, and turns application events into
 * the objects a script's handler reads. Store values are the middle form: `event` first builds a
 * store table, then converts its items with `to_rune_at` and adds typed names that a store value
 * can't hold. The recursive converters take the depth of the value in hand, add one for each
 * container they enter and refuse whatever lies below `DEPTH_LIMIT`. The first failure ends the
 * whole conversion and travels up as text. `json_to_value` walks with its own stack instead, has
 * no depth limit and can't report a failure.
 */
#include "wendle_script/values.hpp"

#include "rune/heap.hpp"
#include "rune/native.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/name_of.hpp"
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

// Converts by visiting the held alternative and calling itself for the items of lists and tables.
// `depth` is where `value` itself sits: 0 for a value on its own, 1 for one that goes straight
// into an outer object, as `event` passes.
rune::Result<rune::Value, std::string> to_rune_at(wendle_plugin::store::Value const& value, std::size_t depth)
{
    using wendle_plugin::store::Value;
    // A value exactly at the limit still passes, so an outermost value at 0 may have `DEPTH_LIMIT`
    // levels below it. The test comes before any recursion, which bounds the use of the call
    // stack.
    if (depth > DEPTH_LIMIT)
        return rune::fail(
            fmt::format("it nests more than {} deep: lists and objects go at most {} deep", DEPTH_LIMIT, DEPTH_LIMIT));
    // Text, lists and objects are built by the runtime, which may refuse; its error becomes plain
    // text here. Booleans and numbers can't fail and skip this step.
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
                    // One item that can't be converted fails the whole list; no partial list
                    // reaches the script.
                    if (!converted)
                        return converted;
                    items.push_back(std::move(*converted));
                }
                return made(rune::Value::vec(items));
            } else {
                // The keys are views into the strings of `held`, which outlives the call that
                // builds the object, so no key is copied here.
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
    using Json = wendle_core::json::Value;

    // Does for `from_json_at` what the local `made` does in `to_rune_at`: keeps the value, or
    // replaces the runtime's error with its description.
    rune::Result<rune::Value, std::string> rune_made(rune::Result<rune::Value, rune::VmError> result)
    {
        if (!result)
            return rune::fail(result.error().describe());
        return std::move(*result);
    }

    // Text from the system, such as paths and arguments, may not be UTF-8. Valid bytes are copied
    // as they are; otherwise each decoded code point is written out again into new text.
    std::string lossy_text(std::string_view bytes)
    {
        if (wendle_shared::utf8::is_valid(bytes))
            return std::string(bytes);
        std::string text;
        for (std::size_t at = 0; at < bytes.size();) {
            wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(bytes, at);
            wendle_shared::utf8::append(text, d.code_point);
            // The step is the length `decode` reports, so the loop relies on that being at least
            // one byte even where the input is malformed.
            at += d.length;
        }
        return text;
    }

    std::string too_deep()
    {
        return fmt::format(
            "it nests more than {} deep: lists and objects go at most {} deep", DEPTH_LIMIT, DEPTH_LIMIT);
    }

    // Words the refusal for a value with no stored form. A missing value gets its own message,
    // because the usual cause is a stray semicolon in the script rather than a wrong type.
    std::string cant_keep(rune::Value const& value)
    {
        if (value.is_unit() || value.is_empty())
            return "nothing can't be kept: something gave no value. A function that ends in a statement "
                   "(with a ; after it) gives nothing; leave the ; off the value it should give";
        return fmt::format(
            "a {} can't be kept: only true or false, numbers, text, and lists and objects of those", value.type_name());
    }

    // The largest integer a store value can hold, 9,223,372,036,854,775,807, kept unsigned so that
    // comparing it with a `uint64_t` involves no change of sign.
    constexpr std::uint64_t LARGEST_SIGNED = static_cast<std::uint64_t>(INT64_MAX);

    /// The place a key was typed, as the handler reads it.
    std::string key_place(wendle_plugin::events::KeySource const& source)
    {
        // A key typed in a plugin's own field carries its place as text; for other kinds the
        // kind's wire name is the place.
        if (source.kind == wendle_plugin::events::SourceKind::Plugin)
            return source.place;
        return std::string(wendle_plugin::events::wire_name(source.kind));
    }

    // Adds the key and its modifiers directly to the event's table. Without a `which` none of the
    // six entries exist, so a handler finds them missing rather than empty or false.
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
        // Set for every event, so an event type that matches no branch below still gives a table
        // with its name.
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
                    // For "/vaults/work/" the normal form has no file name, so its parent
                    // "/vaults/work" is taken and the name is "work". For "/" the path stays as it
                    // is and the name is empty.
                    if (!folder.has_filename() && folder != folder.root_path())
                        folder = folder.parent_path();
                    // Only the folder's name is handed over, not its full path. This branch must
                    // stay ahead of the general `held.path` one, which would give the path.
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
                    // Store integers are signed, hence the casts here and below.
                    table["id"] = static_cast<std::int64_t>(held.sound);
                    table["ms"] = static_cast<std::int64_t>(held.ms);
                } else if constexpr (std::is_same_v<T, ev::SoundEnded>) {
                    table["id"] = static_cast<std::int64_t>(held.sound);
                } else if constexpr (requires { held.path; }) {
                    // Catches the remaining events that have a `path` and nothing else to add. It
                    // has to come last: `HiddenChanged` also has a `path` and would lose its
                    // `hidden` entry here.
                    table["path"] = rel(held.path);
                }
            },
            event.value);
        return table;
    }

    /// A name value as the interpreter holds it: charged like any other.
    template<typename T> rune::Result<rune::Value, std::string> name_value(T value)
    {
        // A call with no arguments, made only because `make_native` is reached through one.
        rune::NativeCall const cx({});
        auto made = cx.make_native(T::type(), value);
        if (!made)
            return rune::fail(made.error().describe());
        return std::move(*made);
    }

} // namespace

rune::Result<Value, std::string> from_rune_at(rune::Value const& value, std::size_t depth)
{
    // Deeper than the limit is refused before anything else is looked at,
    // which also ends a vector that holds itself.
    if (depth > DEPTH_LIMIT)
        return rune::fail(too_deep());
    // A name value is its id, before anything else is looked at: the
    // application reads "GET" and `Method::Get` alike.
    if (std::optional<std::string_view> id = names::name_of(value))
        return Value(std::string(*id));
    // The numeric reads go from signed to unsigned to real, so a whole number is kept as an
    // integer and not as a double.
    if (auto b = value.as_bool())
        return Value(*b);
    if (auto i = value.as_i64())
        return Value(*i);
    if (auto u = value.as_u64()) {
        // An unsigned number above the signed range is refused, not rounded:
        // 9,223,372,036,854,775,808 fails here, while the JSON readers below turn the same number
        // into a double.
        if (*u > LARGEST_SIGNED)
            return rune::fail(cant_keep(value));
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
        std::size_t position = 0;
        for (rune::Value const& item : **items) {
            // Counted before the item is converted, so messages number items from 1.
            ++position;
            auto kept = from_rune_at(item, depth + 1);
            // Each level puts its own place in front of the inner message. For an object whose
            // `tags` list has a function second, the text becomes "tags: item 2: a … can't be
            // kept: …".
            if (!kept)
                return rune::fail(fmt::format("item {}: {}", position, kept.error()));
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
                return rune::fail(fmt::format("{}: {}", entry.key_view(), kept.error()));
            table.insert_or_assign(std::string(entry.key_view()), std::move(*kept));
        }
        return Value(std::move(table));
    }
    default:
        break;
    }
    // Reached by whatever has no stored form, including a script's missing value; unlike JSON
    // null, it is a failure and not an absent entry.
    return rune::fail(cant_keep(value));
}

// Mirrors `to_rune_at` with JSON as the target. Nesting past the limit is its only failure;
// numbers JSON can't express are replaced instead.
rune::Result<Json, std::string> to_json_at(Value const& value, std::size_t depth)
{
    if (depth > DEPTH_LIMIT)
        return rune::fail(too_deep());
    return std::visit(
        [&](auto const& held) -> rune::Result<Json, std::string> {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return Json(held);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // nlohmann keeps an int64_t signed whatever its sign.
                if (held >= 0)
                    return Json(static_cast<std::uint64_t>(held));
                // Only negative integers stay signed. Zero and above were stored as unsigned, the
                // type nlohmann's parser also gives them, so built and parsed JSON agree.
                return Json(held);
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no notation for NaN or the infinities, so they become null and don't
                // come back as numbers.
                if (!std::isfinite(held))
                    return Json(nullptr);
                return Json(held);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Json(held);
            } else if constexpr (std::is_same_v<T, Value::List>) {
                Json out = Json::array();
                for (Value const& item : held) {
                    auto converted = to_json_at(item, depth + 1);
                    if (!converted)
                        return converted;
                    out.push_back(std::move(*converted));
                }
                return out;
            } else {
                Json out = Json::object();
                for (auto const& [key, item] : held) {
                    auto converted = to_json_at(item, depth + 1);
                    if (!converted)
                        return converted;
                    out.emplace(key, std::move(*converted));
                }
                return out;
            }
        },
        value.value);
}

// Reads JSON straight into script values without a store value between, so null and binary data
// survive here although `json_to_value` drops them.
rune::Result<rune::Value, std::string> from_json_at(Json const& json, std::size_t depth)
{
    if (depth > DEPTH_LIMIT)
        return rune::fail(too_deep());
    switch (json.type()) {
    // Null becomes the script's none wherever it stands, so [1, null, 2] keeps three items and
    // their positions.
    case Json::value_t::null:
    case Json::value_t::discarded:
        return rune::Value::none();
    case Json::value_t::boolean:
        return rune::Value::boolean(json.get<bool>());
    case Json::value_t::number_unsigned: {
        std::uint64_t const u = json.get<std::uint64_t>();
        // nlohmann gives non-negative whole numbers as unsigned. Those that fit become integers;
        // 9,223,372,036,854,775,808 is one too many and becomes a double, which may lose low
        // digits.
        if (u <= LARGEST_SIGNED)
            return rune::Value::integer(static_cast<std::int64_t>(u));
        return rune::Value::real(static_cast<double>(u));
    }
    case Json::value_t::number_integer:
        return rune::Value::integer(json.get<std::int64_t>());
    case Json::value_t::number_float:
        return rune::Value::real(json.get<double>());
    case Json::value_t::string:
        return rune_made(rune::Value::string(json.get_ref<std::string const&>()));
    case Json::value_t::binary:
        return rune_made(rune::Value::bytes(
            std::string_view(reinterpret_cast<char const*>(json.get_binary().data()), json.get_binary().size())));
    case Json::value_t::array: {
        std::vector<rune::Value> items;
        items.reserve(json.size());
        for (Json const& item : json) {
            auto converted = from_json_at(item, depth + 1);
            if (!converted)
                return converted;
            items.push_back(std::move(*converted));
        }
        return rune_made(rune::Value::vec(items));
    }
    case Json::value_t::object: {
        std::vector<std::pair<std::string_view, rune::Value>> entries;
        entries.reserve(json.size());
        // For an object, `key` refers to the string stored in `json`, so the views collected below
        // stay valid until the object is built.
        for (auto const& [key, item] : json.items()) {
            auto converted = from_json_at(item, depth + 1);
            if (!converted)
                return converted;
            entries.emplace_back(key, std::move(*converted));
        }
        return rune_made(rune::Value::object(entries));
    }
    }
    // Each JSON type returns in the switch; this gives the function an end for the compiler.
    return rune::Value::none();
}

namespace {

    // A scalar's plain value; containers are filled in by the caller.
    Value plain_of(Json const& json)
    {
        switch (json.type()) {
        case Json::value_t::boolean:
            return Value(json.get<bool>());
        case Json::value_t::number_unsigned: {
            std::uint64_t const u = json.get<std::uint64_t>();
            if (u <= LARGEST_SIGNED)
                return Value(static_cast<std::int64_t>(u));
            return Value(static_cast<double>(u));
        }
        case Json::value_t::number_integer:
            return Value(json.get<std::int64_t>());
        case Json::value_t::number_float:
            return Value(json.get<double>());
        case Json::value_t::string:
            return Value(json.get_ref<std::string const&>());
        case Json::value_t::array:
            return Value(Value::List {});
        // Meant for objects, but null, discarded and binary values would land here too and turn
        // into an empty table. Callers therefore ask `gives_nothing` first.
        default:
            return Value(Value::Table {});
        }
    }

    // The JSON kinds a store value has no form for.
    bool gives_nothing(Json const& json)
    {
        return json.is_null() || json.is_discarded() || json.is_binary();
    }

} // namespace

// Gives nothing when the JSON itself is null, discarded or binary. Inside containers such items
// are left out: [1, null, 2] becomes [1, 2], so later items move up, and {"a": null} becomes an
// empty table.
std::optional<Value> json_to_value(Json const& json)
{
    if (gives_nothing(json))
        return std::nullopt;
    Value out = plain_of(json);
    if (!json.is_structured())
        return out;
    // Depth first with a stack of our own: only the container on top grows,
    // so the places of those below it stay put.
    struct Open {
        // The JSON container being read; it belongs to the caller's `json`.
        Json const* from;
        // The next item to read, so that a container goes on where it left off once a nested one
        // is done.
        Json::const_iterator next;
        // The list or table being filled, inside `out` and already of the kind that matches
        // `from`.
        Value* into;
    };
    std::vector<Open> open;
    open.push_back({ &json, json.cbegin(), &out });
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.from->cend()) {
            open.pop_back();
            continue;
        }
        // Moves on before a nested container is pushed; otherwise the same item would be read
        // again on return. The iterator is kept because `at.key()` needs it for objects.
        Json::const_iterator const at = top.next++;
        Json const& item = *at;
        if (gives_nothing(item))
            continue;
        Value* placed = nullptr;
        if (auto* list = std::get_if<Value::List>(&top.into->value)) {
            list->push_back(plain_of(item));
            placed = &list->back();
        } else {
            auto& table = std::get<Value::Table>(top.into->value);
            // `insert_or_assign` gives the place of the stored value, which a nested container is
            // then filled through.
            placed = &table.insert_or_assign(at.key(), plain_of(item)).first->second;
        }
        // The push may move the stack's storage and leave `top` dangling, so it has to be the last
        // step of the round.
        if (item.is_structured())
            open.push_back({ &item, item.cbegin(), placed });
    }
    return out;
}

// Compares whole path parts, not characters, so "/notes2/a.md" isn't taken to lie in "/notes".
// Nothing is normalized: a ".." is compared as written. A path outside the folder, or one given
// without a folder, comes back in full.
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
        // Tells how the loop ended: the folder's parts are used up, or only the empty part of a
        // closing separator is left. With folder "/notes/" and path "/notes/a/b.md" the rest is
        // "a/b.md"; with path "/notes" it is empty. A part that differs leaves `b` on a part with
        // text.
        bool const inside = b == base.end() || (b->empty() && std::next(b) == base.end());
        if (inside) {
            std::string out;
            for (; p != path.end(); ++p) {
                // Skips the empty part a closing separator leaves, so "/notes/a/" gives "a".
                if (p->empty())
                    continue;
                // Parts are joined with "/" on every platform, so scripts see one form of relative
                // path.
                if (!out.empty())
                    out += '/';
                out += lossy_text(p->string());
            }
            return out;
        }
    }
    return lossy_text(path.string());
}

rune::Result<rune::Value, std::string> event(
    wendle_plugin::events::Event const& event, std::optional<std::string> const& vault)
{
    namespace ev = wendle_plugin::events;
    // Has to outlive `entries`, whose keys are views into this table's strings.
    Value::Table table = event_table(event, vault);
    std::vector<std::pair<std::string_view, rune::Value>> entries;
    // Room for `kind`, `source` and `which`. `event_table` writes none of these keys, so no entry
    // appears twice; a new key there must avoid them.
    entries.reserve(table.size() + 3);
    for (auto const& [key, item] : table) {
        // Starts at depth 1, as the items sit inside the event object built at the end.
        auto converted = to_rune_at(item, 1);
        if (!converted)
            return converted;
        entries.emplace_back(key, std::move(*converted));
    }
    // Lifecycle events get no `kind`, and neither does an event whose name has no `EventName`;
    // `name` is there in both cases.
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
    // At most one of the two is set, since an event holds one alternative.
    if (down || up) {
        ev::KeySource const& source = down ? down->source : up->source;
        std::optional<ev::Which> const& which = down ? down->which : up->which;
        auto made = name_value(names::KeySourceName::of(source));
        if (!made)
            return made;
        entries.emplace_back("source", std::move(*made));
        if (which) {
            // A key without a `KeyName` gets no `which` entry; its text is still under `key`.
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

namespace wendle_script {

// Never fails: nesting past the limit anywhere in `value` makes the whole result null, and the
// reason is dropped. Callers that need the reason use `to_json_at`.
wendle_core::json::Value value_json(wendle_plugin::store::Value const& value)
{
    auto json = values::to_json_at(value, 0);
    return json ? std::move(*json) : wendle_core::json::Value(nullptr);
}

} // namespace wendle_script
