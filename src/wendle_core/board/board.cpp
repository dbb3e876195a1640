/*
 * Reads a canvas's JSON text into cards and connections and writes them back. The parser hands
 * each list item over as loose members; the readers take out the keys they know with take_str and
 * take_num, and whatever is left goes into the item's `extra`. Writing runs the other way through
 * Obj: typed fields first, kept keys after them, appended to one shared string. A key that is
 * mistyped therefore stays in `extra` while its field holds a default, and the field wins when
 * both are written.
 */
#include "wendle_core/board/board.hpp"

#include "wendle_shared/utf8.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

namespace wendle_core::board {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

// Feeds the hash in new_id as well as counting. Setting it back would let a count repeat, leaving
// only the clock to tell two ids apart.
std::atomic<uint64_t> new_id_count { 0 };

namespace {

    using Object = json::Value::object_t;

    // Gives the first match, or null. The pointer is good only until the next drop, which moves
    // members about.
    json::Member* find(json::Members& members, std::string_view key)
    {
        for (json::Member& member : members) {
            if (member.key == key)
                return &member;
        }
        return nullptr;
    }

    /// Members are unordered: the last one fills the hole.
    void drop(json::Members& members, json::Member* member)
    {
        // Guards against moving the last member onto itself. Dropping "id" from [id, x, color]
        // leaves [color, x].
        if (member != &members.back())
            *member = std::move(members.back());
        members.pop_back();
    }

    /// Removes the member and gives its text when it holds a string; a value of
    /// any other type stays where it is.
    std::optional<std::string> take_str(json::Members& members, std::string_view key)
    {
        json::Member* found = find(members, key);
        if (!found || !found->is_text)
            return std::nullopt;
        // The text has to be moved out before the drop, after which `found` points at another
        // member or past the end.
        std::string text = std::move(found->text);
        drop(members, found);
        return text;
    }

    /// The same for numbers of every JSON form, as 32-bit floats. A value
    /// beyond the float range becomes an infinity (what the conversion would
    /// give, had it been defined), and is written back as the integer limit.
    std::optional<float> take_num(json::Members& members, std::string_view key)
    {
        json::Member* found = find(members, key);
        if (!found || !found->value.is_number())
            return std::nullopt;
        double const wide = found->value.get<double>();
        drop(members, found);
        constexpr double largest = std::numeric_limits<float>::max();
        if (wide > largest)
            return std::numeric_limits<float>::infinity();
        if (wide < -largest)
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(wide);
    }

    /// Moves what no field took into the kept object (which a new card or
    /// connection already holds, empty).
    void keep_rest(json::Members& members, json::Value& into)
    {
        // Throws unless `into` is an object. Of two equal keys, emplace keeps the first one it
        // meets.
        auto& map = into.get_ref<Object&>();
        for (json::Member& member : members)
            map.emplace(std::move(member.key), member.take());
    }

    // Brings an already parsed object into the form the list parser gives, so both ways share one
    // reader. The caller must have checked that it is an object. Keys are copied because the map
    // holds them const; values are moved, so the object is spent afterwards.
    json::Members members_of(json::Value& object)
    {
        json::Members members;
        auto& map = object.get_ref<Object&>();
        members.reserve(map.size());
        for (auto& [key, value] : map)
            members.emplace_back(key, std::move(value));
        return members;
    }

    /// Half away from zero, clamped to the i64 range before converting (a
    /// conversion out of range is undefined), NaN as 0.
    int64_t rounded(float value)
    {
        // Has to come first: every comparison with NaN is false, so it would slip past both limits
        // into the undefined conversion.
        if (std::isnan(value))
            return 0;
        float const whole = std::round(value);
        // The largest int64_t, 2^63 - 1, has no exact float, but 2^63 does, hence `>=` here. The
        // next float below it is 2^63 - 2^39, which converts without trouble.
        constexpr float limit = 9223372036854775808.0f; // 2^63
        if (whole >= limit)
            return std::numeric_limits<int64_t>::max();
        if (whole <= -limit)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(whole);
    }

    // The match is exact, so "Top" gives none, just as an unknown name does.
    std::optional<Side> side_named(std::string_view name)
    {
        if (name == "top")
            return Side::Top;
        if (name == "right")
            return Side::Right;
        if (name == "bottom")
            return Side::Bottom;
        if (name == "left")
            return Side::Left;
        return std::nullopt;
    }

    std::string_view side_name(Side side)
    {
        switch (side) {
        case Side::Top:
            return "top";
        case Side::Right:
            return "right";
        case Side::Bottom:
            return "bottom";
        case Side::Left:
            return "left";
        }
        // Reached only by a value outside the enumerators; it keeps the function returning
        // something.
        return "top";
    }

