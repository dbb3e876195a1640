/*
 * Takes a change a plugin's script asks for through two steps, with failures handed back as text
 * in tl::expected. ready_change turns an added card or a new arrow into a finished Node or Edge,
 * while updates and removals pass through with their ids and text unread. apply_change then looks
 * ids up on the board it is given, and checks every new or changed item before storing it. An
 * update is made by merging its fields into the item's own JSON and reading the result back with
 * from_value, so added and updated items meet the same reader.
 */
#include "wendle_app/app/board_changes.hpp"

#include <cmath>

#include <fmt/format.h>

#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_core/json.hpp"
#include "wendle_script/values.hpp"

namespace wendle_app::app {

namespace json = wendle_core::json;

std::string reader_text(std::string const& message)
{
    // The reader words a fault as "line L, column C: what".
    std::string_view text = message;
    // Cuts the prefix and the digits after it off the front of the text. A miss may leave the
    // prefix already gone, which does no harm because the caller then returns the whole message.
    // The digits stay text, so a huge number can't overflow, and the views point into the message,
    // which outlives them.
    auto number = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (!text.starts_with(prefix))
            return std::nullopt;
        text.remove_prefix(prefix.size());
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits == 0)
            return std::nullopt;
        std::string_view const found = text.substr(0, digits);
        text.remove_prefix(digits);
        return found;
    };
    std::optional<std::string_view> const line = number("line ");
    // Tried only after the line was found, since each call goes on from where the last one
    // stopped.
    std::optional<std::string_view> const column = line ? number(", column ") : std::nullopt;
    if (!line || !column || !text.starts_with(": "))
        return message;
    text.remove_prefix(2);
    return fmt::format("{} at line {} column {}", text, *line, *column);
}

// Works on a parsed copy, so a failure leaves the caller's item alone. The object
// {"id":"a","color":"1"} with the fields {"id":"b","color":null,"x":5} gives {"id":"a","x":5}.
tl::expected<json::Value, std::string> merge_fields(std::string_view current, json::Value const& fields)
{
    auto parsed = json::parse(current);
    if (!parsed)
        return tl::unexpected(reader_text(parsed.error().message()));
    json::Value merged = std::move(*parsed);
    if (!merged.is_object())
        return tl::unexpected(std::string("not an object"));
    if (!fields.is_object())
        return merged;
    // An object's keys come in key order.
    for (auto const& [key, value] : fields.items()) {
        // Arrows name their cards by id, so a changed id would cut a card off from its arrows.
        if (key == "id")
            continue;
        if (key == "data") {
            // Inside the table a null is stored as the data's value, because the null test further
            // down is skipped. Without such a table "data" is treated as an ordinary key. Since
            // "data" sorts before "wendle", a "wendle" among the same fields is handled later and
            // replaces or removes the whole table.
            auto own = merged.find("wendle");
            if (own != merged.end() && own->is_object()) {
                (*own)["data"] = value;
                continue;
            }
        }
        if (value.is_null())
            merged.erase(key);
        else
            merged[key] = value;
    }
    return merged;
}

namespace {

    // The caller words the complaint about text that is valid JSON but no object; a fault in the
    // JSON itself is worded by reader_text.
    tl::expected<json::Value, std::string> object_of(std::string_view text, std::string_view not_object)
    {
        auto parsed = json::parse(text);
        if (!parsed)
            return tl::unexpected(reader_text(parsed.error().message()));
        if (!parsed->is_object())
            return tl::unexpected(std::string(not_object));
        return std::move(*parsed);
    }

    json::Value size_value(float v)
    {
        // JSON can't write an infinity or a NaN, so such a size becomes null.
        return std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
    }

    // Accepts two shapes: a plain card object, or one whose "card" key names a kind, which is
    // first filled out from that kind. Both end in the same Node::from_value call.
    tl::expected<ReadyChange, std::string> ready_card(
        std::string_view text, std::string_view plugin, PluginCards const& kinds)
    {
        auto object = object_of(text, "a card is an object of its fields");
        if (!object)
            return tl::unexpected(std::move(object.error()));
        json::Value card = std::move(*object);
        if (auto named = card.find("card"); named != card.end()) {
            // Copied first, because the erase destroys the value the iterator points at. The key
            // is dropped so that it isn't left among the card's own fields.
            json::Value const key = *named;
            card.erase(named);
            if (!key.is_string())
                return tl::unexpected(std::string("its card is the key of one of its kinds of card"));
            std::string const& wanted = key.get_ref<std::string const&>();
            BoardCardKind const* kind = kinds.find(plugin, wanted);
            if (!kind)
                return tl::unexpected(fmt::format("it has no kind of card \u201c{}\u201d", wanted));
            json::Value data;
            // The data moves from the top level into the "wendle" table built below; a card that
            // gives none gets the kind's default.
            if (auto given = card.find("data"); given != card.end()) {
                data = *given;
                card.erase(given);
            } else {
                data = wendle_script::value_json(kind->data);
            }
            // What the script gave wins over the kind's defaults: a card asking for a width of 300
            // keeps it and still takes its text and height from the kind.
            if (!card.contains("type"))
                card["type"] = "text";
            if (!card.contains("text"))
                card["text"] = kind->text;
            if (!card.contains("width"))
                card["width"] = size_value(kind->width);
            if (!card.contains("height"))
                card["height"] = size_value(kind->height);
            // Set last, so a "wendle" table the script wrote itself is replaced when it names a
            // kind.
            card["wendle"] = json::Value::object({ { "card", kind->name() }, { "data", std::move(data) } });
        }
        // A card without a place lands at the board's origin.
        if (!card.contains("x"))
            card["x"] = 0;
        if (!card.contains("y"))
            card["y"] = 0;
        std::optional<wendle_core::board::Node> node = wendle_core::board::Node::from_value(std::move(card));
        if (!node)
            return tl::unexpected(std::string("that isn't a card"));
        return ReadyChange { std::move(*node) };
    }

