/*
 * Keeps a vault's sync state as JSON and answers questions about the tree of nodes in it.
 * Saved::load() reads the text through Saved::read() and read_local(), and Saved::write() produces
 * it through write_local(), so a field added to one side needs its match on the other. Nodes are
 * stored flat, by id, each with an optional parent; path_of() derives paths from those links and
 * index_of() turns them into a lookup from path to id. ensure_dirs() updates both maps together.
 * The last functions sort records and client errors into sync states.
 */
#include "wendle_remote/saved.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/json.hpp"
#include "wendle_shared/hex.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;
using json::Value;

namespace {

    // Bytes go out as an array of numbers because they need not be valid UTF-8, which a JSON
    // string couldn't carry unchanged. The unsigned cast keeps byte 0xFF as 255, inside the range
    // bytes_of() accepts.
    void write_bytes(json::Writer& out, std::string_view bytes)
    {
        out.open_array();
        for (char c : bytes)
            out.number(static_cast<unsigned char>(c));
        out.close_array();
    }

    // Absent optionals and empty byte strings are left out to keep the file small; read_local()
    // then leaves those fields at their defaults. The four flags from `on_server` to `gone` are
    // written even when false, but `stuck` only when true.
    void write_local(json::Writer& out, Local const& r)
    {
        out.open_object();
        if (r.parent)
            out.key("parent").string(*r.parent);
        out.key("name").string(r.name);
        out.key("kind").string(proto::name_of(r.kind));
        if (r.hash)
            out.key("hash").string(*r.hash);
        if (r.base)
            out.key("base").string(*r.base);
        if (r.theirs)
            out.key("theirs").string(*r.theirs);
        out.key("on_server").boolean(r.on_server);
        out.key("moved").boolean(r.moved);
        out.key("edited").boolean(r.edited);
        out.key("gone").boolean(r.gone);
        if (!r.pushed.empty()) {
            out.key("pushed");
            write_bytes(out, r.pushed);
        }
        if (r.stuck)
            out.key("stuck").boolean(true);
        if (r.size) {
            out.key("size").open_array().number(r.size->first).number(r.size->second).close_array();
        }
        if (!r.seen.empty()) {
            out.key("seen");
            write_bytes(out, r.seen);
        }
        if (r.seen_hash)
            out.key("seen_hash").string(*r.seen_hash);
        if (r.written)
            out.key("written").string(*r.written);
        if (!r.written_at.empty()) {
            out.key("written_at");
            write_bytes(out, r.written_at);
        }
        out.close_object();
    }

    std::optional<std::string> text_of(Value const& v)
    {
        if (v.type != Value::Type::String)
            return std::nullopt;
        return v.text;
    }

    // Gives nothing if a single item isn't an unsigned number up to 255, so a damaged array is
    // never shortened or wrapped into other bytes. An empty array is valid and gives an empty
    // string.
    std::optional<std::string> bytes_of(Value const& v)
    {
        if (v.type != Value::Type::Array)
            return std::nullopt;
        std::string out;
        for (Value const& item : v.items) {
            if (item.type != Value::Type::Unsigned || item.number > 255)
                return std::nullopt;
            out.push_back(static_cast<char>(item.number));
        }
        return out;
    }

