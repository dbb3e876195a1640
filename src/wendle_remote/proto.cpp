/*
 * Converts between the typed values of the remote vault protocol and their wire forms: JSON
 * bodies, binary edit frames and hex hashes. A read parses the body into a JSON tree, then a
 * reader function for the wanted type pulls members out of it through one shared helper. A member
 * that doesn't fit throws inside the reader, and the throw is caught where the read began and
 * returned as a failed result. Writes go the other way, straight into a JSON writer in a fixed
 * member order. Enum values travel as names from tables indexed by the enum's number, so table
 * order and enum order must agree. Separate helpers test what a user typed against a server's
 * field rules and sort local paths into the kinds that are kept.
 */
#include "wendle_remote/proto.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>
#include <re2/re2.h>

#include "blake3.h"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_remote/json.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_remote::proto {

namespace {

    // Room for a server's pattern once compiled; one that needs more doesn't
    // compile and so checks nothing.
    constexpr int64_t PATTERN_MEMORY = int64_t { 8 } << 20;

} // namespace

bool looks_like_email(std::string_view text)
{
    size_t const at = text.rfind('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    for (size_t i = 0; i < text.size();) {
        auto const decoded = wendle_shared::utf8::decode(text, i);
        if (wendle_shared::utf8::is_white_space(decoded.code_point))
            return false;
        // Moves on by at least one byte, so a decoded length of zero can't keep the loop in place.
        i += std::max<size_t>(decoded.length, 1);
    }
    std::string_view const domain = text.substr(at + 1);
    if (domain.find('.') == std::string_view::npos)
        return false;
    // Walks the domain part by part. In "x..y" the second part starts at 2, where the next dot is
    // too, so it is empty. In "x.y." the last start is 4, the domain's size, so the trailing dot
    // is refused as well.
    size_t start = 0;
    while (true) {
        size_t const dot = domain.find('.', start);
        if (dot == start || start == domain.size())
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// Tests run from cheapest to dearest (length, email shape, pattern) and the first that fails gives
// the message; none means the value may be used. Without a rule everything passes, and so it does
// with a rule whose members are all absent.
std::optional<std::string> Field::check(
    std::optional<Field> const& rule, std::string_view value, std::string_view label)
{
    if (!rule)
        return std::nullopt;
    // The server's label for the field, when it has one, takes the place of the caller's in the
    // built messages.
    std::string_view const name = rule->label ? std::string_view(*rule->label) : label;
    // The server's own words, when it gave them, stand for every failing test.
    auto problem = [&](std::string message) { return rule->invalid ? *rule->invalid : std::move(message); };
    // The length is counted in characters, as the message words it, not in the bytes of the UTF-8
    // text.
    if (rule->min && wendle_shared::utf8::count_chars(value) < *rule->min) {
        uint32_t const min = *rule->min;
        return problem(fmt::format("{} needs at least {} {}.", name, min, min == 1 ? "character" : "characters"));
    }
    if (rule->kind == "email" && !looks_like_email(value))
        return problem(fmt::format("{} doesn't look like an email address.", name));
    if (rule->pattern) {
        // The pattern is compiled alone and matched whole: wrapped in
        // "^(?:...)$" as text, a pattern such as "a)|(?:b" would escape the
        // group and match part of the value. RE2 runs in time linear in the
        // value whatever the server sends, within a bounded memory.
        RE2::Options options;
        // A pattern that doesn't compile is an expected case, handled by the ok() test below, so
        // RE2 needn't log it.
        options.set_log_errors(false);
        options.set_max_mem(PATTERN_MEMORY);
        RE2 const pattern(*rule->pattern, options);
        if (pattern.ok() && !RE2::FullMatch(value, pattern))
            return problem(fmt::format("{} isn't in the form this server wants.", name));
    }
    return std::nullopt;
}

} // namespace wendle_remote::proto

namespace wendle_remote::proto {

namespace {

    // The position of a name in these tables is the number of its enumerator: reading casts the
    // index to the enum and name_of casts back. Reordering a table without its enum would silently
    // turn one role or kind into another.
    constexpr std::array<std::string_view, 3> KINDS = { "folder", "page", "file" };
    constexpr std::array<std::string_view, 4> ROLES = { "reader", "commenter", "editor", "admin" };
    constexpr std::array<std::string_view, 4> AUTHS = { "token", "password", "invite", "browser" };

    using json::Value;
    using Type = Value::Type;

    // Thrown inside a read and caught where it began: the refusal's words.
    struct Refusal {
        // Already complete, with the position in the body, since the In that could work it out is
        // gone once the throw is caught.
        std::string what;
    };

    // Typed access to the parsed tree. Each accessor either returns a value of the asked type or
    // throws a Refusal that says what was found, what was expected and where, so readers need no
    // error handling of their own.
    class In {
    public:
        explicit In(std::string_view body)
            : m_body(body)
        {
        }

        [[noreturn]] void refuse(std::string const& what, size_t at) const
        {
            // Values carry only an offset; it is turned into a position by going back to the body,
            // and just when a refusal needs one.
            throw Refusal { fmt::format("{} at {}", what, json::position(m_body, at)) };
        }

        // Words for what was found. The contents of a string are left out, as is the number of a
        // negative integer.
        static std::string shown(Value const& v)
        {
            switch (v.type) {
            case Type::Null:
                return "null";
            case Type::Bool:
                return fmt::format("boolean `{}`", v.boolean);
            case Type::Unsigned:
                return fmt::format("integer `{}`", v.number);
            case Type::Negative:
                return "a negative integer";
            case Type::Float:
                return fmt::format("floating point `{}`", v.text);
            case Type::String:
                return "a string";
            case Type::Array:
                return "a sequence";
            case Type::Object:
                return "a map";
            }
            // Reached only by a type outside the enumerators; it gives the function a return on
            // that path too.
            return "a value";
        }

        [[noreturn]] void wrong(Value const& v, std::string_view expected) const
        {
            refuse(fmt::format("invalid type: {}, expected {}", shown(v), expected), v.at);
        }

        std::string text(Value const& v) const
        {
            if (v.type != Type::String)
                wrong(v, "a string");
            return v.text;
        }
        bool boolean(Value const& v) const
        {
            if (v.type != Type::Bool)
                wrong(v, "a boolean");
            return v.boolean;
        }
        // A negative or floating value is called an invalid value, being a number that doesn't
        // fit, while a non-number is an invalid type. No float is converted, whatever its value.
        uint64_t u64(Value const& v) const
        {
            if (v.type == Type::Negative || v.type == Type::Float)
                refuse(fmt::format("invalid value: {}, expected u64", shown(v)), v.at);
            if (v.type != Type::Unsigned)
                wrong(v, "u64");
            return v.number;
        }
        uint32_t u32(Value const& v) const
        {
            // The range is tested before the cast below: 4294967296 is refused here, where
            // narrowing would have made it 0.
            if (v.type == Type::Negative || v.type == Type::Float
                || (v.type == Type::Unsigned && v.number > std::numeric_limits<uint32_t>::max()))
                refuse(fmt::format("invalid value: {}, expected u32", shown(v)), v.at);
            if (v.type != Type::Unsigned)
                wrong(v, "u32");
            return static_cast<uint32_t>(v.number);
        }
        // The index of the string in `names`, matched exactly, letter case included. A caller
        // casts the index to an enum or switches on it, so an unknown name must refuse rather than
        // fall back to some index.
        template<size_t N> size_t variant(Value const& v, std::array<std::string_view, N> const& names) const
        {
            if (v.type != Type::String)
                wrong(v, "a string");
            for (size_t i = 0; i < N; ++i) {
                if (v.text == names[i])
                    return i;
            }
            // Built only for a refusal; for the kinds it reads "`folder`, `page`, `file`".
            std::string expected;
            for (std::string_view name : names)
                expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", name);
            refuse(fmt::format("unknown variant `{}`, expected one of {}", v.text, expected), v.at);
        }
        Kind kind(Value const& v) const { return static_cast<Kind>(variant(v, KINDS)); }
        Role role(Value const& v) const { return static_cast<Role>(variant(v, ROLES)); }

        void object(Value const& v) const
        {
            if (v.type != Type::Object)
                wrong(v, "a map");
        }
        void array(Value const& v) const
        {
            if (v.type != Type::Array)
                wrong(v, "a sequence");
        }

        // The member `key` of an object; a listed key given twice refuses
        // the body even when the two agree.
        Value const* find(Value const& object, std::string_view key) const
        {
            Value const* found = nullptr;
            // The scan goes on past the first match, because a second one has to be noticed.
            // Members under keys no reader asks for are passed over, so a body with extra members
            // still reads.
            for (auto const& [name, value] : object.members) {
                if (name != key)
                    continue;
                if (found)
                    refuse(fmt::format("duplicate field `{}`", key), value.at);
                found = &value;
            }
            return found;
        }
        // A null counts as present here and goes on to the typed accessor, which refuses it as the
        // wrong type. A missing key has no place of its own, so the object's position is given.
        Value const& need(Value const& object, std::string_view key) const
        {
            Value const* found = find(object, key);
            if (!found)
                refuse(fmt::format("missing field `{}`", key), object.at);
            return *found;
        }
        // Absent or null: none.
        Value const* maybe(Value const& object, std::string_view key) const
        {
            Value const* found = find(object, key);
            return found && found->type != Type::Null ? found : nullptr;
        }

    private:
        // Only a view: the body has to outlive this object, as it does in read_with.
        std::string_view m_body;
    };

    // Goes with In::maybe: a null pointer becomes no value, and `read` runs only for a member that
    // is there, so a present member of the wrong type still refuses the body.
    template<typename T, typename F> std::optional<T> optional(Value const* v, F&& read)
    {
        if (!v)
            return std::nullopt;
        return read(*v);
    }

    // Every member may be absent or null, so an empty object is a valid field that demands
    // nothing.
    Field field(In const& in, Value const& v)
    {
        in.object(v);
        Field out;
        auto text = [&](Value const& x) { return in.text(x); };
        out.label = optional<std::string>(in.maybe(v, "label"), text);
        out.placeholder = optional<std::string>(in.maybe(v, "placeholder"), text);
        out.kind = optional<std::string>(in.maybe(v, "kind"), text);
        out.min = optional<uint32_t>(in.maybe(v, "min"), [&](Value const& x) { return in.u32(x); });
        out.pattern = optional<std::string>(in.maybe(v, "pattern"), text);
        out.invalid = optional<std::string>(in.maybe(v, "invalid"), text);
        return out;
    }

    // The ways to sign in are kept as the strings the server sent. One this program doesn't know
    // therefore doesn't refuse the whole body; Info::ways leaves it out later.
    Info info(In const& in, Value const& v)
    {
        in.object(v);
        Info out;
        out.name = in.text(in.need(v, "name"));
        Value const& auth = in.need(v, "auth");
        in.array(auth);
        for (Value const& way : auth.items)
            out.auth.push_back(in.text(way));
        // Looked up with find, so an absent "fields" leaves both rules unset but a null one is
        // refused as not being a map. The members inside may be null.
        if (Value const* fields = in.find(v, "fields")) {
            in.object(*fields);
            out.fields.user = optional<Field>(in.maybe(*fields, "user"), [&](Value const& x) { return field(in, x); });
            out.fields.password
                = optional<Field>(in.maybe(*fields, "password"), [&](Value const& x) { return field(in, x); });
        }
        return out;
    }

    Session session(In const& in, Value const& v)
    {
        in.object(v);
        Session out;
        out.access = in.text(in.need(v, "access"));
        out.expires_in = optional<uint64_t>(in.maybe(v, "expires_in"), [&](Value const& x) { return in.u64(x); });
        out.refresh = optional<std::string>(in.maybe(v, "refresh"), [&](Value const& x) { return in.text(x); });
        return out;
    }

    // A role outside the table refuses the body, and where vaults come as a list, one such vault
    // refuses the list.
    VaultInfo vault_info(In const& in, Value const& v)
    {
        in.object(v);
        VaultInfo out;
        out.id = in.text(in.need(v, "id"));
        out.name = in.text(in.need(v, "name"));
        out.role = in.role(in.need(v, "role"));
        out.pages = optional<uint64_t>(in.maybe(v, "pages"), [&](Value const& x) { return in.u64(x); });
        out.about = optional<std::string>(in.maybe(v, "about"), [&](Value const& x) { return in.text(x); });
        return out;
    }

    Person person(In const& in, Value const& v)
    {
        in.object(v);
        // A braced list is evaluated left to right, so when several members are missing it is "id"
        // that the refusal names.
        return { in.text(in.need(v, "id")), in.text(in.need(v, "name")), in.text(in.need(v, "color")) };
    }

    // Only id, name and kind are required. The rest fall into two groups: those read through maybe
    // become none when absent or null, while the numbers and the flag read through find have a
    // default when absent and refuse a null.
    Node node(In const& in, Value const& v)
    {
        in.object(v);
        Node out;
        auto text = [&](Value const& x) { return in.text(x); };
        // Takes the pointer from find, so an absent number reads as 0.
        auto u64 = [&](Value const* x) { return x ? in.u64(*x) : 0; };
        out.id = in.text(in.need(v, "id"));
        out.parent = optional<std::string>(in.maybe(v, "parent"), text);
        out.name = in.text(in.need(v, "name"));
        out.kind = in.kind(in.need(v, "kind"));
        out.hash = optional<std::string>(in.maybe(v, "hash"), text);
        out.size = u64(in.find(v, "size"));
        out.modified = u64(in.find(v, "modified"));
        Value const* deleted = in.find(v, "deleted");
        out.deleted = deleted ? in.boolean(*deleted) : false;
        out.width = optional<uint32_t>(in.maybe(v, "width"), [&](Value const& x) { return in.u32(x); });
        out.height = optional<uint32_t>(in.maybe(v, "height"), [&](Value const& x) { return in.u32(x); });
        out.seq = u64(in.find(v, "seq"));
        out.created_by = optional<std::string>(in.maybe(v, "created_by"), text);
        out.created = u64(in.find(v, "created"));
        out.changed_by = optional<std::string>(in.maybe(v, "changed_by"), text);
        return out;
    }

    // "seq", "nodes" and "role" must be there, the nodes even if the array is empty. A node that
    // doesn't read refuses the whole answer, so a caller never gets a sequence number together
    // with only part of its nodes.
    Changes changes(In const& in, Value const& v)
    {
        in.object(v);
        Changes out;
        out.seq = in.u64(in.need(v, "seq"));
        Value const& nodes = in.need(v, "nodes");
        in.array(nodes);
        out.nodes.reserve(nodes.items.size());
        for (Value const& n : nodes.items)
            out.nodes.push_back(node(in, n));
        // An absent "whole" means false.
        Value const* whole = in.find(v, "whole");
        out.whole = whole ? in.boolean(*whole) : false;
        out.role = in.role(in.need(v, "role"));
        return out;
    }

    Written written(In const& in, Value const& v)
    {
        in.object(v);
        return { in.u64(in.need(v, "seq")), node(in, in.need(v, "node")) };
    }

    Problem problem(In const& in, Value const& v)
    {
        in.object(v);
        Problem out;
        out.error = in.text(in.need(v, "error"));
        out.code = optional<std::string>(in.maybe(v, "code"), [&](Value const& x) { return in.text(x); });
        return out;
    }

    Version version(In const& in, Value const& v)
    {
        in.object(v);
        Version out;
        out.n = in.u64(in.need(v, "n"));
        out.started = in.u64(in.need(v, "started"));
        out.ended = in.u64(in.need(v, "ended"));
        out.author = person(in, in.need(v, "author"));
        return out;
    }

    // The nested readers share one In, so a refusal deep in the session or the vault still gives
    // its position in the whole body.
    Redeemed redeemed(In const& in, Value const& v)
    {
        in.object(v);
        return { session(in, in.need(v, "session")), vault_info(in, in.need(v, "vault")) };
    }

    // The one way into the readers. A syntax error comes back with the parser's own failure, a
    // refusal as InvalidData with its words. Only Refusal is caught, so another exception, such as
    // one for lack of memory, passes through to the caller.
    template<typename T, typename F> wendle_shared::Result<T> read_with(std::string_view body, F&& reader)
    {
        auto tree = json::parse(body);
        if (!tree)
            return wendle_shared::fail(tree.error());
        In const in(body);
        try {
            return reader(in, *tree);
        } catch (Refusal const& refusal) {
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, refusal.what);
        }
    }

    // Version and cursor bytes from the service: past the limit or not
    // hexadecimal, they count as none.
    std::string live_hex(std::string const& text)
    {
        // A byte takes two digits, so a limit of 4 bytes would let 8 characters through. Testing
        // the text first means an overlong one is never decoded.
        if (text.size() > 2 * LIVE_HEX_LIMIT)
            return {};
        auto bytes = wendle_shared::hex::decode(text, LIVE_HEX_LIMIT);
        // Empty bytes have a meaning further on: Page::place gives no caret for them. A damaged
        // cursor thus costs the caret, not the message.
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    // The order here gives the case numbers in down_of.
    constexpr std::array<std::string_view, 5> DOWNS = { "joined", "caret", "left", "behind", "refused" };

    // Reads "t" first and lets it choose which other members are required. An unknown "t" is
    // refused by variant before any case runs.
    Down down_of(In const& in, Value const& v)
    {
        in.object(v);
        auto text = [&](char const* key) { return in.text(in.need(v, key)); };
        switch (in.variant(in.need(v, "t"), DOWNS)) {
        case 0:
            return down::Joined { text("page"), live_hex(text("version")) };
        case 1: {
            down::Caret out;
            out.page = text("page");
            out.device = text("device");
            out.name = text("name");
            out.color = text("color");
            out.anchor = live_hex(text("anchor"));
            out.head = live_hex(text("head"));
            // The two optional members are assigned only when present and not null; otherwise the
            // struct's own initial values stand.
            if (Value const* name = in.maybe(v, "device_name"))
                out.device_name = in.text(*name);
            if (Value const* mine = in.maybe(v, "mine"))
                out.mine = in.boolean(*mine);
            return out;
        }
        case 2:
            return down::Left { text("page"), text("device") };
        case 3:
            return down::Behind { text("page") };
        // Stands for index 4, "refused". A name added to DOWNS without a case of its own would end
        // up here and be read as a refusal.
        default:
            return down::Refused { text("page"), text("error") };
        }
    }

    // Reads an array item by item with the reader given. The first item that refuses ends the
    // whole read, so the result has as many elements as the array, in its order.
    template<typename T, typename F> std::vector<T> list(In const& in, Value const& v, F&& item)
    {
        in.array(v);
        std::vector<T> out;
        out.reserve(v.items.size());
        for (Value const& x : v.items)
            out.push_back(item(in, x));
        return out;
    }

    // Writes the object as a value, so inside another object the caller must have written the key
    // just before.
    void device(json::Writer& w, Device const& d)
    {
        w.open_object().key("id").string(d.id).key("name").string(d.name).close_object();
    }

    // Writes what was seen of one node, shaped by its kind: {"page":"<hex version>"},
    // {"file":"<hash>"} or the bare string "folder". The version is raw bytes and needs the hex
    // form to travel in JSON; the hash is written as it is held.
    void put_seen(json::Writer& w, Seen const& value)
    {
        std::visit(
            [&](auto const& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, seen::Page>) {
                    w.open_object().key("page").string(wendle_shared::hex::encode(s.version)).close_object();
                } else if constexpr (std::is_same_v<S, seen::File>) {
                    w.open_object().key("file");
                    // A file without a hash keeps its key with a null, so it still reads as a
                    // file.
                    if (s.hash)
                        w.string(*s.hash);
                    else
                        w.null();
                    w.close_object();
                } else {
                    // The branch for every remaining alternative: one added to the variant would
                    // be written as a folder until it gets a branch of its own.
                    w.string("folder");
                }
            },
            value);
    }

} // namespace

// Indexes the table without a bounds check, so `kind` has to be one of the enumerators.
std::string_view name_of(Kind kind)
{
    return KINDS[static_cast<size_t>(kind)];
}

std::string_view name_of(Role role)
{
    return ROLES[static_cast<size_t>(role)];
}

// The inverse of name_of. Unlike In::variant, an unknown name gives none and throws nothing, so it
// can be used outside a read.
std::optional<Kind> kind_named(std::string_view text)
{
    for (size_t i = 0; i < KINDS.size(); ++i) {
        if (KINDS[i] == text)
            return static_cast<Kind>(i);
    }
    return std::nullopt;
}

std::optional<Role> role_named(std::string_view text)
{
    for (size_t i = 0; i < ROLES.size(); ++i) {
        if (ROLES[i] == text)
            return static_cast<Role>(i);
    }
    return std::nullopt;
}

// The server's list reduced to the ways known here, in the server's order and with repeats kept.
// From "invite", "other", "token" come the values numbered 2 and 0.
std::vector<Auth> Info::ways() const
{
    std::vector<Auth> out;
    for (std::string const& way : auth) {
        for (size_t i = 0; i < AUTHS.size(); ++i) {
            if (AUTHS[i] == way)
                out.push_back(static_cast<Auth>(i));
        }
    }
    return out;
}

// Each specialization from here on only pairs a type with its reader; the parsing and the error
// handling are read_with's.
template<> wendle_shared::Result<Info> read<Info>(std::string_view body)
{
    return read_with<Info>(body, info);
}
template<> wendle_shared::Result<Session> read<Session>(std::string_view body)
{
    return read_with<Session>(body, session);
}
template<> wendle_shared::Result<Redeemed> read<Redeemed>(std::string_view body)
{
    return read_with<Redeemed>(body, redeemed);
}
template<> wendle_shared::Result<Person> read<Person>(std::string_view body)
{
    return read_with<Person>(body, person);
}
template<> wendle_shared::Result<VaultInfo> read<VaultInfo>(std::string_view body)
{
    return read_with<VaultInfo>(body, vault_info);
}
template<> wendle_shared::Result<Node> read<Node>(std::string_view body)
{
    return read_with<Node>(body, node);
}
template<> wendle_shared::Result<Changes> read<Changes>(std::string_view body)
{
    return read_with<Changes>(body, changes);
}
template<> wendle_shared::Result<Written> read<Written>(std::string_view body)
{
    return read_with<Written>(body, written);
}
template<> wendle_shared::Result<Problem> read<Problem>(std::string_view body)
{
    return read_with<Problem>(body, problem);
}
template<> wendle_shared::Result<Version> read<Version>(std::string_view body)
{
    return read_with<Version>(body, version);
}
// The lambda fits list to the reader signature read_with calls, with vault_info as the reader for
// each item.
template<> wendle_shared::Result<std::vector<VaultInfo>> read<std::vector<VaultInfo>>(std::string_view body)
{
    return read_with<std::vector<VaultInfo>>(
        body, [](In const& in, Value const& v) { return list<VaultInfo>(in, v, vault_info); });
}
template<> wendle_shared::Result<std::vector<Version>> read<std::vector<Version>>(std::string_view body)
{
    return read_with<std::vector<Version>>(
        body, [](In const& in, Value const& v) { return list<Version>(in, v, version); });
}

wendle_shared::Result<Down> read_down(std::string_view text)
{
    return read_with<Down>(text, down_of);
}

// The alternative held decides "t" and the members after it. Version, anchor and head are written
// as the strings they are, without the hex encoding put_seen does, so the caller must supply them
// in their text form.
std::string write(Up const& value)
{
    json::Writer w;
    w.open_object();
    if (auto const* join = std::get_if<up::Join>(&value))
        w.key("t").string("join").key("page").string(join->page).key("version").string(join->version);
    else if (auto const* leave = std::get_if<up::Leave>(&value))
        w.key("t").string("leave").key("page").string(leave->page);
    else if (auto const* caret = std::get_if<up::Caret>(&value))
        w.key("t")
            .string("caret")
            .key("page")
            .string(caret->page)
            .key("anchor")
            .string(caret->anchor)
            .key("head")
            .string(caret->head);
    return w.close_object().take();
}

// Frame layout: one byte for the length of the page id, the id, then the update bytes to the end.
// Page "ab1" with a 10-byte update makes 14 bytes, the first of them 3. The update needs no
// length, since it ends where the frame does.
wendle_shared::Result<std::string> edit_frame(std::string_view page, std::string_view update)
{
    // 255 is the most the single length byte can hold; a longer id would wrap and move the border
    // between id and update.
    if (page.size() > 255)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, "a page id over 255 bytes");
    std::string frame;
    frame.reserve(1 + page.size() + update.size());
    frame.push_back(static_cast<char>(page.size()));
    frame.append(page);
    frame.append(update);
    return frame;
}

