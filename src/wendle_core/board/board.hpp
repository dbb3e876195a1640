#pragma once

// Boards: canvases of cards and connections kept as JSON Canvas files. Reading
// is lenient and keeps every key we do not model, so boards from other editors
// come back unchanged in what we do not touch; writing uses one fixed,
// tab-indented layout, one card or connection per line. Which files are boards
// is told by wendle_core::vault::is_board.

#include "wendle_core/json.hpp"
#include "wendle_shared/result.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_core::board {

/// What a card shows, with the fields of that kind.
namespace kind {
    struct Text {
        std::string text;
        bool operator==(Text const&) const = default;
    };
    struct File {
        /// The file's path as written in the board.
        std::string file;
        std::optional<std::string> subpath;
        bool operator==(File const&) const = default;
    };
    struct Link {
        std::string url;
        bool operator==(Link const&) const = default;
    };
    struct Group {
        std::optional<std::string> label;
        std::optional<std::string> background;
        std::optional<std::string> background_style;
        bool operator==(Group const&) const = default;
    };
    /// A "type" we do not know (the empty text included), kept as read; none of
    /// its keys is taken into fields.
    struct Other {
        std::string type;
        bool operator==(Other const&) const = default;
    };
} // namespace kind

using Kind = std::variant<kind::Text, kind::File, kind::Link, kind::Group, kind::Other>;

enum class Side { Top, Right, Bottom, Left };

/// A fresh id: 16 lower-case hexadecimal digits of a keyed hash of the time and
/// a process-wide counter. Safe from any thread.
std::string new_id();

/// How many ids `new_id` has made in this process.
extern std::atomic<uint64_t> new_id_count;

/// A card. Numbers are kept as 32-bit floats and written rounded to integers.
struct Node {
    std::string id;
    Kind kind = kind::Text {};
    float x = 0;
    float y = 0;
    float width = 260;
    float height = 140;
    /// The colour text as written in the file; not interpreted here.
    std::optional<std::string> color;
    /// Every key of the card's object that no field took, as read.
    json::Value extra = json::Value::object();

    /// A card with a fresh id, no colour and no kept keys.
    static Node create(Kind kind, float x, float y, float width, float height);

    /// Reads a card from one value of the "nodes" list; none when the value is
    /// not an object. A known key of the wrong JSON type leaves its field at the
    /// default and stays among the kept keys.
    static std::optional<Node> from_value(json::Value value);
    /// The same from the members of a card's object.
    static std::optional<Node> from_members(json::Members members);

    /// The card as one line of JSON.
    std::string to_json() const;
    void append_json(std::string& out) const;

    bool operator==(Node const&) const = default;
};

/// A connection between two cards.
struct Edge {
    std::string id;
    std::string from_node;
    std::optional<Side> from_side;
    bool from_arrow = false;
    std::string to_node;
    std::optional<Side> to_side;
    bool to_arrow = true;
    std::optional<std::string> color;
    std::optional<std::string> label;
    /// Every other key of the connection's object, "styleAttributes" among them.
    json::Value extra = json::Value::object();

    /// A connection with a fresh id, an arrow at the end only, and nothing else.
    static Edge create(
        std::string from_node, std::optional<Side> from_side, std::string to_node, std::optional<Side> to_side);

    /// Reads a connection; none when the value is not an object or lacks a
    /// string "fromNode" or "toNode".
    static std::optional<Edge> from_value(json::Value value);
    static std::optional<Edge> from_members(json::Members members);

    std::string to_json() const;
    void append_json(std::string& out) const;

    /// The string under `key` in the kept "styleAttributes"; none when either
    /// is missing or holds something else.
    std::optional<std::string> style(std::string_view key) const;

    /// Sets the style attribute, or removes it when `value` is none. A
    /// "styleAttributes" that is not an object is replaced; one left empty is
    /// removed altogether.
    void set_style(std::string_view key, std::optional<std::string> value);

    bool operator==(Edge const&) const = default;
};

struct Board {
    /// Cards in drawing order: later cards lie on top.
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    /// Every top-level key other than "nodes" and "edges", as read.
    json::Value extra = json::Value::object();

    /// Reads a board file's text. Empty or white-space text is an empty board.
    /// Fails with kind InvalidData and the message shown to the user when the
    /// text is not JSON, not an object, or its "nodes" or "edges" is neither a
    /// list nor null; nothing of the board is given then.
    static wendle_shared::Result<Board> parse(std::string_view text);

    /// The board's file text in the fixed layout (no final line feed).
    std::string to_json() const;

    /// The first card with the id, for changing.
    Node* node_mut(std::string_view id);

    /// Moves the listed cards on top (to the end of the drawing order), keeping
    /// the order within the moved and the staying cards.
    void raise(std::span<std::string const> ids);
    /// Moves the listed cards underneath (to the start of the drawing order).
    void lower(std::span<std::string const> ids);

    /// Removes the listed cards, then the listed connections and every
    /// connection whose start or end names no remaining card.
    void remove(std::span<std::string const> node_ids, std::span<std::string const> edge_ids);

    /// Ids of the other cards whose rectangles lie wholly inside the group's
    /// (edges touching count), in drawing order; nested groups and their cards
    /// included.
    std::vector<std::string> in_group(Node const& group) const;

    bool operator==(Board const&) const = default;
};

} // namespace wendle_core::board
