/*
 * Keeps a plugin's settings and data as a tree of values and moves it to and from a TOML file.
 * Store::parse turns TOML nodes into values through Value::deserialize, and Store::to_text writes
 * them back with append_section and append_inline. Value's copying and destruction use a stack of
 * their own, so that deeply nested data can't exhaust the call stack. Settings are checked against
 * their specs on the way in and again on the way out, while data entries need only a valid key and
 * room in the file. The function modify joins load, change and save under a lock for each file.
 */
#include "wendle_plugin/store.hpp"

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_plugin/toml/write.hpp"

#include <algorithm>
#include <mutex>
#include <new>

namespace wendle_plugin::store {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    bool is_table(Value const& value)
    {
        return std::holds_alternative<Value::Table>(value.value);
    }

    // An empty list doesn't count: written as [[path]] blocks it would produce no text and be
    // lost, so it goes inline as [].
    bool is_array_of_tables(Value const& value)
    {
        auto const* list = std::get_if<Value::List>(&value.value);
        return list && !list->empty() && std::all_of(list->begin(), list->end(), is_table);
    }

    // Splits a table's entries between the two passes of append_section: plain ones become key
    // lines, the others get headers.
    bool is_plain(Value const& value)
    {
        return !is_table(value) && !is_array_of_tables(value);
    }

    // An empty path is the document's top level.
    std::string sub_path(std::string const& path, std::string const& key)
    {
        std::string out = path;
        if (!out.empty())
            out += '.';
        toml::append_key(out, key);
        return out;
    }

    wendle_shared::Error wrong_type(toml::Node const& node, std::string_view expected)
    {
        return { ErrorKind::InvalidData,
            "invalid type: " + toml::describe(node) + ", expected " + std::string(expected) };
    }

    Result<Value::Table> table_of(toml::Node const& node)
    {
        Value value = Value::deserialize(node);
        if (auto* table = std::get_if<Value::Table>(&value.value))
            return std::move(*table);
        return fail(wrong_type(node, "a map"));
    }

} // namespace

namespace {

    // An empty list or table counts as closed, since nothing lies beneath it that a copy or a
    // destructor would have to descend into.
    bool is_open(Value const& value)
    {
        if (auto const* list = std::get_if<Value::List>(&value.value))
            return !list->empty();
        if (auto const* table = std::get_if<Value::Table>(&value.value))
            return !table->empty();
        return false;
    }

    // Whether anything in `value` holds something of its own: only then can
    // copying or dropping it go deeper than one level.
    bool nests(Value const& value)
    {
        if (auto const* list = std::get_if<Value::List>(&value.value))
            return std::any_of(list->begin(), list->end(), is_open);
        if (auto const* table = std::get_if<Value::Table>(&value.value))
            return std::any_of(table->begin(), table->end(), [](auto const& entry) { return is_open(entry.second); });
        return false;
    }

    // Closed children stay where they are, as destroying them with their parent goes no deeper.
    // Only the open ones are worth a place on the stack.
    void move_open_children(Value& value, Value::List& onto)
    {
        if (auto* list = std::get_if<Value::List>(&value.value)) {
            for (Value& item : *list)
                if (is_open(item))
                    onto.push_back(std::move(item));
        } else if (auto* table = std::get_if<Value::Table>(&value.value)) {
            for (auto& entry : *table)
                if (is_open(entry.second))
                    onto.push_back(std::move(entry.second));
        }
    }

} // namespace