    /// Writes one JSON object on one line straight into the caller's buffer.
    /// It remembers the keys it wrote, so a kept key that a field already
    /// wrote (a mistyped "x":"12" beside the field's "x") is left out rather
    /// than repeated; the typed field wins.
    class Obj {
    public:
        explicit Obj(std::string& out)
            : m_out(out)
        {
            // The constructor opens the brace but no destructor closes it: each user must end with
            // close().
            m_out += '{';
        }

        // Every key passes through here, which keeps the commas right. The caller must append
        // exactly one value next. The name is stored as a view, so its text has to outlive this
        // object; literals and the keys of a kept object do.
        void key(std::string_view name)
        {
            if (m_count > 0)
                m_out += ',';
            // Past sixteen keys the count goes on but names are no longer stored. Those are kept
            // keys, which their map holds once each, so they can't repeat one another.
            if (m_count < m_written.size())
                m_written[m_count] = name;
            ++m_count;
            json::append_quoted(m_out, name);
            m_out += ':';
        }

        void str(std::string_view name, std::string_view text)
        {
            key(name);
            json::append_quoted(m_out, text);
        }

        // Only none leaves the key out. An empty text is written, so a group with "label":"" stays
        // distinct from one without a label.
        void opt_str(std::string_view name, std::optional<std::string> const& text)
        {
            if (text)
                str(name, *text);
        }

        void num(std::string_view name, float value)
        {
            key(name);
            json::append_integer(m_out, rounded(value));
        }

        // Must be called after the last field, since it can only skip keys already written. A kept
        // value that isn't an object adds nothing.
        void extra(json::Value const& kept)
        {
            if (!kept.is_object())
                return;
            for (auto const& [name, value] : kept.get_ref<Object const&>()) {
                if (was_written(name))
                    continue;
                key(name);
                json::append_compact(m_out, value);
            }
        }

        void close() { m_out += '}'; }

    private:
        bool was_written(std::string_view name) const
        {
            size_t const known = std::min(m_count, m_written.size());
            for (size_t i = 0; i < known; ++i) {
                if (m_written[i] == name)
                    return true;
            }
            return false;
        }

        std::string& m_out;
        // Fields write at most 11 keys (a group card), all before any kept one.
        std::array<std::string_view, 16> m_written {};
        size_t m_count = 0;
    };

    // The cases follow the order of the alternatives in Kind, so a change there must be made here
    // too. Null stands for Other, whose name is in the card itself.
    char const* type_name(Kind const& kind)
    {
        switch (kind.index()) {
        case 0:
            return "text";
        case 1:
            return "file";
        case 2:
            return "link";
        case 3:
            return "group";
        default:
            return nullptr;
        }
    }

    // Takes only the keys of the kind it finds: a "url" on a text card stays among the members and
    // is kept. A missing "type", or one that isn't a string, makes a text card.
    Kind read_kind(json::Members& object)
    {
        std::optional<std::string> type = take_str(object, "type");
        if (!type || *type == "text")
            return kind::Text { take_str(object, "text").value_or("") };
        if (*type == "file") {
            std::string file = take_str(object, "file").value_or("");
            return kind::File { std::move(file), take_str(object, "subpath") };
        }
        if (*type == "link")
            return kind::Link { take_str(object, "url").value_or("") };
        if (*type == "group") {
            std::optional<std::string> label = take_str(object, "label");
            std::optional<std::string> background = take_str(object, "background");
            return kind::Group { std::move(label), std::move(background), take_str(object, "backgroundStyle") };
        }
        return kind::Other { std::move(*type) };
    }

    /// Reads the items of "nodes" or "edges"; a value other than a list or null
    /// fails.
    template<typename Item>
    Result<void> take_list(json::TopObject& top, size_t index, char const* key, std::vector<Item>& into)
    {
        // A real list arrives in `top.lists`, so the key turning up in `rest` means it held
        // something else. It is erased even when null, so that it doesn't end up among the board's
        // kept keys.
        auto const found = top.rest.find(key);
        if (found != top.rest.end()) {
            bool const is_null = found->is_null();
            top.rest.erase(found);
            if (!is_null)
                return fail(ErrorKind::InvalidData, std::string("its “") + key + "” isn't a list");
        }
        if (!top.lists[index])
            return wendle_shared::ok();
        std::vector<json::Members>& items = *top.lists[index];
        into.reserve(items.size());
        for (json::Members& item : items) {
            // An item its reader refuses, such as a connection without "toNode", is skipped and
            // the rest of the list is still read.
            if (std::optional<Item> read = Item::from_members(std::move(item)))
                into.push_back(std::move(*read));
        }
        return wendle_shared::ok();
    }