    constexpr std::string_view NEEDS_ENDS = "an arrow needs fromNode and toNode";

} // namespace

tl::expected<ReadyChange, std::string> ready_change(
    wendle_script::BoardChange const& change, std::string_view plugin, PluginCards const& kinds)
{
    namespace bc = wendle_script::board_change;
    return std::visit(
        [&](auto const& asked) -> tl::expected<ReadyChange, std::string> {
            using A = std::decay_t<decltype(asked)>;
            if constexpr (std::is_same_v<A, bc::Add>) {
                return ready_card(asked.json, plugin, kinds);
            } else if constexpr (std::is_same_v<A, bc::Update>) {
                // The fields are still unread text here; a fault in them shows up in apply_change,
                // where the item to merge them into is known.
                return ReadyChange { ready::Update { asked.id, asked.json } };
            } else if constexpr (std::is_same_v<A, bc::Remove>) {
                return ReadyChange { ready::Remove { asked.ids } };
            } else {
                // Makes a new sort of change fail to compile here until it gets a branch, rather
                // than being read as an arrow.
                static_assert(std::is_same_v<A, bc::Connect>);
                auto parsed = json::parse(asked.json);
                // Broken JSON and a missing end lead to the same message.
                std::optional<wendle_core::board::Edge> edge
                    = parsed ? wendle_core::board::Edge::from_value(std::move(*parsed)) : std::nullopt;
                if (!edge)
                    return tl::unexpected(std::string(NEEDS_ENDS));
                return ReadyChange { std::move(*edge) };
            }
        },
        change);
}

// An empty optional inside a success means done with no id to report, which is different from a
// failure.
tl::expected<std::optional<std::string>, std::string> apply_change(
    wendle_core::board::Board& board, ReadyChange const& change)
{
    using wendle_core::board::Edge;
    using wendle_core::board::Node;
    using Outcome = tl::expected<std::optional<std::string>, std::string>;
    auto card_at = [&](std::string_view id) { return std::ranges::find(board.nodes, id, &Node::id); };
    // Cards and arrows share one set of ids, since an update or a removal names an id without
    // saying which of the two it means.
    auto taken_by = [&](std::string_view id) -> std::optional<std::string> {
        if (card_at(id) != board.nodes.end())
            return fmt::format("the board has a card \u201c{}\u201d already", id);
        if (std::ranges::find(board.edges, id, &Edge::id) != board.edges.end())
            return fmt::format("the board has an arrow \u201c{}\u201d already", id);
        return std::nullopt;
    };
    return std::visit(
        [&](auto const& ready) -> Outcome {
            using R = std::decay_t<decltype(ready)>;
            if constexpr (std::is_same_v<R, Node>) {
                if (auto taken = taken_by(ready.id))
                    return tl::unexpected(std::move(*taken));
                board.nodes.push_back(ready);
                return ready.id;
            } else if constexpr (std::is_same_v<R, ready::Update>) {
                auto fields = object_of(ready.fields, "what's changed is an object of fields");
                if (!fields)
                    return tl::unexpected(std::move(fields.error()));
                // Cards are searched first, and arrows only when no card has the id.
                if (auto card = card_at(ready.id); card != board.nodes.end()) {
                    auto merged = merge_fields(card->to_json(), *fields);
                    if (!merged)
                        return tl::unexpected(std::move(merged.error()));
                    // Read back before the card is overwritten, so fields that leave it unreadable
                    // as a card fail here with the old card still in place.
                    std::optional<Node> changed = Node::from_value(std::move(*merged));
                    if (!changed)
                        return tl::unexpected(std::string("that isn't a card"));
                    *card = std::move(*changed);
                    return std::nullopt;
                }
                if (auto arrow = std::ranges::find(board.edges, ready.id, &Edge::id); arrow != board.edges.end()) {
                    auto merged = merge_fields(arrow->to_json(), *fields);
                    if (!merged)
                        return tl::unexpected(std::move(merged.error()));
                    std::optional<Edge> changed = Edge::from_value(std::move(*merged));
                    if (!changed)
                        return tl::unexpected(std::string(NEEDS_ENDS));
                    *arrow = std::move(*changed);
                    return std::nullopt;
                }
                return tl::unexpected(fmt::format("the board has no card or arrow \u201c{}\u201d", ready.id));
            } else if constexpr (std::is_same_v<R, ready::Remove>) {
                // The ids may belong to cards or to arrows, so the same list is given for both.
                board.remove(ready.ids, ready.ids);
                return std::nullopt;
            } else {
                static_assert(std::is_same_v<R, Edge>);
                // Both ends must be on this board already, so a change that adds one of the cards
                // has to be applied before the arrow that joins it.
                if (card_at(ready.from_node) == board.nodes.end() || card_at(ready.to_node) == board.nodes.end())
                    return tl::unexpected(std::string("an arrow goes from one card on the board to another"));
                // An id that two items share would send a later update or
                // remove to the wrong one.
                if (auto taken = taken_by(ready.id))
                    return tl::unexpected(std::move(*taken));
                board.edges.push_back(ready);
                return ready.id;
            }
        },
        change);
}

} // namespace wendle_app::app