Value::Value(Value const& other)
{
    // The plain variant copy comes back to this constructor for each child, but no child is open,
    // so it ends one level down.
    if (!nests(other)) {
        value = other.value;
        return;
    }
    // Built aside, so that an allocation failing halfway drops the part
    // made through our own destructor.
    Value copy;
    struct Step {
        Value const* from;
        Value* into;
    };
    // Each step pairs an open source with the empty place its copy goes to. For [[1], 2] the outer
    // list is sized to two, 2 is copied at once and [1] is pushed; the next round fills the first
    // place with [1].
    std::vector<Step> steps { { &other, &copy } };
    while (!steps.empty()) {
        Step const step = steps.back();
        steps.pop_back();
        if (auto const* list = std::get_if<List>(&step.from->value)) {
            // Sized once, so the places handed out below stay put.
            auto& into = step.into->value.emplace<List>(list->size());
            for (std::size_t i = 0; i < list->size(); ++i) {
                if (is_open((*list)[i]))
                    steps.push_back({ &(*list)[i], &into[i] });
                else
                    into[i].value = (*list)[i].value;
            }
        } else if (auto const* table = std::get_if<Table>(&step.from->value)) {
            auto& into = step.into->value.emplace<Table>();
            for (auto const& [key, item] : *table) {
                // This reference may wait in `steps` while later keys go in, so the table's
                // entries must not move on insertion. The source is walked in key order, which
                // makes the end the right hint.
                Value& placed = into.emplace_hint(into.end(), key, Value())->second;
                if (is_open(item))
                    steps.push_back({ &item, &placed });
                else
                    placed.value = item.value;
            }
        } else {
            step.into->value = step.from->value;
        }
    }
    value = std::move(copy.value);
}

Value& Value::operator=(Value const& other)
{
    // The copy is finished before anything here changes. If it runs out of memory, the old value
    // is still whole, and `other` may be a part of this value.
    if (this != &other)
        *this = Value(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        // What this held goes through our destructor, not the variant's, and
        // stays alive while `other`, which may be part of it, is read.
        Value const old(std::move(*this));
        value = std::move(other.value);
    }
    return *this;
}

Value::~Value()
{
    if (!nests(*this))
        return;
    // Depth first: each value taken off the stack gives up its open
    // children before it goes, so no destructor below runs deeper than one
    // level. A list's own items are the first stack.
    List stack;
    // Destructors are noexcept unless declared otherwise, so an exception leaving this one would
    // end the process.
    try {
        // Taking over a list's own storage needs no allocation; a table's open children have to be
        // moved out one by one.
        if (auto* list = std::get_if<List>(&value))
            stack = std::move(*list);
        else
            move_open_children(*this, stack);
        while (!stack.empty()) {
            // Moved into a local before the pop, because pushing its children may reallocate the
            // stack under a reference.
            Value last = std::move(stack.back());
            stack.pop_back();
            move_open_children(last, stack);
        }
    } catch (std::bad_alloc const&) {
        // No room for the stack: what is left goes the ordinary way.
    }
}

Value Value::deserialize(toml::Node const& node)
{
    return std::visit(
        [](auto const& value) -> Value {
            using T = std::decay_t<decltype(value)>;
            // Values have no unsigned kind, so such a number becomes a float and may be rounded:
            // 9223372036854775809 becomes 9223372036854775808.
            if constexpr (std::is_same_v<T, std::uint64_t>) {
                return Value(static_cast<double>(value));
            } else if constexpr (std::is_same_v<T, toml::DateTime>) {
                // A date-time has no kind of its own either. It becomes a table with one key
                // holding its text, and is written out as that table.
                return Value(Table { { std::string(DATE_TIME_KEY), Value(value.text) } });
            } else if constexpr (std::is_same_v<T, toml::Array>) {
                List list;
                list.reserve(value.size());
                for (toml::Node const& element : value)
                    list.push_back(deserialize(element));
                return Value(std::move(list));
            } else if constexpr (std::is_same_v<T, toml::Table>) {
                Table table;
                for (auto const& [key, element] : value)
                    table.emplace_hint(table.end(), key, deserialize(element));
                return Value(std::move(table));
            } else {
                return Value(value);
            }
        },
        node.value);
}