    // Expects the caller to have written the opening bracket. An empty list closes at once as
    // "[]"; otherwise each item gets its own line, two tabs in.
    template<typename Item> void append_list(std::string& out, std::vector<Item> const& items)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            out += i == 0 ? "\n\t\t" : ",\n\t\t";
            items[i].append_json(out);
        }
        if (!items.empty())
            out += "\n\t";
        out += ']';
    }

} // namespace

std::string new_id()
{
    // A process key makes ids unguessable across runs; the counter alone keeps
    // two ids of one nanosecond apart.
    static std::array<unsigned char, crypto_shorthash_KEYBYTES> const key = [] {
        std::array<unsigned char, crypto_shorthash_KEYBYTES> made {};
        // Only a negative result is a failure; 1 means the library was already initialised.
        if (sodium_init() < 0)
            std::abort();
        randombytes_buf(made.data(), made.size());
        return made;
    }();
    // Relaxed order is enough: the atomic addition alone gives each call its own count, and no
    // other data depends on it.
    uint64_t const count = new_id_count.fetch_add(1, std::memory_order_relaxed);
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto const nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    std::array<unsigned char, 24> input {};
    uint64_t const unsigned_nanos = nanos < 0 ? 0 : static_cast<uint64_t>(nanos);
    // Time goes into bytes 0 to 7 and the count into 16 to 23, lowest byte first; the eight
    // between stay zero.
    for (size_t i = 0; i < 8; ++i) {
        input[i] = static_cast<unsigned char>(unsigned_nanos >> (8 * i));
        input[16 + i] = static_cast<unsigned char>(count >> (8 * i));
    }
    std::array<unsigned char, crypto_shorthash_BYTES> hash {};
    crypto_shorthash(hash.data(), input.data(), input.size(), key.data());
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id(16, '0');
    for (size_t i = 0; i < 8; ++i) {
        // High half first, so a hash byte of 0x3f becomes "3f"; eight bytes fill the sixteen
        // digits.
        id[2 * i] = HEX[hash[i] >> 4];
        id[2 * i + 1] = HEX[hash[i] & 15];
    }
    return id;
}

Node Node::create(Kind kind, float x, float y, float width, float height)
{
    Node node;
    node.id = new_id();
    node.kind = std::move(kind);
    node.x = x;
    node.y = y;
    node.width = width;
    node.height = height;
    return node;
}

std::optional<Node> Node::from_value(json::Value value)
{
    if (!value.is_object())
        return std::nullopt;
    return from_members(members_of(value));
}

// keep_rest must stay last, as it empties out all that remains. With "id":7 the card gets a fresh
// id and 7 is kept, then left out on writing because the field has written "id". A card without an
// id gets a new one at every read, so two reads of one text needn't compare equal.
std::optional<Node> Node::from_members(json::Members object)
{
    Node node;
    std::optional<std::string> id = take_str(object, "id");
    node.id = id ? std::move(*id) : new_id();
    node.kind = read_kind(object);
    node.x = take_num(object, "x").value_or(0.0f);
    node.y = take_num(object, "y").value_or(0.0f);
    node.width = take_num(object, "width").value_or(260.0f);
    node.height = take_num(object, "height").value_or(140.0f);
    node.color = take_str(object, "color");
    keep_rest(object, node.extra);
    return node;
}

void Node::append_json(std::string& out) const
{
    Obj obj(out);
    obj.str("id", id);
    // Null comes back for Other alone, so the std::get below can't throw.
    if (char const* name = type_name(kind))
        obj.str("type", name);
    else
        obj.str("type", std::get<kind::Other>(kind).type);
    if (auto const* text = std::get_if<kind::Text>(&kind)) {
        obj.str("text", text->text);
    } else if (auto const* file = std::get_if<kind::File>(&kind)) {
        obj.str("file", file->file);
        obj.opt_str("subpath", file->subpath);
    } else if (auto const* link = std::get_if<kind::Link>(&kind)) {
        obj.str("url", link->url);
    }
    // Rounding happens only in the text: an x of 12.6 is written as 13 while the card keeps 12.6.
    obj.num("x", x);
    obj.num("y", y);
    obj.num("width", width);
    obj.num("height", height);
    if (auto const* group = std::get_if<kind::Group>(&kind)) {
        obj.opt_str("label", group->label);
        obj.opt_str("background", group->background);
        obj.opt_str("backgroundStyle", group->background_style);
    }
    obj.opt_str("color", color);
    obj.extra(extra);
    obj.close();
}