// Takes apart the layout edit_frame builds, but accepts only ids of 1 to 64 letters, digits, '_'
// or '-'. Both parts are views into `frame`, good only as long as its bytes are.
std::optional<std::pair<std::string_view, std::string_view>> split_frame(std::string_view frame)
{
    if (frame.empty())
        return std::nullopt;
    // Goes through uint8_t because char may be signed: 0xC8 would otherwise widen to a huge number
    // and not 200.
    size_t const n = static_cast<uint8_t>(frame[0]);
    // The subtraction can't wrap, as an empty frame has returned already. A 5-byte frame leaves 4
    // bytes for the id: a length of 5 is refused, while 4 is accepted with an empty update.
    if (n < 1 || n > 64 || n > frame.size() - 1)
        return std::nullopt;
    std::string_view const id = frame.substr(1, n);
    // ASCII only, so bytes are characters here.
    bool const plain = std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain)
        return std::nullopt;
    return std::pair { id, frame.substr(1 + n) };
}

std::string write(Device const& value)
{
    json::Writer w;
    device(w, value);
    return w.take();
}

std::string write(SignIn const& value)
{
    json::Writer w;
    w.open_object().key("user").string(value.user).key("password").string(value.password).key("device");
    device(w, value.device);
    return w.close_object().take();
}