// Writes the value on a single line whatever its kind, calling itself once for each level of
// nesting. A table holding a = true and b = [false] comes out as {a = true, b = [false]}.
void append_inline(std::string& out, Value const& value)
{
    std::visit(
        [&out](auto const& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                toml::append_integer(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                toml::append_float(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                toml::append_string(out, v);
            } else if constexpr (std::is_same_v<T, Value::List>) {
                out += '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0)
                        out += ", ";
                    append_inline(out, v[i]);
                }
                out += ']';
            } else {
                if (v.empty()) {
                    out += "{}";
                    return;
                }
                out += '{';
                bool first = true;
                for (auto const& [key, element] : v) {
                    if (!first)
                        out += ", ";
                    first = false;
                    toml::append_key(out, key);
                    out += " = ";
                    append_inline(out, element);
                }
                out += '}';
            }
        },
        value.value);
}

// Writes the body of a section whose header the caller has already put out; `path` is the name in
// that header, which nested headers extend.
void append_section(std::string& out, std::string const& path, Value::Table const& table)
{
    // Plain entries go first, since in TOML a key line belongs to the latest header above it. With
    // a table b and a number c in `data`, writing b first would put c inside [data.b].
    for (auto const& [key, value] : table) {
        if (!is_plain(value))
            continue;
        toml::append_key(out, key);
        out += " = ";
        append_inline(out, value);
        out += '\n';
    }
    for (auto const& [key, value] : table) {
        if (auto const* inner = std::get_if<Value::Table>(&value.value)) {
            std::string const inner_path = sub_path(path, key);
            out += "\n[";
            out += inner_path;
            out += "]\n";
            append_section(out, inner_path, *inner);
        } else if (is_array_of_tables(value)) {
            std::string const inner_path = sub_path(path, key);
            // Each element repeats the same header, which is how TOML adds another table to the
            // array. A list mixing tables with other values never gets here; it was written inline
            // above.
            for (Value const& element : std::get<Value::List>(value.value)) {
                out += "\n[[";
                out += inner_path;
                out += "]]\n";
                append_section(out, inner_path, std::get<Value::Table>(element.value));
            }
        }
    }
}

// A section the text leaves out keeps the value a new Store has. Top-level keys other than the
// four named here are skipped, so they are gone after the next save. The first entry of the wrong
// type ends the parse with an error.
Result<Store> Store::parse(std::string_view text)
{
    toml::Table const document = WENDLE_TRY(toml::parse(text));
    Store store;
    for (auto const& [key, node] : document) {
        if (key == "settings") {
            store.settings = WENDLE_TRY(table_of(node));
        } else if (key == "data") {
            store.data = WENDLE_TRY(table_of(node));
        } else if (key == "version") {
            std::string const* version = node.as_string();
            if (!version)
                return fail(wrong_type(node, "a string"));
            store.version = *version;
        } else if (key == "secrets") {
            toml::Array const* names = node.as_array();
            if (!names)
                return fail(wrong_type(node, "a sequence"));
            for (toml::Node const& name : *names) {
                std::string const* text = name.as_string();
                if (!text)
                    return fail(wrong_type(name, "a string"));
                store.secrets.insert(*text);
            }
        }
    }
    return store;
}

std::string Store::to_text() const
{
    std::string out;
    // The version and the secrets' names must precede the first header, or they would be read as
    // entries of that section.
    out += "version = ";
    toml::append_string(out, version);
    out += "\nsecrets = [";
    bool first = true;
    for (std::string const& name : secrets) {
        if (!first)
            out += ", ";
        first = false;
        toml::append_string(out, name);
    }
    // Both headers are written even when their tables are empty.
    out += "]\n\n[settings]\n";
    append_section(out, "settings", settings);
    out += "\n[data]\n";
    append_section(out, "data", data);
    return out;
}

Result<Store> Store::load(std::filesystem::path const& path)
{
    Result<std::string> text = wendle_fs::io::read_file(path);
    if (!text) {
        // Only a missing file counts as an empty store. If other failures did too, modify would go
        // on to save an almost empty store over contents it couldn't read.
        if (text.error().kind() == ErrorKind::NotFound)
            return Store {};
        return fail(std::move(text).error());
    }
    return parse(*text);
}