    // Strict about known keys and lenient about unknown ones: a wrong type refuses the whole
    // record, while a key it doesn't know is skipped. Only `name` and `kind` are required. For the
    // optional texts and `size`, null counts as absent.
    std::optional<Local> read_local(Value const& v)
    {
        if (v.type != Value::Type::Object)
            return std::nullopt;
        Local r;
        bool named = false;
        bool kinded = false;
        for (auto const& [key, value] : v.members) {
            auto flag = [&](bool& into) {
                if (value.type != Value::Type::Bool)
                    return false;
                into = value.boolean;
                return true;
            };
            auto optional_text = [&](std::optional<std::string>& into) {
                if (value.type == Value::Type::Null)
                    return true;
                into = text_of(value);
                return into.has_value();
            };
            auto bytes = [&](std::string& into) {
                auto read = bytes_of(value);
                if (!read)
                    return false;
                into = std::move(*read);
                return true;
            };
            bool ok = true;
            if (key == "parent")
                ok = optional_text(r.parent);
            else if (key == "name") {
                auto name = text_of(value);
                ok = name.has_value();
                r.name = name.value_or("");
                named = ok;
            } else if (key == "kind") {
                auto kind = value.type == Value::Type::String ? proto::kind_named(value.text) : std::nullopt;
                ok = kind.has_value();
                // The Folder fallback never gets out: `ok` is false in that case, and the record
                // is refused below.
                r.kind = kind.value_or(proto::Kind::Folder);
                kinded = ok;
            } else if (key == "hash")
                ok = optional_text(r.hash);
            else if (key == "base")
                ok = optional_text(r.base);
            else if (key == "theirs")
                ok = optional_text(r.theirs);
            else if (key == "on_server")
                ok = flag(r.on_server);
            else if (key == "moved")
                ok = flag(r.moved);
            else if (key == "edited")
                ok = flag(r.edited);
            else if (key == "gone")
                ok = flag(r.gone);
            else if (key == "stuck")
                ok = flag(r.stuck);
            else if (key == "pushed")
                ok = bytes(r.pushed);
            else if (key == "seen")
                ok = bytes(r.seen);
            else if (key == "seen_hash")
                ok = optional_text(r.seen_hash);
            else if (key == "written")
                ok = optional_text(r.written);
            else if (key == "written_at")
                ok = bytes(r.written_at);
            else if (key == "size") {
                if (value.type == Value::Type::Null)
                    continue;
                ok = value.type == Value::Type::Array && value.items.size() == 2
                    && value.items[0].type == Value::Type::Unsigned && value.items[1].type == Value::Type::Unsigned
                    && value.items[0].number <= UINT32_MAX && value.items[1].number <= UINT32_MAX;
                // A zero width or height isn't an error but means no size: [0, 300] leaves `size`
                // unset, while [400, 300] is kept. A value above UINT32_MAX refuses the record,
                // since the cast would cut it.
                if (ok && value.items[0].number != 0 && value.items[1].number != 0)
                    r.size = std::pair { static_cast<uint32_t>(value.items[0].number),
                        static_cast<uint32_t>(value.items[1].number) };
            }
            if (!ok)
                return std::nullopt;
        }
        if (!named || !kinded)
            return std::nullopt;
        return r;
    }

} // namespace

std::string Saved::write() const
{
    return write(seq, role, nodes);
}

// Takes the parts separately, so a caller can write them without building a Saved. The map is
// ordered by id, so equal states list their nodes in the same order. For 1000 nodes the reserve
// comes to 224,064 bytes, which is only a starting size.
std::string Saved::write(uint64_t seq, std::optional<proto::Role> role, std::map<std::string, Local> const& nodes)
{
    json::Writer out;
    // A record takes a little under 200 bytes; pictures and pages with
    // versions take more.
    out.reserve(64 + nodes.size() * 224);
    out.open_object();
    out.key("seq").number(seq);
    out.key("role");
    if (role)
        out.string(proto::name_of(*role));
    else
        out.null();
    out.key("nodes").open_object();
    for (auto const& [id, record] : nodes) {
        out.key(id);
        write_local(out, record);
    }
    out.close_object();
    out.close_object();
    return out.take();
}

// All or nothing: one bad node refuses the whole text instead of dropping that node from the
// state. `seq` and `nodes` must both be there, though `nodes` may be empty; a missing or null
// `role` leaves it unset, but an unknown role name is refused.
std::optional<Saved> Saved::read(std::string_view text)
{
    auto tree = json::parse(text);
    if (!tree || tree->type != Value::Type::Object)
        return std::nullopt;
    Saved out;
    bool has_seq = false;
    bool has_nodes = false;
    for (auto const& [key, value] : tree->members) {
        if (key == "seq") {
            if (value.type != Value::Type::Unsigned)
                return std::nullopt;
            out.seq = value.number;
            has_seq = true;
        } else if (key == "role") {
            if (value.type == Value::Type::Null)
                continue;
            auto role = value.type == Value::Type::String ? proto::role_named(value.text) : std::nullopt;
            if (!role)
                return std::nullopt;
            out.role = role;
        } else if (key == "nodes") {
            if (value.type != Value::Type::Object)
                return std::nullopt;
            for (auto const& [id, node] : value.members) {
                auto record = read_local(node);
                if (!record)
                    return std::nullopt;
                out.nodes[id] = std::move(*record);
            }
            has_nodes = true;
        }
    }
    if (!has_seq || !has_nodes)
        return std::nullopt;
    return out;
}

Saved Saved::load(fs::path const& sync)
{
    fs::path const file = sync / "state.json";
    auto bytes = wendle_fs::io::read_file(file);
    // A file that can't be read, as before the first save, simply gives an empty state; only bytes
    // that were read but not understood go on to the copy below.
    if (!bytes)
        return {};
    if (auto saved = read(*bytes))
        return std::move(*saved);
    // Every mark in it goes at the next save: keep the bytes for whoever
    // wants to see what was lost.
    std::error_code ignored;
    fs::path const aside = sync / "state.json.damaged";
    (void)wendle_fs::atomic::write(aside, *bytes);
    std::fprintf(stderr, "wendle: %s doesn't read; kept aside as %s, the vault starts from an empty state\n",
        file.c_str(), aside.c_str());
    return {};
}