std::string write(Redeem const& value)
{
    json::Writer w;
    w.open_object().key("code").string(value.code).key("name").string(value.name);
    // With no password the key is left out altogether, not written as null.
    if (value.password)
        w.key("password").string(*value.password);
    w.key("device");
    device(w, value.device);
    return w.close_object().take();
}

std::string write(SetUp const& value)
{
    json::Writer w;
    w.open_object().key("code").string(value.code).key("device");
    device(w, value.device);
    return w.key("name").string(value.name).key("password").string(value.password).close_object().take();
}

std::string write(Refresh const& value)
{
    json::Writer w;
    return w.open_object().key("refresh").string(value.refresh).close_object().take();
}

// Absent optional members are omitted, while name, kind and size are always written, a size of 0
// included.
std::string write(NodeWrite const& value)
{
    json::Writer w;
    w.open_object();
    if (value.parent)
        w.key("parent").string(*value.parent);
    w.key("name").string(value.name).key("kind").string(name_of(value.kind));
    if (value.hash)
        w.key("hash").string(*value.hash);
    w.key("size").number(value.size);
    if (value.base)
        w.key("base").string(*value.base);
    // The two dimensions go together or not at all; one alone isn't sent.
    if (value.width && value.height)
        w.key("width").number(*value.width).key("height").number(*value.height);
    return w.close_object().take();
}