std::string Node::to_json() const
{
    std::string out;
    append_json(out);
    return out;
}

Edge Edge::create(
    std::string from_node, std::optional<Side> from_side, std::string to_node, std::optional<Side> to_side)
{
    Edge edge;
    edge.id = new_id();
    edge.from_node = std::move(from_node);
    edge.from_side = from_side;
    edge.to_node = std::move(to_node);
    edge.to_side = to_side;
    return edge;
}

std::optional<Edge> Edge::from_value(json::Value value)
{
    if (!value.is_object())
        return std::nullopt;
    return from_members(members_of(value));
}

std::optional<Edge> Edge::from_members(json::Members object)
{
    Edge edge;
    // Both ends are required, so they are read before anything else and a missing one ends the
    // read.
    std::optional<std::string> from_node = take_str(object, "fromNode");
    if (!from_node)
        return std::nullopt;
    std::optional<std::string> to_node = take_str(object, "toNode");
    if (!to_node)
        return std::nullopt;
    edge.from_node = std::move(*from_node);
    edge.to_node = std::move(*to_node);
    std::optional<std::string> id = take_str(object, "id");
    edge.id = id ? std::move(*id) : new_id();
    if (std::optional<std::string> side = take_str(object, "fromSide"))
        edge.from_side = side_named(*side);
    // A missing end counts as no arrow here but as an arrow for "toEnd" below. append_json writes
    // only what differs from these defaults, so an explicit "toEnd":"arrow" is left out and still
    // reads back the same.
    edge.from_arrow = take_str(object, "fromEnd") == "arrow";
    if (std::optional<std::string> side = take_str(object, "toSide"))
        edge.to_side = side_named(*side);
    edge.to_arrow = take_str(object, "toEnd") != "none";
    edge.color = take_str(object, "color");
    edge.label = take_str(object, "label");
    keep_rest(object, edge.extra);
    return edge;
}

void Edge::append_json(std::string& out) const
{
    Obj obj(out);
    obj.str("id", id);
    obj.str("fromNode", from_node);
    if (from_side)
        obj.str("fromSide", side_name(*from_side));
    if (from_arrow)
        obj.str("fromEnd", "arrow");
    obj.str("toNode", to_node);
    if (to_side)
        obj.str("toSide", side_name(*to_side));
    if (!to_arrow)
        obj.str("toEnd", "none");
    obj.opt_str("color", color);
    obj.opt_str("label", label);
    obj.extra(extra);
    obj.close();
}

std::string Edge::to_json() const
{
    std::string out;
    append_json(out);
    return out;
}

Result<Board> Board::parse(std::string_view text)
{
    if (wendle_shared::utf8::trim(text).empty())
        return Board {};
    // The order matters: take_list below picks each list by its position here.
    static constexpr char const* LISTS[] = { "nodes", "edges" };
    Result<std::optional<json::TopObject>> read = json::parse_top(text, LISTS);
    if (!read)
        return fail(ErrorKind::InvalidData, "it isn't a canvas file (" + read.error().message() + ")");
    if (!*read)
        return fail(ErrorKind::InvalidData, "it isn't a canvas file");
    json::TopObject& top = **read;
    Board board;
    WENDLE_TRY(take_list(top, 0, "nodes", board.nodes));
    WENDLE_TRY(take_list(top, 1, "edges", board.edges));
    // Has to follow both take_list calls, which still look into `rest` and erase from it.
    board.extra = std::move(top.rest);
    return board;
}

std::string Board::to_json() const
{
    std::string out;
    // A rough guess to spare regrowth, not a limit: 10 cards and 5 connections reserve 64 + 15 *
    // 192 = 2944 bytes.
    out.reserve(64 + (nodes.size() + edges.size()) * 192);
    out += "{\n\t\"nodes\":[";
    append_list(out, nodes);
    out += ",\n\t\"edges\":[";
    append_list(out, edges);
    if (extra.is_object()) {
        for (auto const& [key, value] : extra.get_ref<Object const&>()) {
            // The lists are ours to write; a kept key of the same name would
            // repeat them.
            if (key == "nodes" || key == "edges")
                continue;
            out += ",\n\t";
            json::append_quoted(out, key);
            out += ':';
            json::append_compact(out, value);
        }
    }
    out += "\n}";
    return out;
}

} // namespace wendle_core::board