// Climbs from the node to its root, then joins the names in reverse: "a.md" inside "notes" is
// gathered as "a.md", "notes" and returned as "notes/a.md". One missing or gone ancestor means no
// path for anything below it. The gathered pointers refer to strings in `nodes`, which mustn't
// change during the walk.
std::optional<std::string> path_of(std::map<std::string, Local> const& nodes, std::string const& id)
{
    std::vector<std::string const*> names;
    std::string const* at = &id;
    for (size_t depth = 0;; ++depth) {
        auto it = nodes.find(*at);
        if (it == nodes.end() || it->second.gone)
            return std::nullopt;
        // Also what ends the walk when parents form a loop. A path can have at most MAX_DEPTH
        // names.
        if (depth >= MAX_DEPTH)
            return std::nullopt;
        std::string const& name = it->second.name;
        // Such a name would add a level or step out of the folder once joined, so the node and its
        // descendants get no path.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            return std::nullopt;
        names.push_back(&name);
        if (!it->second.parent)
            break;
        at = &*it->second.parent;
    }
    std::string out;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!out.empty())
            out += '/';
        out += **name;
    }
    return out;
}

// Nodes without a path are left out. If two share one, the id later in map order wins. The result
// is a snapshot: changes to `nodes` have to be carried over, as ensure_dirs() does.
std::map<std::string, std::string> index_of(std::map<std::string, Local> const& nodes)
{
    std::map<std::string, std::string> out;
    for (auto const& [id, record] : nodes) {
        if (auto path = path_of(nodes, id))
            out[*path] = id;
    }
    return out;
}

// Twelve random bytes give 24 hex digits. Ids are map keys, so a repeated one would overwrite
// another node; with no entropy the process stops instead of using a predictable id.
std::string new_id()
{
    unsigned char bytes[12];
    if (getentropy(bytes, sizeof bytes) != 0) {
        std::fprintf(stderr, "wendle: the system has no randomness to give\n");
        std::abort();
    }
    return wendle_shared::hex::encode(std::span<uint8_t const>(bytes, sizeof bytes));
}

// A stuck record never counts as waiting, whatever its other flags say.
bool waiting(Local const& r)
{
    return !r.stuck && (r.gone || r.moved || r.edited || !r.on_server);
}

// Returns the id of the deepest folder, or nothing when `folder` has no parts, which stands for
// the top level. Empty parts are skipped, so "a//b/" is treated as "a/b". If "a" is already held,
// only "b" is made, with a's id as its parent.
std::optional<std::string> ensure_dirs(
    std::map<std::string, Local>& nodes, std::map<std::string, std::string>& by_path, std::string_view folder)
{
    std::optional<std::string> parent;
    std::string so_far;
    size_t start = 0;
    while (start < folder.size()) {
        size_t const end = std::min(folder.find('/', start), folder.size());
        std::string_view const part = folder.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        if (!so_far.empty())
            so_far += '/';
        so_far += part;
        auto held = by_path.find(so_far);
        // An indexed id is reused only if its record still exists and is a folder; otherwise a new
        // folder is made and takes over the path in the index.
        if (held != by_path.end()) {
            auto record = nodes.find(held->second);
            if (record != nodes.end() && record->second.kind == proto::Kind::Folder) {
                parent = held->second;
                continue;
            }
        }
        std::string id = new_id();
        Local made;
        made.parent = parent;
        made.name = std::string(part);
        made.kind = proto::Kind::Folder;
        nodes[id] = std::move(made);
        by_path[so_far] = id;
        // `id` is moved from here, so both maps have to be filled first.
        parent = std::move(id);
    }
    return parent;
}

// Offline isn't among these states, so a failed connection alone doesn't halt the vault.
bool halted(wendle_fs::SyncState const& state)
{
    return std::holds_alternative<wendle_fs::sync_state::SignedOut>(state)
        || std::holds_alternative<wendle_fs::sync_state::Unshared>(state)
        || std::holds_alternative<wendle_fs::sync_state::Deleted>(state);
}

// Only 403, 404 and 410 are read as a verdict on the vault itself. Another status, such as 500,
// becomes Offline, which halted() doesn't count, and so does a reply that wasn't recognised.
wendle_fs::SyncState state_for(client::Error const& error)
{
    using Kind = client::Error::Kind;
    namespace s = wendle_fs::sync_state;
    switch (error.kind) {
    case Kind::Unreachable:
    case Kind::Unrecognised:
        return s::Offline { error.detail };
    case Kind::SignedOut:
        return s::SignedOut { error.detail };
    case Kind::Server:
        if (error.status == 403)
            return s::Unshared { error.message() };
        if (error.status == 404 || error.status == 410)
            return s::Deleted {};
        return s::Offline { error.message() };
    }
    // Reached only if `kind` holds a value outside the cases above; having no default lets
    // compilers warn when a new kind isn't handled.
    return s::Offline { error.message() };
}

} // namespace wendle_remote::remote