Result<void> Store::save(std::filesystem::path const& path) const
{
    std::error_code error;
    // A directory that already exists is no error here.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return fail(wendle_shared::Error::from_errno(error.value()));
    return wendle_fs::atomic::write(path, to_text());
}

Result<void> Store::set(std::string key, Value value)
{
    if (!settings::is_key(key))
        return fail(ErrorKind::InvalidInput, curly(key) + " can't be a key: use letters, digits, _, - and .");
    // The replaced value is moved aside, never compared: a NaN would not
    // equal itself.
    std::optional<Value> replaced;
    // The new value goes in before the size is known, because the limit applies to the whole
    // file's text, with its keys, quoting and headers, and not to the value alone.
    auto [at, made] = data.try_emplace(key, Value {});
    if (!made)
        replaced = std::move(at->second);
    at->second = std::move(value);
    // A text of exactly MAX_STORE_BYTES still fits. Beyond that the entry is put back as it was,
    // or erased if this call made it, so a refused write leaves the data unchanged.
    if (to_text().size() > MAX_STORE_BYTES) {
        if (replaced)
            at->second = std::move(*replaced);
        else
            data.erase(at);
        return fail(ErrorKind::StorageFull,
            "the store is full: it holds up to " + std::to_string(MAX_STORE_BYTES / 1024) + " KB");
    }
    return wendle_shared::ok();
}

// A stored value is checked again on reading, since the file may hold one that the spec refuses.
// The default then stands in for it, and the store itself isn't altered.
Value Store::setting(settings::SettingSpec const& spec) const
{
    auto const found = settings.find(spec.key);
    if (found != settings.end()) {
        if (Result<Value> checked = spec.check(found->second))
            return std::move(*checked);
    }
    return spec.default_value;
}

Result<void> Store::set_setting(std::span<settings::SettingSpec const> specs, std::string_view key, Value value)
{
    auto const spec = std::find_if(
        specs.begin(), specs.end(), [&](settings::SettingSpec const& candidate) { return candidate.key == key; });
    if (spec == specs.end())
        return fail(ErrorKind::NotFound, "there's no setting " + curly(key));
    // Refused before the value is checked or stored, so a secret text never reaches the file by
    // this path.
    if (spec->is_secret_text())
        return fail(ErrorKind::PermissionDenied, curly(key) + " is secret: it's kept in the keychain, not the store");
    Value checked = WENDLE_TRY(spec->check(value));
    // What is kept is the form the check returned, which may differ from the value passed in.
    settings.insert_or_assign(std::string(key), std::move(checked));
    return wendle_shared::ok();
}

// Loads the file afresh on each call, so a change works on what was last saved. If the load or the
// change fails, nothing is written. `change` must not call modify for the same path, as a
// std::mutex can't be locked twice by one thread.
Result<Store> modify(std::filesystem::path const& path, std::function<Result<void>(Store&)> const& change)
{
    // One mutex per store file, kept for the process's life: there are only
    // as many as there are plugins.
    static std::mutex registry_lock;
    static std::map<std::string, std::mutex> locks;
    // A std::map never moves its entries, so this pointer stays good after the registry is
    // unlocked and other paths are added.
    std::mutex* file_lock = nullptr;
    {
        // Held only for the lookup, so a slow change to one store doesn't hold up the others.
        std::lock_guard const guard(registry_lock);
        // Normalising lets spellings such as a/./b and a/b share one mutex.
        file_lock = &locks[path.lexically_normal().string()];
    }
    std::lock_guard const guard(*file_lock);
    Store store = WENDLE_TRY(Store::load(path));
    WENDLE_TRY(change(store));
    WENDLE_TRY(store.save(path));
    return store;
}

} // namespace wendle_plugin::store