// One object keyed by node id inside "seen", for example
// {"seen":{"a1":{"file":null},"b2":"folder"}}. The two closings at the end are for the inner and
// the outer object.
std::string write(Deleting const& value)
{
    json::Writer w;
    w.open_object().key("seen").open_object();
    for (auto const& [id, what] : value.seen) {
        w.key(id);
        put_seen(w, what);
    }
    return w.close_object().close_object().take();
}

std::string write(Seen const& value)
{
    json::Writer w;
    put_seen(w, value);
    return w.take();
}

// The BLAKE3 digest in hex: 32 bytes, so 64 characters, for empty input too. The page journal
// relies on that length: it stores a version right after the hash and cuts the two apart at 64.
std::string hash(std::string_view bytes)
{
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, bytes.data(), bytes.size());
    std::array<uint8_t, BLAKE3_OUT_LEN> out {};
    blake3_hasher_finalize(&hasher, out.data(), out.size());
    return wendle_shared::hex::encode(std::span<uint8_t const>(out));
}

// Judges by the path and never gives Folder, so a caller has to recognise directories by other
// means. None means the file isn't one the vault keeps.
std::optional<Kind> kind_of(std::filesystem::path const& path)
{
    std::string const name = path.filename().string();
    // Nothing that can't travel as JSON text is kept.
    if (!wendle_shared::utf8::is_valid(path.string()))
        return std::nullopt;
    // Notes are tested first, so a path that also passed one of the tests below would still be a
    // page.
    if (wendle_core::vault::is_note(path))
        return Kind::Page;
    if (wendle_core::markdown::is_image_path(name) || wendle_core::markdown::is_drawing_path(name)
        || wendle_core::vault::is_board(path))
        return Kind::File;
    return std::nullopt;
}

} // namespace wendle_remote::proto
